/*
 * Describes the inspector's rows for a script-drawn layer and runs the popovers that add variables
 * and edit the script. A change of selection or of the layer's state reaches updateData(), which
 * assembles the row list anew; adding a variable changes the layer and so comes back by the same
 * path. Instances must come from make(), because observing and the popover actions need
 * shared_from_this(). Closures kept by controls, popovers and the run loop hold the controller
 * weakly, so none of them extends its life. Layer edits go to the live layer, which can be absent
 * even while something is selected.
 */
#include "inspector/ZVDynamicTableVC.h"

#include "canvas/KMPathView.h"
#include "foundation/IdentifierSanitizer.h"
#include "foundation/ui/ZVPopoverHelpViewController.h"
#include "inspector/InspectorBindings.h"
#include "inspector/ZTGradientColorWell.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

NS_DEFINE_CLASS(ZVDynamicTableVC, ZTDynamicTableViewController) { cls.abstract(); }

namespace {

const QString kUpdateData = QStringLiteral("updateData");

// Turns a type title into its identifier, "Number" into "number". The guard matters because an
// empty string has no element 0 to write to.
QString firstLetterLowered(QString s) {
    if (!s.isEmpty())
        s[0] = s[0].toLower();
    return s;
}

} // namespace

ZVDynamicTableVC::ZVDynamicTableVC() {
    tableView()->setObjectName(QStringLiteral("scriptInspector"));
    scriptRunner_ = [](ZVDrawableLayer& layer) { return layer.tryRunScript(); };
}

// Observations go first, so no change can call into a half-destroyed controller, and delayed
// updates registered under this address are cancelled. A popover with a parent is left to that
// parent; only a parentless one is deleted here. The QPointers read null for popovers already
// destroyed.
ZVDynamicTableVC::~ZVDynamicTableVC() {
    observations_.clear();
    PMGlobalHelper::sharedInstance().runLoop().cancelPreviousPerformRequests(this);
    for (QPointer<ui::Popover>* p : {&customPopover_, &commonPopover_, &scriptPopover_})
        if (*p && !(*p)->parent())
            delete p->data();
}

// Set-up has a second phase because shared_from_this() works only once a shared_ptr owns the
// object, which is not yet so inside the constructor.
std::shared_ptr<ZVDynamicTableVC> ZVDynamicTableVC::make() {
    auto c = std::make_shared<ZVDynamicTableVC>();
    c->startObserving();
    c->makePopovers();
    return c;
}

void ZVDynamicTableVC::startObserving() {
    std::weak_ptr<ZVDynamicTableVC> weak = std::static_pointer_cast<ZVDynamicTableVC>(shared_from_this());
    for (const char* path : {"selectedPathContainer", "selectedPathContainer.layer.stateChanged"})
        observations_.push_back(observe(QString::fromLatin1(path), ns::ObservingOptionNew,
                                        [weak](const QString&, ns::Object*, const ns::Change&) {
                                            // The check looks at the selection as it is now, so
                                            // choosing a layer of another kind leaves this
                                            // inspector's rows untouched.
                                            if (auto self = weak.lock(); self && self->inspectsScriptLayer())
                                                self->updateData();
                                        }));
}

bool ZVDynamicTableVC::inspectsScriptLayer() const {
    std::shared_ptr<ZVPathGroup> layer = selectedPathContainer();
    return layer && layer->layerType() == ZVLayerKindDrawable;
}

// Null when nothing is selected, when the selection has no layer, or when its layer is not a
// ZVDrawableLayer. Callers must test the result even after inspectsScriptLayer() has said yes,
// since that asks only for the container's layer type.
std::shared_ptr<ZVDrawableLayer> ZVDynamicTableVC::liveLayer() const {
    std::shared_ptr<ZVPathGroup> layer = selectedPathContainer();
    return layer ? std::dynamic_pointer_cast<ZVDrawableLayer>(layer->layer()) : nullptr;
}

std::shared_ptr<ZVNodeAttribute> ZVDynamicTableVC::defaultDrawableNodeAttribute() {
    if (!defaultDrawableNodeAttribute_)
        defaultDrawableNodeAttribute_ = ZVNodeAttribute::initWithDefaultDrawableLayerType();
    return defaultDrawableNodeAttribute_;
}

void ZVDynamicTableVC::updateData() {
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    // This call does the work of any delayed one, so the waiting request is dropped. The target,
    // name and empty argument match those given to perform() below, which keeps at most one retry
    // pending.
    loop.cancelPreviousPerformRequests(this, kUpdateData, ns::Value());
    if (!tableView()) {
        std::weak_ptr<ZVDynamicTableVC> weak = std::static_pointer_cast<ZVDynamicTableVC>(shared_from_this());
        // Without a table the update is put off and tried again; each retry re-arms itself here
        // until a table exists.
        loop.perform(this, kUpdateData, ns::Value(), 0.3, [weak] {
            if (auto self = weak.lock())
                self->updateData();
        });
        return;
    }
    // With no selection the previous rows stay as they are.
    if (!selectedPathContainer())
        return;
    // The fixed rows are described once and kept.
    if (!nameRow_) {
        nameRow_ = cellAttributeForCellIdentifier(QStringLiteral("selectionName"));
        nameRow_->setOverriddenCellIdentifier(QStringLiteral("selectionName"));
        scriptRow_ = cellAttributeForCellIdentifier(QStringLiteral("scriptCell"));
        scriptRow_->setMainTitle(QStringLiteral("script"));
        variablesRow_ = cellAttributeForCellIdentifier(QStringLiteral("customCell"));
        variablesRow_->setMainTitle(QStringLiteral("variables"));
    }
    // The order here is the order on screen. With four default attributes and two for the live
    // layer's properties, the list has 1 + 4 + 2 + 2 = 9 rows; without a live layer it ends after
    // the variables row.
    std::vector<Attr> rows{nameRow_};
    for (const Attr& a : defaultDrawableNodeAttribute()->attributes())
        rows.push_back(a);
    rows.push_back(scriptRow_);
    rows.push_back(variablesRow_);
    if (std::shared_ptr<ZVDrawableLayer> live = liveLayer())
        for (const Attr& a : cellAttributesOfDrawableLayer(*live))
            rows.push_back(a);
    setCurrentCellAttributes(std::move(rows));
}

// Lets the base class make the view, then titles header rows and passes the view's own height to
// the table. The row must be a valid index into currentCellAttributes(), which is read without a
// range check.
QWidget* ZVDynamicTableVC::tableViewViewForRow(int row) {
    QWidget* widget = ZTDynamicTableViewController::tableViewViewForRow(row);
    auto* view = qobject_cast<ZTDynamicCellView*>(widget);
    const Attr& attr = currentCellAttributes()[std::size_t(row)];
    // An overriding identifier wins over the attribute's own.
    const QString identifier =
        attr->overriddenCellIdentifier().isEmpty() ? attr->cellIdentifier() : attr->overriddenCellIdentifier();
    if (view && view->titleField && identifier.contains(QStringLiteral("Header"))) {
        // The title is whatever precedes the first "Header": "colorHeader" gives "Color", and a
        // bare "Header" gives an empty title. The contains() test above ensures that indexOf()
        // finds a position.
        QString title = identifier.left(identifier.indexOf(QStringLiteral("Header")));
        if (!title.isEmpty())
            title[0] = title[0].toUpper();
        view->titleField->setText(title);
    }
    if (view)
        setHeight(view->height(), row);
    return widget;
}

// Builds the name, script and variables rows in code and leaves every other identifier to the base
// class. The name row returns early and has no titleField, so code that sets titles must test for
// null.
ZTDynamicCellView* ZVDynamicTableVC::makeViewWithIdentifier(const QString& identifier) {
    const bool name = identifier == QStringLiteral("selectionName");
    const bool script = identifier == QStringLiteral("scriptCell");
    const bool custom = identifier == QStringLiteral("customCell");
    if (!name && !script && !custom)
        return ZTDynamicTableViewController::makeViewWithIdentifier(identifier);
    auto* view = new ZTDynamicCellView(identifier, tableView()->documentView());
    view->hide();
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(8, 3, 8, 3);
    std::weak_ptr<ZVDynamicTableVC> weak = std::static_pointer_cast<ZVDynamicTableVC>(shared_from_this());
    if (name) {
        // The layer's name, large, as the other inspectors head their rows.
        auto* title = new QLabel(view);
        QFont f = title->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.15);
        title->setFont(f);
        row->addWidget(title, 1);
        ControlBinding::of(title)->bind(InspectorBinders::kValue, shared_from_this(),
                                        QStringLiteral("selectedPathContainer.name"), {}, [title](const ns::Value& v) {
                                            // A nil value, as when nothing is selected, shows the
                                            // placeholder instead of an empty heading.
                                            title->setText(v.isNilOrNull() ? QObject::tr("No Selection") : v.toString());
                                        });
        view->setFixedHeight(30);
        return view;
    }
    view->titleField = new QLabel(view);
    QFont f = view->titleField->font();
    f.setBold(true);
    view->titleField->setFont(f);
    row->addWidget(view->titleField, 1);
    if (script) {
        auto* edit = new QPushButton(QObject::tr("Edit Script…"), view);
        edit->setObjectName(QStringLiteral("setupScript"));
        // The button is also the connection's context, so the connection ends with it and the
        // captured raw pointer stays valid whenever the closure runs. The controller is held
        // weakly because it may go before the button.
        QObject::connect(edit, &QPushButton::clicked, edit, [weak, edit] {
            if (auto c = weak.lock())
                c->setupScriptClicked(edit);
        });
        row->addWidget(edit);
    } else {
        auto* add = new QPushButton(QObject::tr("Add Variable…"), view);
        add->setObjectName(QStringLiteral("addCustomProperty"));
        QObject::connect(add, &QPushButton::clicked, add, [weak, add] {
            if (auto c = weak.lock())
                c->addCustomPropertyClicked(add);
        });
        row->addWidget(add);
        // What every script can read without adding it.
        auto* common = new QPushButton(QStringLiteral("?"), view);
        common->setObjectName(QStringLiteral("addCommonProperty"));
        common->setToolTip(QObject::tr("Properties every script can read"));
        common->setFixedWidth(28);
        QObject::connect(common, &QPushButton::clicked, common, [weak, common] {
            if (auto c = weak.lock())
                c->addCommonPropertyClicked(common);
        });
        row->addWidget(common);
    }
    view->setFixedHeight(32);
    return view;
}

// ---- Custom properties ----

void ZVDynamicTableVC::addProperty() {
    if (std::shared_ptr<ZVDrawableLayer> live = liveLayer()) {
        live->addPropertyNamed(QStringLiteral("test"), QStringLiteral("number"));
        updateData();
    }
}

// Wraps the type's control and a label in a view named after the type. The result has no parent,
// so the caller must place it or delete it. handleCompleteAddCustomProperty() finds the control by
// the name "val" and casts it to the class chosen here, so the two must change together.
QWidget* ZVDynamicTableVC::makePropertyValueView(const QString& identifier) {
    QWidget* val = nullptr;
    if (identifier == QStringLiteral("number")) {
        auto* spin = new QDoubleSpinBox;
        // A QDoubleSpinBox otherwise accepts only 0 to 99.99 with two decimals, which would rule
        // out negative and larger start values.
        spin->setRange(-1e6, 1e6);
        spin->setDecimals(3);
        val = spin;
    } else if (identifier == QStringLiteral("color")) {
        auto* well = new ZTGradientColorWell;
        well->setFixedSize(52, 24);
        well->setColor(cg::Color::greenColor());
        val = well;
    } else if (identifier == QStringLiteral("bool")) {
        val = new QCheckBox(QObject::tr("On"));
    } else if (identifier == QStringLiteral("text")) {
        val = new QLineEdit;
    } else {
        // Leaves before the wrapper is made, so an unknown identifier allocates nothing.
        return nullptr;
    }
    val->setObjectName(QStringLiteral("val"));
    auto* view = new QWidget;
    view->setObjectName(identifier);
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QObject::tr("Value")));
    layout->addWidget(val, 1);
    return view;
}

// The first failing check supplies the message, so the order decides what the user reads: the form
// of the name, then a clash with an existing variable, then a clash with the layer's own
// properties, and the limit last. A layer one short of kSlotCount still takes one more variable;
// at kSlotCount every name is refused.
std::optional<QString> ZVDynamicTableVC::refusalForPropertyName(const QString& name, const ZVDrawableLayer& layer) {
    if (!isValidIdentifier(name))
        return QObject::tr("“%1” is not a usable name: use letters, digits and “_”, beginning with a letter.").arg(name);
    if (layer.properties().contains(name))
        return QObject::tr("The layer already has a variable named “%1”.").arg(name);
    if (!layer.isUsableScriptPropertyName(name))
        return QObject::tr("“%1” is a property of the layer itself; choose another name.").arg(name);
    if (layer.properties().size() >= ZVDrawableLayer::kSlotCount)
        return QObject::tr("A layer has at most %1 variables.").arg(ZVDrawableLayer::kSlotCount);
    return std::nullopt;
}

ZVCustomPropertyPopoverController::ZVCustomPropertyPopoverController() : view_(new QWidget) {
    view_->setObjectName(QStringLiteral("customPopoverContent"));
    auto* grid = new QGridLayout(view_);
    grid->addWidget(new QLabel(QObject::tr("Name")), 0, 0);
    nameField_ = new QLineEdit;
    nameField_->setObjectName(QStringLiteral("customPropertyName"));
    grid->addWidget(nameField_, 0, 1);
    grid->addWidget(new QLabel(QObject::tr("Type")), 1, 0);
    typePopup_ = new QComboBox;
    typePopup_->setObjectName(QStringLiteral("customPopup"));
    typePopup_->addItems(ZVDynamicTableVC::kCustomTypeTitles);
    grid->addWidget(typePopup_, 1, 1);
    holderView_ = new QWidget;
    holderView_->setObjectName(QStringLiteral("customHolderView"));
    holderView_->setMinimumSize(180, 28);
    // Installs itself as the holder's layout. placeValueView() and the add handler both reach the
    // value view through it.
    new QVBoxLayout(holderView_);
    holderView_->layout()->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(holderView_, 2, 0, 1, 2);
    refusalLabel_ = new QLabel;
    refusalLabel_->setObjectName(QStringLiteral("customRefusal"));
    refusalLabel_->setWordWrap(true);
    refusalLabel_->setStyleSheet(QStringLiteral("color: #B00020;"));
    refusalLabel_->hide();
    grid->addWidget(refusalLabel_, 3, 0, 1, 2);
    addButton_ = new QPushButton(QObject::tr("Add"));
    addButton_->setObjectName(QStringLiteral("completeAddCustomProperty"));
    addButton_->setDefault(true);
    grid->addWidget(addButton_, 4, 1, Qt::AlignRight);

    // The closures capture the shared box, not the function inside it. Actions set after
    // construction therefore reach these connections, and an action not yet set is skipped.
    auto run = [](const std::shared_ptr<std::function<void()>>& action) {
        return [action] {
            if (*action)
                (*action)();
        };
    };
    // activated() fires only for a choice by the user, not for setCurrentIndex(), so code that
    // changes the index must also place the matching value view itself.
    QObject::connect(typePopup_, qOverload<int>(&QComboBox::activated), typePopup_, run(typeChanged_));
    QObject::connect(addButton_, &QPushButton::clicked, addButton_, run(add_));
    QObject::connect(nameField_, &QLineEdit::returnPressed, nameField_, run(add_));
}

void ZVDynamicTableVC::makePopovers() {
    // The controller owns the popover's content controller, which owns these actions; a strong
    // pointer in them would form a cycle and keep the inspector alive for ever.
    std::weak_ptr<ZVDynamicTableVC> weak = std::static_pointer_cast<ZVDynamicTableVC>(shared_from_this());
    customPopoverVC_ = std::make_unique<ZVCustomPropertyPopoverController>();
    customPopover_ = new ui::Popover(tableView());
    customPopover_->setContentWidget(customPopoverVC_->view());
    customPropertyName_ = customPopoverVC_->nameField();
    customPopup_ = customPopoverVC_->typePopup();
    customHolderView_ = customPopoverVC_->holderView();
    customRefusal_ = customPopoverVC_->refusalLabel();
    customPopoverVC_->setTypeChangedAction([weak] {
        if (auto c = weak.lock())
            c->customTypeChanged();
    });
    customPopoverVC_->setAddAction([weak] {
        if (auto c = weak.lock())
            c->handleCompleteAddCustomProperty();
    });

    commonPopoverVC_ = std::make_unique<ZVPopoverHelpViewController>(
        QObject::tr("Position, size and rotation are always available to the script as "
                    "layer.xPos, layer.yPos, layer.width, layer.height and layer.rotation."));
    commonPopover_ = new ui::Popover(tableView());
    commonPopover_->setContentWidget(commonPopoverVC_->view());
}

// Makes the new view before removing the old one, so an unknown identifier leaves the current
// control in place.
void ZVDynamicTableVC::placeValueView(const QString& identifier) {
    QWidget* view = makePropertyValueView(identifier);
    if (!view)
        return;
    QLayout* layout = customHolderView_->layout();
    // takeAt() only detaches the item; neither it nor its widget is freed by the layout, so both
    // are deleted here. Emptying the holder keeps the new view at index 0, where the add handler
    // looks for it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(view);
}

// Works as a toggle. Each opening starts afresh, with an empty name, no refusal and the first
// type.
void ZVDynamicTableVC::addCustomPropertyClicked(QWidget* sender) {
    if (!customPopover_)
        return;
    if (customPopover_->isShown()) {
        customPopover_->performClose();
        return;
    }
    customPropertyName_->clear();
    // Index 0 is "Number", and this call does not fire activated(), hence the explicit placing of
    // the "number" view below.
    customPopup_->setCurrentIndex(0);
    customRefusal_->hide();
    placeValueView(QStringLiteral("number"));
    customPopover_->showRelativeToRect({}, sender, ui::Popover::Edge::MaxX);
    customPropertyName_->setFocus();
}

void ZVDynamicTableVC::customTypeChanged() {
    if (!customPopup_)
        return;
    const QString title = customPopup_->currentText();
    if (title.isEmpty())
        return;
    // The titles are single words, so lowering them gives the identifiers: "Color" becomes
    // "color". A fresh view is placed each time, so a value entered before is lost, even when the
    // same type is chosen again.
    placeValueView(title.toLower());
}

// Checks the name, reads the start value from the control in the holder and adds the variable to
// the live layer. A refusal shows its reason and returns before the layer is touched.
void ZVDynamicTableVC::handleCompleteAddCustomProperty() {
    std::shared_ptr<ZVDrawableLayer> live = liveLayer();
    if (!inspectsScriptLayer() || !live || !customPopup_)
        return;
    QString name = customPropertyName_->text().trimmed();
    const QString type = firstLetterLowered(customPopup_->currentText());
    // An unnamed variable takes its type as its name, "color" for a Color, and still has to pass
    // the check below. A second unnamed Color is therefore refused as a duplicate while the first
    // exists.
    if (name.isEmpty())
        name = type;
    if (std::optional<QString> refusal = refusalForPropertyName(name, *live)) {
        customRefusal_->setText(*refusal);
        customRefusal_->show();
        return;
    }
    customRefusal_->hide();
    // Stays empty if the holder has no control of the class the type expects, and is passed on
    // like that.
    ns::Value value;
    QWidget* holder = customHolderView_->layout()->count() ? customHolderView_->layout()->itemAt(0)->widget() : nullptr;
    QWidget* val = holder ? (holder->objectName() == QStringLiteral("val") ? holder
                                                                          : holder->findChild<QWidget*>(QStringLiteral("val")))
                          : nullptr;
    if (type == QStringLiteral("number")) {
        // The value is narrowed to float: 123456.789 in the field becomes 123456.7890625, since
        // floats of that size lie 1/128 apart.
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(val))
            value = ns::Value(float(spin->value()));
    } else if (type == QStringLiteral("color")) {
        if (auto* well = qobject_cast<ZTGradientColorWell*>(val))
            value = ns::Value(well->color());
    } else if (type == QStringLiteral("bool")) {
        // A bool travels as the integer 1 or 0.
        if (auto* box = qobject_cast<QCheckBox*>(val))
            value = ns::Value(std::int64_t(box->isChecked() ? 1 : 0));
    } else if (type == QStringLiteral("text")) {
        if (auto* line = qobject_cast<QLineEdit*>(val))
            value = ns::Value(line->text());
    }
    // The layer announces its changed state, on which the rows are rebuilt.
    live->addPropertyNamed(name, type, value);
    // Only the name is cleared. The popover stays open with its type and value, ready for another
    // variable.
    customPropertyName_->clear();
}

// ---- Popovers ----

void ZVDynamicTableVC::addCommonPropertyClicked(QWidget* sender) {
    if (!commonPopover_)
        return;
    if (commonPopover_->isShown())
        commonPopover_->performClose();
    else
        commonPopover_->showRelativeToRect({}, sender, ui::Popover::Edge::MaxX);
}

// Toggles the script popover, building it on first use. Later openings reuse the same editor,
// whose binding follows the selection, so the content is not filled in again here.
void ZVDynamicTableVC::setupScriptClicked(QWidget* sender) {
    if (!scriptPopover_) {
        scriptPopover_ = new ui::Popover(tableView());
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("scriptPopoverContent"));
        auto* layout = new QVBoxLayout(content);
        auto* script = new QPlainTextEdit;
        script->setObjectName(QStringLiteral("scriptText"));
        scriptTextView_ = script;
        script->setMinimumSize(360, 200);
        // Keeps Tab as a character for indenting the script instead of moving the focus.
        script->setTabChangesFocus(false);
        layout->addWidget(script);
        scriptErrorLabel_ = new QLabel;
        scriptErrorLabel_->setObjectName(QStringLiteral("scriptError"));
        scriptErrorLabel_->setWordWrap(true);
        scriptErrorLabel_->setStyleSheet(QStringLiteral("color: #B00020;"));
        scriptErrorLabel_->hide();
        layout->addWidget(scriptErrorLabel_);
        scriptPopover_->setContentWidget(content);
        // The script text is the live layer's; typing stores it.
        QPointer<QPlainTextEdit> text = script;
        ControlBinding::of(script)->bind(InspectorBinders::kValue, shared_from_this(),
                                         QStringLiteral("selectedPathContainer.layer.drawScript"), {},
                                         [text](const ns::Value& v) {
                                             // Typing comes back here through the binding as the
                                             // same text. Setting it again would move the cursor
                                             // to the start and clear the undo history, so equal
                                             // text is left alone.
                                             if (text && text->toPlainText() != v.toString())
                                                 text->setPlainText(v.toString());
                                         });
        QObject::connect(script, &QPlainTextEdit::textChanged, script, [text] {
            // isShowing() marks a change made by the binding itself; writing that back would echo
            // the model's value to the model.
            if (ControlBinding* b = ControlBinding::find(text); b && !b->isShowing())
                b->write(InspectorBinders::kValue, ns::Value(text->toPlainText()));
        });
        std::weak_ptr<ZVDynamicTableVC> weak = std::static_pointer_cast<ZVDynamicTableVC>(shared_from_this());
        QPointer<ui::Popover> popover = scriptPopover_;
        // The popover keeps this handler, so it holds both the controller and the popover weakly.
        // Once the controller is gone nothing can run the script, and closing is allowed.
        scriptPopover_->setShouldCloseHandler([weak, popover] {
            auto c = weak.lock();
            return !c || c->popoverShouldClose(popover);
        });
    }
    if (scriptPopover_->isShown()) {
        scriptPopover_->performClose();
        return;
    }
    scriptPopover_->showRelativeToRect({}, sender, ui::Popover::Edge::MaxX);
    // Remembered so that closing runs the script only if the same layer is still selected. The
    // pointer is weak and does not keep a removed layer alive.
    selectionWhenScriptPopoverOpened_ = selectedPathContainer();
}

// Tells an editor that does not exist from an empty one: the first gives nothing, the second an
// empty string.
std::optional<QString> ZVDynamicTableVC::scriptText() const {
    if (!scriptTextView_)
        return std::nullopt;
    return scriptTextView_->toPlainText();
}

// Decides whether a popover may close, running the script as part of the answer. Other popovers
// may close at once, and so may the script popover when the selection has changed, the layer has
// gone or it is no longer script-drawn, because the script would then run on the wrong layer or on
// none.
bool ZVDynamicTableVC::popoverShouldClose(ui::Popover* popover) {
    if (!popover || popover != scriptPopover_)
        return true;
    std::shared_ptr<ZVPathGroup> opened = selectionWhenScriptPopoverOpened_.lock();
    std::shared_ptr<ZVDrawableLayer> live = liveLayer();
    if (!inspectsScriptLayer() || !opened || opened != selectedPathContainer() || !live)
        return true;
    // The runner returns nothing on success and the error otherwise. Having a value is what counts
    // as failure, so even an empty message keeps the popover open.
    scriptErrorString_ = scriptRunner_(*live);
    if (scriptErrorLabel_) {
        // Also clears the message of an earlier failed attempt once the script succeeds.
        scriptErrorLabel_->setText(scriptErrorString_.value_or(QString()));
        scriptErrorLabel_->setVisible(scriptErrorString_.has_value());
    }
    // The remembered selection is kept here, so the next request to close runs the script again.
    if (scriptErrorString_)
        return false;
    // After a success a repeated request finds no remembered layer and is granted without a second
    // run.
    selectionWhenScriptPopoverOpened_.reset();
    return true;
}
