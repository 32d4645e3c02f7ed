#pragma once
// PMAbstractSelectorViewController: the base of the table-based inspectors. It owns the list
// of row identifiers, makes one cell view per identifier from its prototypes and reuses it for
// the inspector's lifetime (all identifiers containing "Header" share the prototype "header"
// and its height), and answers the table's row count and heights. Subclasses choose the rows
// and configure each cell when the table asks for it.
//
// "selectedPathContainer" (the inspected layer, or the multi-selection proxy) and
// "selectedPathContainers" (the selected layers) are observable keys; the document binds them
// to the canvas's keys of the same names, and every control of a cell is bound to a key path
// of this controller beginning "selectedPathContainer.", so the controls read and write the
// inspected layer through key-value coding and the layer's setters register undo.
#include "inspector/PMSelectorTableView.h"
#include "platform/ns/Object.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class PMPathView;
class PMSelectorTableCellView;
class ZVPathGroup;

class PMAbstractSelectorViewController : public ns::Object, public PMSelectorTableDataSource {
    NS_DECLARE_CLASS(PMAbstractSelectorViewController)
public:
    PMAbstractSelectorViewController();
    ~PMAbstractSelectorViewController() override;

    // The inspector's view: its table (owned by the controller until a window takes it).
    PMSelectorTableView* tableView() const { return tableView_; }

    std::shared_ptr<PMPathView> pathView() const { return pathView_.lock(); }
    virtual void setPathView(const std::shared_ptr<PMPathView>& view) { pathView_ = view; }

    std::shared_ptr<ZVPathGroup> selectedPathContainer() const { return selectedPathContainer_.lock(); }
    virtual void setSelectedPathContainer(const std::shared_ptr<ZVPathGroup>& layer);
    // The selected layers (empty for none); the weak links of the platform's array.
    std::vector<std::shared_ptr<ZVPathGroup>> selectedPathContainers() const;
    // The first of them (null for none), and those `keep` accepts: neither copies the whole
    // list, which holds thousands of layers after Select All.
    std::shared_ptr<ZVPathGroup> firstSelectedPathContainer() const;
    std::vector<std::shared_ptr<ZVPathGroup>> selectedPathContainersWhere(const std::function<bool(const ZVPathGroup&)>& keep) const;
    // Whether at least `count` selected layers are alive, without copying the list.
    bool hasSelectedPathContainers(std::size_t count) const;
    ns::Value selectedPathContainersValue() const;
    // Whether the selected layers were given as a list (selectedPathContainersValue() not nil),
    // without boxing thousands of layers to find out.
    bool selectedPathContainersSet() const { return hasSelectedPathContainers_; }
    void setSelectedPathContainersValue(const ns::Value& layers);

    const QStringList& identifiers() const { return identifiers_; }
    const std::vector<double>& heights() const { return heights_; }
    double heightForIdentifier(const QString& identifier) const;

    // ---- Table ----
    PMSelectorTableCellView* reuseCellWithIdentifier(const QString& identifier);
    int numberOfRowsInTableView() const override { return int(identifiers_.size()); }
    double tableViewHeightOfRow(int row) override;
    void setHeight(double height, int row);
    virtual QStringList allHeaderIdentifiers() const = 0;
    // The title a header row shows: its identifier before "Header", each word capitalised
    // ("positionHeader" shows "Position").
    static QString headerTitleForIdentifier(const QString& identifier);
    // Every cell made so far (one per identifier).
    std::vector<PMSelectorTableCellView*> cells() const;

    // A field's edit of the inspected layers: a step it made that its setters left unnamed
    // takes the name of the property ("opacity" is undone as "Opacity").
    void setValueForKeyPath(const ns::Value& value, const QString& keyPath) override;
    // "selectedPathContainer.currentShadowColor" → "Shadow Color".
    static QString undoNameForKeyPath(const QString& keyPath);

protected:
    // Makes a cell from the prototype of that name ("header" for every header row).
    virtual PMSelectorTableCellView* makeCellFromPrototype(const QString& prototype) = 0;
    void setIdentifiers(QStringList identifiers) { identifiers_ = std::move(identifiers); }
    QStringList& mutableIdentifiers() { return identifiers_; }
    static QString heightKey(const QString& identifier);

private:
    struct CellEntry {
        QString identifier;
        QPointer<PMSelectorTableCellView> view;
    };

    QPointer<PMSelectorTableView> tableView_;
    std::weak_ptr<PMPathView> pathView_;
    std::weak_ptr<ZVPathGroup> selectedPathContainer_;
    std::vector<std::weak_ptr<ZVPathGroup>> selectedPathContainers_;
    bool hasSelectedPathContainers_ = false;
    QStringList identifiers_;
    std::vector<CellEntry> cells_;
    std::vector<double> heights_;
    std::map<QString, double> heightDicts_;
    bool firstTime_ = true;
};
