#pragma once
// ZTDynamicTableViewController: an inspector whose rows are described by data. Each row is an
// SPCellAttribute; the table makes one ZTDynamicCellView per descriptor from the prototype of
// its cell identifier, keeps it for the controller's life, and binds its controls to key paths
// of the controller that begin "selectedPathContainer." (the inspected layer), so a change of
// the inspected layer reaches every control at once and edits go through the layer's setters,
// which register undo.
//
// Key paths. With the descriptor's key-path hint h (the chosen variant put in), the base is
// "selectedPathContainer." without a hint, else "selectedPathContainer." + h + "." — but no
// "." after a hint that ends in "position" or "rotation" (the component titles follow the
// hint directly). Component i is bound at base + title i, the descriptor's key at base + key;
// colours and images use the default key path "selectedPathContainer." + h + "." + key.
//
// Descriptors are matched by value (kind, titles, hint, identifiers, main title), so rows
// described afresh at every refresh reuse their views instead of piling up new ones.
#include "inspector/PMGroupCellView.h"
#include "inspector/SPCellAttribute.h"
#include "platform/ns/Object.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class DragDropImageView;
class PMTextField;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSlider;
class ZTGradientColorWell;
class ZVPathGroup;

class ZTDynamicCellView : public QWidget {
    Q_OBJECT
public:
    explicit ZTDynamicCellView(const QString& identifier, QWidget* parent = nullptr);
    QString identifier() const { return objectName(); }
    void setupAccessoryView() {}
    QString description() const;

    // Outlets; any may be absent in a given cell.
    QPointer<QLabel> titleField;
    QPointer<QLabel> subTitleField1;
    QPointer<QLabel> subTitleField2;
    QPointer<QLabel> subTitleField3;
    QPointer<QPlainTextEdit> textView;
    QPointer<PMTextField> textField1;
    QPointer<PMTextField> textField2;
    QPointer<PMTextField> textField3;
    QPointer<QSlider> slider;
    // The on/off control of a "bool" row.
    QPointer<QAbstractButton> segmentedControl;
    QPointer<QWidget> accessoryView;
    QPointer<DragDropImageView> imageView;
};

// An inspected object that keeps the names of the images dropped on its image rows, by the key
// path (relative to the object) the image was written to.
class ZTImagePathReceiver {
public:
    virtual ~ZTImagePathReceiver() = default;
    virtual void setImagePath(const QString& imageName, const QString& keyPath) = 0;
};

class ZTDynamicTableViewController : public ns::Object, public PMSelectorTableDataSource {
    NS_DECLARE_CLASS(ZTDynamicTableViewController)
public:
    using Attr = std::shared_ptr<SPCellAttribute>;
    static inline const QString kHeaderIdentifier = QStringLiteral("header");

    ZTDynamicTableViewController();
    ~ZTDynamicTableViewController() override;

    QString sourceObjectKey() const { return QStringLiteral("selectedPathContainer"); }
    virtual ns::Value nodeAttributesForAllTypes() const { return {}; }
    const std::vector<std::shared_ptr<SPNodeBaseAttribute>>& nodeAttributes() const { return nodeAttributes_; }

    PMNoRespTableView* tableView() const { return tableView_; }
    std::shared_ptr<ZVPathGroup> selectedPathContainer() const { return selectedPathContainer_.lock(); }
    void setSelectedPathContainer(const std::shared_ptr<ZVPathGroup>& layer);
    ns::Value selectedPathContainersValue() const;
    void setSelectedPathContainersValue(const ns::Value& layers);

    const std::vector<Attr>& currentCellAttributes() const { return currentCellAttributes_; }
    void setCurrentCellAttributes(std::vector<Attr> rows);
    const std::vector<double>& heights() const { return heights_; }
    void setHeight(double height, int row);
    // How many views were ever made (each stays registered for the controller's life).
    std::size_t registeredCellCount() const { return cells_.size(); }

    // ---- Table ----
    int numberOfRowsInTableView() const override { return int(currentCellAttributes_.size()); }
    double tableViewHeightOfRow(int row) override;
    QWidget* tableViewViewForRow(int row) override;

    // ---- Rows and views ----
    ZTDynamicCellView* reuseCellWithCellAttribute(const Attr& attr);
    ZTDynamicCellView* setupFirstTimeCellAttribute(const Attr& attr);
    void addCellAttribute(const Attr& attr);
    ZTDynamicCellView* cellWithCellAttribute(const Attr& attr) const;
    Attr cellAttributeForCellIdentifier(const QString& identifier, bool makeWhenMissing = true);
    Attr cellAttributeForMainTitle(const QString& title, bool makeWhenMissing = true);
    void resetupCellView(QWidget* view, const Attr& attr);
    QString defaultKeypathOfCellAttribute(const Attr& attr) const;
    // The key path of component `index` (or, with index -1, of the key).
    QString keypathOfCellAttribute(const Attr& attr, int index) const;
    // "xPos" → "X Pos", "selectionName" → "Selection Name".
    static QString displayTitle(const QString& title);
    static bool isEqualTo(SPCellAttribute& a, SPCellAttribute& b);

    // ---- Actions ----
    void popupAloneClicked(QComboBox* sender);
    void colorWellClicked(ZTGradientColorWell* sender);
    // A dropped image, named after its file (with "_" in front while the name is taken), goes
    // to the row's key path; answers the name, empty when nothing was written.
    QString imageViewImageChanged(DragDropImageView* sender);

protected:
    // A view from the prototype of that identifier; null when there is none. Subclasses add
    // their own prototypes and ask the base for the rest.
    virtual ZTDynamicCellView* makeViewWithIdentifier(const QString& identifier);
    std::vector<std::shared_ptr<SPNodeBaseAttribute>>& mutableNodeAttributes() { return nodeAttributes_; }

private:
    struct Registration {
        QPointer<ZTDynamicCellView> view;
        Attr attr;
    };
    const Registration* registrationOf(const Attr& attr) const;

    QPointer<PMNoRespTableView> tableView_;
    std::weak_ptr<ZVPathGroup> selectedPathContainer_;
    std::vector<std::weak_ptr<ZVPathGroup>> selectedPathContainers_;
    bool hasSelectedPathContainers_ = false;
    std::vector<std::shared_ptr<SPNodeBaseAttribute>> nodeAttributes_;
    std::vector<Registration> cells_;
    std::vector<double> heights_;
    std::vector<Attr> currentCellAttributes_;
};
