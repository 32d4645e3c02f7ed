#pragma once
// ZVDynamicTableVC: the inspector of a script-drawn layer. Its rows: the layer's name, its
// position, size and rotation, the script row, the variables row, then one row per script
// property in the order they were added, each editing the property on the live layer
// ("selectedPathContainer.layer.<name>"). The rows are rebuilt when the inspected layer
// changes and when its live layer announces a changed state, while the layer is script-drawn.
//
// The custom-property popover asks for a name, a type ("Number", "Color", "Bool", "Text") and
// a start value, whose control ("val") follows the chosen type. A name must be an identifier
// that names no property of the layer and no script property it already has; otherwise the
// popover says why and nothing is added. The script popover runs the layer's script when it is
// asked to close and stays open, showing the error, while the script fails.
#include "inspector/ZTDynamicTableViewController.h"
#include "platform/ui/Popover.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ZVDrawableLayer;
class ZVPopoverHelpViewController;

// The content of the custom-property popover: the name field, the type pop-up, the holder of
// the chosen type's value view, the line saying why a name was refused and the button that
// adds the property. It decides nothing itself: the button (or Return in the name field) and a
// newly chosen type go to the actions set here, the inspector's.
class ZVCustomPropertyPopoverController {
public:
    // The view is made here and owned by whoever takes it (the popover).
    ZVCustomPropertyPopoverController();

    QWidget* view() const { return view_; }
    QLineEdit* nameField() const { return nameField_; }
    QComboBox* typePopup() const { return typePopup_; }
    QWidget* holderView() const { return holderView_; }
    QLabel* refusalLabel() const { return refusalLabel_; }
    QPushButton* addButton() const { return addButton_; }
    void setAddAction(std::function<void()> action) { *add_ = std::move(action); }
    void setTypeChangedAction(std::function<void()> action) { *typeChanged_ = std::move(action); }

private:
    QPointer<QWidget> view_;
    QPointer<QLineEdit> nameField_;
    QPointer<QComboBox> typePopup_;
    QPointer<QWidget> holderView_;
    QPointer<QLabel> refusalLabel_;
    QPointer<QPushButton> addButton_;
    // Shared with the controls' connections: the view may outlive this controller.
    std::shared_ptr<std::function<void()>> add_ = std::make_shared<std::function<void()>>();
    std::shared_ptr<std::function<void()>> typeChanged_ = std::make_shared<std::function<void()>>();
};

class ZVDynamicTableVC : public ZTDynamicTableViewController {
    NS_DECLARE_CLASS(ZVDynamicTableVC)
public:
    static inline const QStringList kCustomTypeTitles{QStringLiteral("Number"), QStringLiteral("Color"),
                                                      QStringLiteral("Bool"), QStringLiteral("Text")};

    ZVDynamicTableVC();
    ~ZVDynamicTableVC() override;
    static std::shared_ptr<ZVDynamicTableVC> make();

    std::shared_ptr<class KMPathView> pathView() const { return pathView_.lock(); }
    void setPathView(const std::shared_ptr<class KMPathView>& canvas) { pathView_ = canvas; }
    std::shared_ptr<ZVNodeAttribute> defaultDrawableNodeAttribute();

    void updateData();
    QWidget* tableViewViewForRow(int row) override;

    // ---- Custom properties ----
    void addProperty();
    void addCustomPropertyClicked(QWidget* sender);
    void customTypeChanged();
    void handleCompleteAddCustomProperty();
    // The value views of the property types ("number", "color", "bool", "text"), each with a
    // control named "val"; null for another identifier.
    static QWidget* makePropertyValueView(const QString& identifier);
    // Why `name` cannot name a new script property of the layer; nothing when it can.
    static std::optional<QString> refusalForPropertyName(const QString& name, const ZVDrawableLayer& layer);
    ui::Popover* customPopover() const { return customPopover_; }
    QLineEdit* customPropertyName() const { return customPropertyName_; }
    QComboBox* customPopup() const { return customPopup_; }
    QWidget* customHolderView() const { return customHolderView_; }
    QLabel* customRefusalLabel() const { return customRefusal_; }
    // The controllers of the custom-property and common-property popovers' contents.
    ZVCustomPropertyPopoverController* customPopoverVC() const { return customPopoverVC_.get(); }
    ZVPopoverHelpViewController* commonPopoverVC() const { return commonPopoverVC_.get(); }
    ui::Popover* commonPopover() const { return commonPopover_; }

    // ---- Script popover ----
    void setupScriptClicked(QWidget* sender);
    void addCommonPropertyClicked(QWidget* sender);
    bool popoverShouldClose(ui::Popover* popover);
    ui::Popover* scriptPopover() const { return scriptPopover_; }
    // The script view's text; nothing until the script popover was first opened.
    std::optional<QString> scriptText() const;
    const std::optional<QString>& scriptErrorString() const { return scriptErrorString_; }
    // What runs the script when the popover closes (the live layer's tryRunScript unless set).
    void setScriptRunner(std::function<std::optional<QString>(ZVDrawableLayer&)> runner) {
        scriptRunner_ = std::move(runner);
    }

protected:
    ZTDynamicCellView* makeViewWithIdentifier(const QString& identifier) override;

private:
    void startObserving();
    bool inspectsScriptLayer() const;
    std::shared_ptr<ZVDrawableLayer> liveLayer() const;
    void makePopovers();
    void placeValueView(const QString& identifier);

    std::weak_ptr<class KMPathView> pathView_;
    std::shared_ptr<ZVNodeAttribute> defaultDrawableNodeAttribute_;
    Attr nameRow_, scriptRow_, variablesRow_;
    QPointer<ui::Popover> customPopover_;
    QPointer<ui::Popover> commonPopover_;
    std::unique_ptr<ZVCustomPropertyPopoverController> customPopoverVC_;
    std::unique_ptr<ZVPopoverHelpViewController> commonPopoverVC_;
    QPointer<ui::Popover> scriptPopover_;
    QPointer<QWidget> customHolderView_;
    QPointer<QLineEdit> customPropertyName_;
    QPointer<QComboBox> customPopup_;
    QPointer<QLabel> customRefusal_;
    QPointer<QLabel> scriptErrorLabel_;
    QPointer<class QPlainTextEdit> scriptTextView_;
    std::optional<QString> scriptErrorString_;
    std::weak_ptr<ZVPathGroup> selectionWhenScriptPopoverOpened_;
    std::function<std::optional<QString>(ZVDrawableLayer&)> scriptRunner_;
    std::vector<std::shared_ptr<ns::Object::Observation>> observations_;
};

// A small table of expressions with a fixed three-row table: rows 0 and 1 show a "main" view,
// row 2 a "segment" view. The expressions are kept for whoever fills the table.
class ZVScriptTableController {
public:
    int numberOfRowsInTableView() const { return 3; }
    // The identifier of the view the table makes for the row.
    static QString viewIdentifierForRow(int row) {
        return row == 2 ? QStringLiteral("segment") : QStringLiteral("main");
    }
    ns::Array& expressions() { return expressions_; }

private:
    ns::Array expressions_;
};
