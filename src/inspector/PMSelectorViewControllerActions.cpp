// The property inspector's actions: what the wells, the fill-type controls, the font pop-ups,
// the emitter-cell buttons, the lock-ratio button, the help buttons and the sublayer renaming
// do, and what a dropped image file or a newly active well changes. Values go to the layer
// (or through the multi-selection proxy to every selected layer) by key-value coding or the
// model's setters, which register undo.
#include "bindings/ZVBindProperty.h"
#include "canvas/PMPathView.h"
#include "canvas/ZVSheetOptionsWindowController.h"
#include "foundation/PMGlobalHelper.h"
#include "inspector/DragDropImageView.h"
#include "inspector/PMPathGroupArray.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMSelectorViewController.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientStopsView.h"
#include "inspector/ZTGradientColorWell.h"
#include "layers/ZVEmitterCell.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/Popover.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

// These keys serve twice: as the key a value is written under and as the key path stepNamedFor
// turns into the name of the undo step.
const QString kFillColor = QStringLiteral("fillColor");
const QString kBorderColor = QStringLiteral("borderColor");
// The kind of fill, 0 for a plain colour and 1 for a gradient. The colour well and its radio
// button write 0, the gradient ones write 1, and gradientEditorLayers takes only layers at 1.
const QString kFillColorType = QStringLiteral("fillColorType");

// Whether the colour a well hands over differs from the layer's (a mixed value always does).
bool differs(const ns::Value& current, const cg::Color& color) {
    // The kind is tested first, so toColor is asked only of a value that holds a colour.
    return current.kind() != ns::ValueKind::Color || !(current.toColor() == color);
}

// Names the step a well's pick makes after the value it sets, as the inspector's fields are.
ns::UndoActionNameScope stepNamedFor(const PMSelectorViewController& inspector, const QString& keyPath) {
    std::shared_ptr<PMPathView> canvas = inspector.pathView();
    // The scope comes back by value and lasts as long as the caller's variable. Each action
    // therefore keeps it in a named local declared before its writes; a bare call would end the
    // scope at once, before any value is set. Without a canvas it gets a null undo manager.
    return {canvas ? canvas->undoManager() : nullptr, PMAbstractSelectorViewController::undoNameForKeyPath(keyPath)};
}

} // namespace

// ---- Wells ----

void PMSelectorViewController::colorWellClicked() { lastColorWellIdentifier_ = QStringLiteral("border"); }
// Also called by selectGradientStop, which makes the fill the last used well before it activates
// the gradient well itself.
void PMSelectorViewController::colorWellFillClicked() { lastColorWellIdentifier_ = QStringLiteral("fill"); }

// Clicking the well is enough to turn a gradient into a plain fill, while the colour waits for a
// real pick. A layer at type 1 that is clicked without a pick goes to type 0 and keeps its old
// fillColor.
void PMSelectorViewController::fillColorWellClicked(ZTColorSource& sender) {
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l)
        return;
    ns::UndoActionNameScope name = stepNamedFor(*this, kFillColor);
    // Written only when the type is not yet 0, so a click on a layer that already has a plain fill
    // sets nothing.
    if (l->valueForKeyPath(kFillColorType).toInteger() != 0)
        l->setValueForKey(ns::Value(0), kFillColorType);
    // A click shows the layer's colour in the panel; only a colour picked there is applied.
    if (sender.isPickedColor() && differs(l->valueForKeyPath(kFillColor), sender.color()))
        l->setValueForKey(ns::Value(sender.color()), kFillColor);
}


void PMSelectorViewController::shadowGradientTypeChanged(QComboBox*) {}

// A pick is written without comparing it to the present colour, and no other property changes with
// it.
void PMSelectorViewController::borderColorWellClicked(ZTColorSource& sender) {
    ns::UndoActionNameScope name = stepNamedFor(*this, kBorderColor);
    if (std::shared_ptr<ZVPathGroup> l = layer(); l && sender.isPickedColor())
        l->setValueForKey(ns::Value(sender.color()), kBorderColor);
}

void PMSelectorViewController::textColorWellClicked(ZTColorSource& sender) {
    // A text layer's colour is its fill colour.
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("textColor"));
    // The step is named after textColor, but the value is stored under fillColor. The fill type
    // stays as it is, unlike in fillColorWellClicked.
    if (std::shared_ptr<ZVPathGroup> l = layer(); l && sender.isPickedColor())
        l->setValueForKey(ns::Value(sender.color()), kFillColor);
}

void PMSelectorViewController::strokeColorWellClicked(ZTColorSource& sender) {
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("textStrokeColor"));
    // A setter is passed here instead of a key, because applyToTextLayers calls it on each layer
    // itself and can so leave out layers that hold no text.
    applyToTextLayers(sender, &ZVPathGroup::setTextStrokeColor);
}

void PMSelectorViewController::underlineColorWellClicked(ZTColorSource& sender) {
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("textUnderlineColor"));
    applyToTextLayers(sender, &ZVPathGroup::setTextUnderlineColor);
}

// Gives a picked colour to the text layers among the selection, through whichever setter the
// caller hands in. With two text layers and a rectangle selected, the setter runs twice and the
// rectangle is left alone. A click without a pick changes nothing.
void PMSelectorViewController::applyToTextLayers(ZTColorSource& sender,
                                                 void (ZVPathGroup::*setter)(const std::optional<cg::Color>&)) {
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l || !sender.isPickedColor())
        return;
    std::vector<std::shared_ptr<ZVPathGroup>> targets{l};
    // The proxy only stands for the selection, so it is replaced by the real layers, whose shape
    // types can be tested one by one.
    if (isProxy(l.get()))
        targets = pathGroupArray_->pathGroups();
    for (const auto& target : targets)
        if (target->shapeType() == PMShapeTypeText)
            ((*target).*setter)(sender.color());
}

// Follows a change of text: each selected text layer has its box grown by the canvas's own
// routine, and layers of other shapes are passed over.
void PMSelectorViewController::growTextBoxesToHoldText() {
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l)
        return;
    std::vector<std::shared_ptr<ZVPathGroup>> targets{l};
    if (isProxy(l.get()))
        targets = pathGroupArray_->pathGroups();
    std::shared_ptr<PMPathView> canvas = pathView();
    std::shared_ptr<ns::UndoManager> undo = canvas ? canvas->undoManager() : nullptr;
    // Read before any box changes, since growing one may give the undo step another name. The
    // comparison at the end puts this one back only when it was in fact replaced.
    const QString name = undo ? undo->undoActionName() : QString();
    for (const auto& target : targets)
        if (target->shapeType() == PMShapeTypeText)
            PMPathView::growBoxToHoldText(*target);
    // The step keeps the name of the edit that changed the text (or none yet, for the edit to
    // name it).
    if (undo && undo->undoActionName() != name)
        undo->setActionName(name);
}

// Both wells of the fill row are switched off first, on a mere click as well as on a pick, so that
// neither stays active beside the shadow's. Only a pick then reaches the layer.
void PMSelectorViewController::shadowColorWellClicked(ZTColorSource& sender) {
    PMSelectorTableCellView* fill = reuseCellWithIdentifier(QStringLiteral("fill"));
    if (fill->colorWell)
        fill->colorWell->setActivated(false);
    if (fill->gradientWell)
        fill->gradientWell->setActivated(false);
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("currentShadowColor"));
    if (std::shared_ptr<ZVPathGroup> l = layer(); l && sender.isPickedColor())
        l->setValueForKey(ns::Value(sender.color()), QStringLiteral("currentShadowColor"));
}

// Works on a single replicator layer only. All the conditions are tested before the undo name is
// set up, so a refused click leaves no trace.
void PMSelectorViewController::instanceColorWellClicked(ZTColorSource& sender) {
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l || !sender.isPickedColor() || isProxy(l.get()) || l->layerType() != ZVLayerKindReplicator)
        return;
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("replicatorLayer.instanceColor"));
    // The dotted path needs setValueForKeyPath: the colour belongs to the replicatorLayer object
    // inside the layer, not to the layer itself.
    l->setValueForKeyPath(ns::Value(sender.color()), QStringLiteral("replicatorLayer.instanceColor"));
}

// Makes the fill a gradient, then takes one of two ways. Several layers are handled through the
// inspector's own stop methods; a single layer goes through the canvas's gradient editor, where
// the call either recolours the chosen stop or loads that stop's colour into the panel.
void PMSelectorViewController::gradientWellClicked(ZTGradientColorWell& sender) {
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l)
        return;
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("gradient"));
    // This has to come before the stop methods are used: gradientEditorLayers leaves out layers
    // whose type is not 1, so with the old type still set they would find nothing to edit.
    if (l->valueForKeyPath(kFillColorType).toInteger() != 1)
        l->setValueForKey(ns::Value(1), kFillColorType);
    std::shared_ptr<PMPathView> canvas = pathView();
    if (isProxy(l.get())) {
        // Several layers: a colour picked for the chosen stop recolours it in each; a click
        // chooses that stop (the first when none is) and gives the panel its colour in the
        // first layer, as the editor's strip does.
        const std::int64_t index = selectedGradientStopIndex();
        // The two branches treat a negative index differently: recolourGradientStop ignores it,
        // while a click falls back to stop 0.
        if (sender.isPickedColor()) {
            recolourGradientStop(sender.color(), index);
        } else {
            updateInstanceGradientCell();
            selectGradientStop(index >= 0 ? int(index) : 0);
        }
        return;
    }
    if (!canvas)
        return;
    // Read before activateGradientCreator, because afterwards the flag could no longer tell
    // whether the gradient was already being edited when the well acted.
    const bool wasModifying = canvas->isModifyingGradientPoint();
    canvas->activateGradientCreator(true, *l);
    const std::int64_t index = canvas->selectedGradientLocationIndex();
    // The sender's colour is applied only if editing was under way and the action did not come
    // from the well's button. In the other cases the code goes on to show the stop's colour in the
    // panel.
    if (wasModifying && !sender.clickedFromButton()) {
        if (index != PMPathView::kNoIndex)
            recolourGradientStop(sender.color(), index);
        return;
    }
    // The start and end calls bracket the read of the gradient and must stay paired, as in
    // gradientStopsOf.
    l->startUseGradientInstanceVar();
    const std::vector<cg::Color> colors = l->gradientColors();
    l->endUseGradientInstanceVar();
    // The canvas's index is checked against this layer's colours: with three colours, 0 to 2 set
    // the panel and anything else leaves it alone.
    if (index != PMPathView::kNoIndex && index >= 0 && index < std::int64_t(colors.size()))
        ui::ColorPanel::shared().setColor(colors[std::size_t(index)]);
}

// ---- Fill type ----

void PMSelectorViewController::fillColorRadioClicked(QAbstractButton* sender) {
    ns::UndoActionNameScope name = stepNamedFor(*this, kFillColorType);
    // The clicked button is kept so that fillColorGradientClicked can uncheck it later. The other
    // button may still be null, hence the test below.
    fillColorRadioButton_ = sender;
    if (fillGradientRadioButton_)
        fillGradientRadioButton_->setChecked(false);
    if (std::shared_ptr<ZVPathGroup> l = layer())
        l->setValueForKey(ns::Value(0), kFillColorType);
}

// The mirror of fillColorRadioClicked: it keeps its own button, unchecks the plain-colour one if
// that is known, and writes 1.
void PMSelectorViewController::fillColorGradientClicked(QAbstractButton* sender) {
    ns::UndoActionNameScope name = stepNamedFor(*this, kFillColorType);
    fillGradientRadioButton_ = sender;
    if (fillColorRadioButton_)
        fillColorRadioButton_->setChecked(false);
    if (std::shared_ptr<ZVPathGroup> l = layer())
        l->setValueForKey(ns::Value(1), kFillColorType);
}

// Does not write the fill type itself. It releases the named-colour bindings, and a gradient row
// then goes on to the gradient well, whose action sets the type.
void PMSelectorViewController::fillColorTypeClicked(int selectedRow) {
    ns::UndoActionNameScope name = stepNamedFor(*this, kFillColorType);
    PMSelectorTableCellView* fill = reuseCellWithIdentifier(QStringLiteral("fill"));
    // A fill chosen anew is no longer the named colour it was bound to. Several selected
    // layers each drop their own binding.
    if (std::shared_ptr<ZVPathGroup> l = layer()) {
        const std::vector<std::shared_ptr<ZVPathGroup>> layers =
            isProxy(l.get()) ? selectedPathContainers() : std::vector<std::shared_ptr<ZVPathGroup>>{l};
        for (const auto& each : layers)
            if (auto bound = each->bindPropertyForKeypath(kFillColor).toObjectOf<ZVBindProperty>())
                bound->removeBindOwner(each, kFillColor);
    }
    // Any row but the first acts like a press on the gradient well's button. Row 0 needs nothing
    // more here than the dropped bindings.
    if (selectedRow != 0 && fill && fill->gradientWell)
        fill->gradientWell->buttonClicked(*fill->gradientWell);
}

// ---- Fonts ----

void PMSelectorViewController::fontNameChanged(QComboBox* familyPopup) {
    const QString family = familyPopup->currentText();
    if (auto* cell = qobject_cast<PMSelectorTableCellView*>(familyPopup->parentWidget()))
        if (auto* face = qobject_cast<QComboBox*>(cell->viewWithTag(2))) {
            // Taken before clear() empties the pop-up, so that a face both families have stays
            // chosen. Going from a family with Regular and Bold to one with only Regular, Bold is
            // not found and the index stays where addItems left it.
            const QString previous = face->currentText();
            face->clear();
            face->addItems(fontFacesForFamily(family));
            if (face->findText(previous) >= 0)
                face->setCurrentIndex(face->findText(previous));
        }
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("font"));
    // Only the family is handed on, with an empty face name. A face reaches the layer through
    // updateFontChangeFromCell.
    if (std::shared_ptr<ZVPathGroup> l = layer())
        l->setFontFamilyName(family, QString());
}

// The cell is found as the pop-up's direct parent, so a pop-up nested any deeper in the row would
// have no effect.
void PMSelectorViewController::fontTypeChanged(QComboBox* facePopup) {
    if (auto* cell = qobject_cast<PMSelectorTableCellView*>(facePopup->parentWidget()))
        updateFontChangeFromCell(cell);
}

// Tag 1 is the family pop-up and tag 2 the face pop-up, and the row's layout must keep these
// numbers. Both texts are sent together, and if either pop-up is missing the layer is not touched.
void PMSelectorViewController::updateFontChangeFromCell(PMSelectorTableCellView* cell) {
    auto* family = qobject_cast<QComboBox*>(cell->viewWithTag(1));
    auto* face = qobject_cast<QComboBox*>(cell->viewWithTag(2));
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("font"));
    if (std::shared_ptr<ZVPathGroup> l = layer(); l && family && face)
        l->setFontFamilyName(family->currentText(), face->currentText());
}

// ---- Emitter cells ----

void PMSelectorViewController::setEmitterCellsWithUndo(const std::shared_ptr<ZVPathGroup>& l, const ns::Value& cells,
                                                       const QString& selectedName) {
    std::shared_ptr<ca::EmitterLayer> emitter = l->emitterLayer();
    if (!emitter)
        return;
    // The old cells and the old selection are read before anything changes, since the undo step
    // has to bring back both.
    const ca::EmitterCells before = emitter->emitterCells();
    const QString selectedBefore = l->selectedEmitterCellName();
    ca::EmitterCells after;
    // Entries that do not hold an emitter cell are dropped, so the emitter receives only real
    // cells.
    for (const ns::Value& v : cells.toArray())
        if (auto cell = v.toObjectOf<ca::EmitterCell>())
            after.push_back(cell);
    // Adding and deleting cells are edits of the document: each one is an undo step.
    if (std::shared_ptr<ns::UndoManager> undo = l->undoManager()) {
        // Held weakly, so the undo stack does not keep the inspector alive. Once the inspector is
        // gone, the step does nothing.
        std::weak_ptr<PMSelectorViewController> weak =
            std::static_pointer_cast<PMSelectorViewController>(shared_from_this());
        ns::Array previous;
        for (const auto& c : before)
            previous.emplace_back(std::static_pointer_cast<ns::Object>(c));
        // Undoing runs this same method with the old list, which registers the opposite change in
        // turn, and that makes redo work. After adding b to a, undo sets the list to a alone with
        // the old selection and records a and b for redo.
        undo->registerUndo(l, [weak, previous, selectedBefore](ZVPathGroup& target) {
            auto self = weak.lock();
            std::shared_ptr<ZVPathGroup> layer =
                std::static_pointer_cast<ZVPathGroup>(target.shared_from_this());
            if (self)
                self->setEmitterCellsWithUndo(layer, ns::Value(previous), selectedBefore);
        });
    }
    // Both keys are announced around the swap, and the did calls close them in the reverse order
    // of the will calls. Observers of the selected name are told as well, because the cell behind
    // that name may come or go with the list.
    l->willChangeValueForKey(QStringLiteral("emitterCellNames"));
    l->willChangeValueForKey(QStringLiteral("selectedEmitterCellName"));
    emitter->setEmitterCells(after);
    l->didChangeValueForKey(QStringLiteral("selectedEmitterCellName"));
    l->didChangeValueForKey(QStringLiteral("emitterCellNames"));
    // The selection is set last, when the cell of that name is already in the emitter.
    l->setSelectedEmitterCellName(selectedName);
}

// A new cell is a copy of the selected one, put at the end of the list and selected. Several
// layers, or a layer that is no emitter, are left alone.
void PMSelectorViewController::addEmitterCell() {
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l || isProxy(l.get()) || l->layerType() != ZVLayerKindEmitter)
        return;
    std::shared_ptr<ca::EmitterLayer> emitter = l->emitterLayer();
    if (!emitter)
        return;
    const QString selectedName = l->selectedEmitterCellName();
    std::shared_ptr<ca::EmitterCell> selected;
    // Cells are matched by name and the loop runs to the end, so of two cells with the same name
    // the later one is taken.
    for (const auto& c : emitter->emitterCells())
        if (c && c->name() == selectedName)
            selected = c;
    ns::UndoActionNameScope name(l->undoManager(), QStringLiteral("Add Emitter Cell"));
    ns::Array cells;
    for (const auto& c : emitter->emitterCells())
        cells.emplace_back(std::static_pointer_cast<ns::Object>(c));
    if (!selected) {
        setEmitterCellsWithUndo(l, ns::Value(cells), selectedName);
        return;
    }
    // copy() may give back something other than an emitter cell; in that case the method leaves
    // before the list is changed.
    auto copy = std::dynamic_pointer_cast<ca::EmitterCell>(selected->copy());
    if (!copy)
        return;
    std::shared_ptr<PMPathView> canvas = pathView();
    // A layer named Sparks gives the base SparksCell, which the canvas turns into a numbered name.
    // Without a canvas the base is used as it is.
    const QString base = l->name() + QStringLiteral("Cell");
    copy->setName(canvas ? canvas->sharedNumberedVarName(base) : base);
    // The image name is carried over explicitly, so the new cell has the same image whatever
    // copy() brings along.
    copy->setValueForKey(selected->valueForKey(QStringLiteral("imageName")), QStringLiteral("imageName"));
    cells.emplace_back(std::static_pointer_cast<ns::Object>(copy));
    setEmitterCellsWithUndo(l, ns::Value(cells), copy->name());
}

void PMSelectorViewController::deleteEmitterCell() {
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l || isProxy(l.get()) || l->layerType() != ZVLayerKindEmitter)
        return;
    // The selection is a wrapper; its ownerCell is the object that sits in the emitter's list, and
    // that is the one to take out.
    std::shared_ptr<ZVEmitterCell> selected = l->selectedEmitterCell();
    std::shared_ptr<ca::EmitterCell> owner = selected ? selected->ownerCell() : nullptr;
    std::shared_ptr<ca::EmitterLayer> emitter = l->emitterLayer();
    if (!owner || !emitter)
        return;
    ns::UndoActionNameScope name(l->undoManager(), QStringLiteral("Delete Emitter Cell"));
    // The canvas gives up the numbered name of the cell that goes. addEmitterCell obtains such
    // names from the same canvas.
    if (std::shared_ptr<PMPathView> canvas = pathView())
        canvas->removeNumberedNameOfNamed(owner->name());
    ns::Array cells;
    // Cells are compared by identity, not by name, so another cell with an equal name stays.
    for (const auto& c : emitter->emitterCells())
        if (c != owner)
            cells.emplace_back(std::static_pointer_cast<ns::Object>(c));
    // The last cell left becomes the selected one: deleting b from a, b, c selects c. When none is
    // left the name is empty.
    const QString last = cells.empty() ? QString() : cells.back().toObjectOf<ca::EmitterCell>()->name();
    setEmitterCellsWithUndo(l, ns::Value(cells), last);
}

// ---- Other actions ----

void PMSelectorViewController::lockRatioClicked(QAbstractButton* sender) {
    // A missing sender counts as unlocked.
    const bool on = sender && sender->isChecked();
    ns::UndoActionNameScope name = stepNamedFor(*this, QStringLiteral("lockRatio"));
    if (std::shared_ptr<ZVPathGroup> l = layer())
        l->setValueForKey(ns::Value(on), QStringLiteral("lockRatioEnabled"));
    // The state is also stored as a user default, even when no layer is selected to receive it.
    ns::UserDefaults::standardUserDefaults()->setObject(ns::Value(on), kLockRatioKey);
}

// One button opens and closes the help. An open popover can be closed even without a button, but
// opening needs one to attach to.
void PMSelectorViewController::showAnimatePathHelp() {
    if (!animatePathPopover_)
        return;
    if (animatePathPopover_->isShown())
        animatePathPopover_->performClose();
    else if (animateHelpButton_)
        animatePathPopover_->showRelativeToRect(QRect(), animateHelpButton_, ui::Popover::Edge::MaxX);
}

// Works like showAnimatePathHelp, for the other popover and with another edge of its button.
void PMSelectorViewController::showPopoverHelp() {
    if (!popover_)
        return;
    if (popover_->isShown())
        popover_->performClose();
    else if (popoverHelpButton_)
        popover_->showRelativeToRect(QRect(), popoverHelpButton_, ui::Popover::Edge::MaxY);
}

// Tells the caller whether the sheet was started. It is refused without a canvas or a layer, or
// when this inspector's canvas is not the main one.
bool PMSelectorViewController::renameSublayers() {
    std::shared_ptr<PMPathView> canvas = pathView();
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!canvas || !l || PMGlobalHelper::sharedInstance().mainPathView() != std::static_pointer_cast<PMPathViewInterface>(canvas))
        return false;
    // The sheet's parent window is null when the inspector has no table view.
    ZVSheetOptionsWindowController::sharedController().beginWithSheetType(
        ZVSheetTypeRenameSublayers, canvas, {l}, tableView() ? tableView()->window() : nullptr);
    return true;
}

// Where the image goes depends on the layer: in an emitter to the selected cell, in a basic or
// view layer to its contents. Other kinds of layer, a multiple selection and a notification
// without an image URL change nothing.
void PMSelectorViewController::imageDropped(const ns::Notification& n) {
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!canvas || PMGlobalHelper::sharedInstance().mainPathView() != std::static_pointer_cast<PMPathViewInterface>(canvas))
        return;
    auto it = n.userInfo.find(QStringLiteral("imageURL"));
    if (it == n.userInfo.end())
        return;
    const QString name = imageNameFromFileURL(QUrl(it->second.toString()));
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l || isProxy(l.get()))
        return;
    ns::UndoActionNameScope step = stepNamedFor(*this, QStringLiteral("image"));
    if (l->layerType() == ZVLayerKindEmitter) {
        std::shared_ptr<ZVEmitterCell> selected = l->selectedEmitterCell();
        if (std::shared_ptr<ca::EmitterCell> cell = selected ? selected->ownerCell() : nullptr) {
            // The old name is read before the write and registered here by hand, with the cell as
            // the target, because this change goes to the cell and not through the layer's
            // setters.
            const ns::Value before = cell->valueForKey(QStringLiteral("imageName"));
            if (std::shared_ptr<ns::UndoManager> undo = l->undoManager())
                undo->registerUndo(cell, [before](ca::EmitterCell& c) { c.setValueForKey(before, QStringLiteral("imageName")); });
            cell->setValueForKey(ns::Value(name), QStringLiteral("imageName"));
        }
    } else if (l->layerType() == ZVLayerKindBasic || l->layerType() == ZVLayerKindView) {
        l->setValueForKey(ns::Value(name), QStringLiteral("contentsImageName"));
    }
}

// Remembers the row of the well that became active. A well outside a selector cell, or in one with
// an empty identifier, leaves the earlier row in place.
void PMSelectorViewController::colorWellActivated(const ns::Notification& n) {
    ZTGradientColorWell* well = ZTGradientColorWell::wellFromNotification(n);
    if (!well)
        return;
    if (auto* cell = qobject_cast<PMSelectorTableCellView*>(well->parentWidget()); cell && !cell->identifier().isEmpty())
        prevColorWellIdentifier_ = cell->identifier();
}

// ---- Gradient stops ----

namespace {

// A snapshot of one layer's gradient, in which colors[i] belongs at locations[i]. It is a copy and
// does not follow later edits, so the methods below take a fresh one for each layer they change.
struct GradientStops {
    std::vector<cg::Color> colors;
    std::vector<double> locations;
    // 1 means radial; updateGradientStopsView enables the radius fields by it.
    std::int32_t type = 0;
};

// Reads all three parts inside a single start and end pair and returns copies, so callers need not
// deal with the pairing.
GradientStops gradientStopsOf(ZVPathGroup& layer) {
    layer.startUseGradientInstanceVar();
    GradientStops out{layer.gradientColors(), layer.gradientRelativeLocations(), layer.gradientType()};
    layer.endUseGradientInstanceVar();
    return out;
}

// Runs an edit on each layer as one undo step with that name (when it changed anything);
// several layers change together, without implicit animations, as the proxy writes them.
template <class Edit>
void namedGradientEdit(const std::shared_ptr<PMPathView>& canvas, const std::vector<std::shared_ptr<ZVPathGroup>>& layers,
                       const QString& name, Edit&& edit) {
    if (layers.empty())
        return;
    std::shared_ptr<ns::UndoManager> undo = canvas ? canvas->undoManager() : layers.front()->undoManager();
    // Comparing this count afterwards shows whether any edit registered undo. If none did, as when
    // a stop is given the colour it already has, the name of the step before is not overwritten.
    const std::uint64_t before = undo ? undo->registrationCount() : 0;
    const bool several = layers.size() > 1;
    if (several) {
        // Disabling actions applies to the current transaction, so it has to follow begin(), and
        // the commit below must match it.
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
    }
    {
        // The block ends the group before the commit and before the step is named. A lone layer
        // gets a null manager here, as its edit needs no group to hold several layers together.
        ns::UndoGroupScope group(several ? undo : nullptr);
        for (const std::shared_ptr<ZVPathGroup>& layer : layers)
            edit(*layer);
    }
    if (several)
        ca::Transaction::commit();
    if (undo && undo->registrationCount() != before)
        undo->setActionName(name);
}

} // namespace

// Every gradient stop action starts here: an empty result means there is nothing to edit. Of three
// selected layers with two gradients, those two are returned. The first one is the layer whose
// stops and selection the inspector shows.
std::vector<std::shared_ptr<ZVPathGroup>> PMSelectorViewController::gradientEditorLayers() const {
    std::shared_ptr<ZVPathGroup> l = layer();
    if (!l)
        return {};
    if (!isProxy(l.get()))
        return l->fillColorType() == 1 ? std::vector<std::shared_ptr<ZVPathGroup>>{l}
                                       : std::vector<std::shared_ptr<ZVPathGroup>>{};
    return selectedPathContainersWhere([](const ZVPathGroup& each) { return each.fillColorType() == 1; });
}

// The canvas has the say while it is editing the first layer's gradient; otherwise the index that
// layer remembers is used.
std::int64_t PMSelectorViewController::selectedGradientStopIndex() const {
    const std::vector<std::shared_ptr<ZVPathGroup>> layers = gradientEditorLayers();
    if (layers.empty())
        return PMPathView::kNoIndex;
    const std::shared_ptr<ZVPathGroup>& first = layers.front();
    // The layer is compared too, because the canvas may be editing another layer's gradient, and
    // that index would mean nothing for this one.
    if (std::shared_ptr<PMPathView> canvas = pathView(); canvas && canvas->isModifyingGradientPoint() &&
                                                          canvas->currentPathContainerToModifyGradient() == first)
        return canvas->selectedGradientLocationIndex();
    return first->currentSelectedGradientLocationIndex();
}

// Brings the strip, its buttons and the radius fields into line with the layers. Selecting,
// recolouring and the end of a drag finish with it. With no gradient to edit, the strip is emptied
// and disabled.
void PMSelectorViewController::updateGradientStopsView() {
    // Several selected layers show the first one's stops; an edit reaches each of them. The
    // fill row's gradient well shows that layer's gradient too.
    const std::vector<std::shared_ptr<ZVPathGroup>> layers = gradientEditorLayers();
    if (std::shared_ptr<ZVPathGroup> l = layer(); l && isProxy(l.get()))
        showGradientInWell(layers.empty() ? nullptr : layers.front());
    if (!gradientStopsView_)
        return;
    QWidget* row = gradientStopsView_->parentWidget();
    const bool editable = !layers.empty();
    std::vector<ZTGradientStopsView::Stop> stops;
    bool radial = false;
    if (editable) {
        const GradientStops first = gradientStopsOf(*layers.front());
        // Stops at the shorter of the two lists, so a colour without a location, or the reverse,
        // is not shown.
        for (std::size_t i = 0; i < first.colors.size() && i < first.locations.size(); ++i)
            stops.push_back({first.locations[i], first.colors[i]});
        // One radial gradient among the layers is enough to enable the radius fields.
        for (const auto& each : layers)
            radial = radial || each->gradientType() == 1;
    }
    const std::int64_t selected = editable ? selectedGradientStopIndex() : PMPathView::kNoIndex;
    // An index outside the stops becomes no choice at all: with three stops, 2 is shown as chosen
    // and 3 is not.
    const int shown = selected >= 0 && selected < std::int64_t(stops.size()) ? int(selected) : ZTGradientStopsView::kNoStop;
    // The count is taken before std::move hands the vector over, as its size cannot be relied on
    // afterwards.
    const int n = int(stops.size());
    gradientStopsView_->setStops(std::move(stops), shown);
    gradientStopsView_->setEnabled(editable);
    if (!row)
        return;
    // A new stop goes between two others, so there must be at least two.
    if (auto* add = row->findChild<QAbstractButton*>(QStringLiteral("addGradientStop")))
        add->setEnabled(editable && n >= 2);
    // Follows the rule of removeGradientStop: with three stops the second and third can go, the
    // first cannot, and with two stops none can.
    if (auto* remove = row->findChild<QAbstractButton*>(QStringLiteral("removeGradientStop")))
        remove->setEnabled(editable && shown > 0 && n > 2);
    // The radii belong to a radial gradient only.
    for (const char* key : {"initialRadialGradientRelativeRadius", "endRadialGradientRelativeRadius"})
        if (auto* field = row->findChild<PMStepTextField*>(QString::fromLatin1(key)))
            field->setEnabled(editable && radial);
}

// Makes one stop the chosen one on the canvas, in each layer and in the gradient well, then
// refreshes the strip. The index is checked against the first layer, and one outside its stops
// changes nothing.
void PMSelectorViewController::selectGradientStop(int index) {
    const std::vector<std::shared_ptr<ZVPathGroup>> layers = gradientEditorLayers();
    if (layers.empty() || index < 0)
        return;
    const std::vector<cg::Color> colors = gradientStopsOf(*layers.front()).colors;
    if (index >= int(colors.size()))
        return;
    // The canvas shows the same stop chosen among the first layer's handles, and Delete there
    // removes it (from each selected gradient).
    if (std::shared_ptr<PMPathView> canvas = pathView()) {
        // The gradient editor is opened for the first layer before the index is set, since the
        // index refers to the gradient being edited there.
        canvas->activateGradientCreator(true, layers.front());
        canvas->setSelectedGradientLocationIndex(index);
        canvas->setNeedsDisplay(true);
    }
    // A layer with too few stops keeps its own choice: picking index 3 leaves a layer with three
    // stops alone.
    for (const auto& each : layers)
        if (index < std::int64_t(gradientStopsOf(*each).colors.size()))
            each->setCurrentSelectedGradientLocationIndex(index);
    // The gradient well takes the colour panel with the stop's colour: what is picked there
    // recolours this stop.
    if (gradientWell_) {
        colorWellFillClicked();
        gradientWell_->setActivated(true);
        gradientWell_->_setHiddenColorWellColor(colors[std::size_t(index)]);
    }
    updateGradientStopsView();
}

// Recolours the stop in each layer that has one at this index. A colour equal to the present one
// is not written, so picking it again makes no undo step.
void PMSelectorViewController::recolourGradientStop(const cg::Color& color, std::int64_t index) {
    const std::vector<std::shared_ptr<ZVPathGroup>> layers = gradientEditorLayers();
    if (index < 0)
        return;
    namedGradientEdit(pathView(), layers, QStringLiteral("Gradient Stop Colour"), [&](ZVPathGroup& each) {
        const GradientStops stops = gradientStopsOf(each);
        if (index < std::int64_t(stops.colors.size()) && !(stops.colors[std::size_t(index)] == color))
            each.setGradientColor(color, index);
    });
    updateGradientStopsView();
}

void PMSelectorViewController::addGradientStop(double location) {
    const std::vector<std::shared_ptr<ZVPathGroup>> layers = gradientEditorLayers();
    // Only places strictly between 0 and 1 are accepted. Written as a negated range, the test also
    // turns away a NaN.
    if (layers.empty() || !(location > 0 && location < 1))
        return;
    // Each layer's new stop goes between its own stops about the location.
    auto indexIn = [location](const std::vector<double>& locations) {
        std::int64_t index = 0;
        // Counts the stops at or before the location, which relies on ascending order. For stops
        // at 0, 0.5 and 1, a location of 0.3 gives index 1, and 0.5 gives 2, so an equal location
        // lands after the existing stop.
        while (index < std::int64_t(locations.size()) && locations[std::size_t(index)] <= location)
            ++index;
        return index;
    };
    // The first layer decides whether anything happens at all. If its stops run from 0.2 to 0.8, a
    // location of 0.1 gives index 0 with no stop before it, and no layer is changed.
    const std::int64_t shown = indexIn(gradientStopsOf(*layers.front()).locations);
    if (shown == 0 || shown >= std::int64_t(gradientStopsOf(*layers.front()).locations.size()))
        return;
    // The new stop takes the colour the gradient already shows there.
    namedGradientEdit(pathView(), layers, QStringLiteral("Add Gradient Stop"), [&](ZVPathGroup& each) {
        const std::vector<double> locations = gradientStopsOf(each).locations;
        const std::int64_t index = indexIn(locations);
        // The other layers are tested in the same way one by one, and one without a stop on both
        // sides is skipped.
        if (index > 0 && index < std::int64_t(locations.size()))
            each.insertGradientLocationAtIndex(index, location, std::nullopt);
    });
    // The index was worked out before the insertion and is now that of the new stop in the first
    // layer.
    selectGradientStop(int(shown));
}

// Finds a place halfway between the chosen stop and a neighbour in the first layer and leaves the
// insertion to addGradientStop.
void PMSelectorViewController::addGradientStopBesideSelected() {
    const std::vector<std::shared_ptr<ZVPathGroup>> layers = gradientEditorLayers();
    if (layers.empty())
        return;
    const std::vector<double> locations = gradientStopsOf(*layers.front()).locations;
    if (locations.size() < 2)
        return;
    const std::int64_t n = std::int64_t(locations.size());
    std::int64_t from = selectedGradientStopIndex();
    // Without a usable choice, the new stop goes after the first one.
    if (from < 0 || from >= n)
        from = 0;
    // The neighbour is the next stop or, for the last one, the stop before. With 0, 0.5 and 1 and
    // the last chosen, from is 2 and to is 1, which puts the new stop at 0.75.
    const std::int64_t to = from + 1 < n ? from + 1 : from - 1;
    const double mid = (locations[std::size_t(from)] + locations[std::size_t(to)]) / 2;
    if (mid > 0 && mid < 1)
        addGradientStop(mid);
}

// Returns true if at least one layer lost the stop.
bool PMSelectorViewController::removeGradientStop(int index) {
    const std::vector<std::shared_ptr<ZVPathGroup>> layers = gradientEditorLayers();
    if (layers.empty())
        return false;
    // A gradient keeps its first stop and at least two.
    auto removable = [index](ZVPathGroup& each) {
        const std::size_t n = gradientStopsOf(each).colors.size();
        return index > 0 && std::size_t(index) < n && n > 2;
    };
    // The first layer, whose stops are on show, must allow the removal. Other layers that cannot
    // spare the stop are passed over in the edit below.
    if (!removable(*layers.front()))
        return false;
    bool removed = false;
    namedGradientEdit(pathView(), layers, QStringLiteral("Remove Gradient Stop"), [&](ZVPathGroup& each) {
        if (removable(each) && each.removeGradientLocationAtIndex(index))
            removed = true;
    });
    // The stop before the removed one is chosen next. It exists, since removable demands an index
    // above 0.
    if (removed)
        selectGradientStop(index - 1);
    return removed;
}

void PMSelectorViewController::beginGradientStopDrag() {
    std::shared_ptr<PMPathView> canvas = pathView();
    std::shared_ptr<ZVPathGroup> l = layer();
    std::shared_ptr<ns::UndoManager> undo = canvas ? canvas->undoManager() : l ? l->undoManager() : nullptr;
    // A drag already in progress is not begun again: a second group would be opened, while
    // endGradientStopDrag closes just one.
    if (!undo || !gradientStopDragUndo_.expired())
        return;
    // Every position the stop passes through belongs to one step.
    undo->beginUndoGrouping();
    // The manager itself is remembered, weakly, so the end of the drag closes the group on the
    // same one even if another layer or canvas is current by then.
    gradientStopDragUndo_ = undo;
    // Taken after the group is opened, so only the moves made in between count as a change.
    gradientStopDragRegistrations_ = undo->registrationCount();
}

// Called for each position of a drag. The first stop does not move. The limits depend on how many
// layers are being edited.
void PMSelectorViewController::moveGradientStop(int index, double location) {
    const std::vector<std::shared_ptr<ZVPathGroup>> layers = gradientEditorLayers();
    if (layers.empty() || index <= 0)
        return;
    if (layers.size() == 1) {
        // A single layer's stop is held only to the range 0 to 1 here; its neighbours are not
        // considered.
        layers.front()->setGradientLocation(std::clamp(location, 0.0, 1.0), index);
        return;
    }
    // Each layer's stop moves between its own neighbours; a layer's end stops stay.
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    for (const auto& each : layers) {
        const std::vector<double> locations = gradientStopsOf(*each).locations;
        // Skips a layer in which this is the last stop or does not exist: with three locations,
        // index 2 gives 3 >= 3.
        if (index + 1 >= int(locations.size()))
            continue;
        // Between neighbours at 0.2 and 0.6, a drag to 0.9 stops at 0.6. std::clamp needs its
        // lower limit not to exceed the upper one, so the locations must be in ascending order.
        each->setGradientLocation(
            std::clamp(location, locations[std::size_t(index - 1)], locations[std::size_t(index + 1)]), index);
    }
    ca::Transaction::commit();
}

void PMSelectorViewController::endGradientStopDrag() {
    std::shared_ptr<ns::UndoManager> undo = gradientStopDragUndo_.lock();
    // Cleared before the manager is tested, so a new drag can begin even if the old manager is
    // gone.
    gradientStopDragUndo_.reset();
    if (!undo)
        return;
    // The name is given while the group is still open, and only if the stop has really moved.
    if (undo->registrationCount() != gradientStopDragRegistrations_)
        undo->setActionName(QStringLiteral("Move Gradient Stop"));
    undo->endUndoGrouping();
    updateGradientStopsView();
}
