/*
 * Shows the keyframe attribute selected on the canvas as rows of an inspector table and writes
 * edits back to it. Key-path observations on pathView lead to observed(), which either rebuilds
 * the row list or refreshes a single well; rowsForAttribute() decides the rows,
 * makeCellFromPrototype() builds a cell for an identifier and tableViewViewForRow() fills it for
 * the current attribute. Fields bound by key path follow the attribute directly, while colour
 * wells, the layer popup and the buttons call action methods that look up the selected attribute
 * at the time of the call. Having no selected keytime is a state of its own, kept in
 * showsNoKeytime_, in which the keytime's fields are blank and disabled. Create the controller
 * with make(), because observing needs an object that a shared_ptr already owns.
 */
#include "inspector/ZVKeySelectorViewController.h"

#include "animation/ZVAnimationListController.h"
#include "animation/ZVGroupKeyframeAttribute.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyframeServices.h"
#include "animation/ZVKeyframeTypes.h"
#include "animation/ZVLayerPlayback.h"
#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindProperty.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/ui/PMTextField.h"
#include "inspector/InspectorBindings.h"
#include "inspector/PMSelectorCellBuilder.h"
#include "inspector/ZVTimingFunctionPopoverController.h"
#include "inspector/ZVTimingFunctionView.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVShadowHolder.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/cg/Gradient.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ui/Popover.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

NS_DEFINE_CLASS(ZVKeySelectorViewController, PMAbstractSelectorViewController) {
    using C = ZVKeySelectorViewController;
    cls.abstract();
    // Registered as manual because setPathView() announces the change itself; the getter hands the
    // view out as a plain ns::Object so that key paths beginning with "pathView" can be followed.
    cls.boxed("pathView", ns::ValueKind::Object,
              [](const C& c) { return ns::Value(std::static_pointer_cast<ns::Object>(c.pathView())); })
        .manual();
}

namespace {

// observed() uses this as a substring test, so it matches the attribute itself and the paths below
// it. The dotted form is the prefix of the key paths that the cells bind to.
const QString kAttribute = QStringLiteral("pathView.selectedKeyframeAttribute");
const QString kAttributeDot = QStringLiteral("pathView.selectedKeyframeAttribute.");

bool isPositionKeypath(const QString& keypath) {
    // The match is case-sensitive, so "emitterPosition" and "Parent Position" are not covered by
    // "position" and need tests of their own. A keypath that merely contains one of these words
    // counts as a position too.
    return keypath.contains(QStringLiteral("position")) || keypath.contains(QStringLiteral("emitterPosition")) ||
           keypath.contains(QStringLiteral("Parent Position"));
}

// A value copied for another keytime: a colour or path by value, a model object by its copy.
ns::Value copiedKeyframeValue(const ns::Value& v) {
    // Objects are tried first, then paths; whatever is neither is returned as it stands. The new
    // BezierPath gives the target keytime its own path, so a later change to one does not show up
    // in the other.
    if (auto object = v.toObject())
        return ns::Value(object->copy());
    if (auto path = v.toPath())
        return ns::Value(std::make_shared<cg::BezierPath>(*path));
    return v;
}

} // namespace

// Only the rows are set here. The observers capture a weak pointer to this controller, and none
// can be had until a shared_ptr owns the object, so make() starts them after construction.
ZVKeySelectorViewController::ZVKeySelectorViewController() { setIdentifiers(initialRows()); }

ZVKeySelectorViewController::~ZVKeySelectorViewController() {
    observations_.clear();
    // With a parent, the popover is deleted by Qt along with that parent, and deleting it here as
    // well would be wrong. Only one made while there was no table to serve as parent has to be
    // deleted by hand.
    if (timingFunctionPopover_ && !timingFunctionPopover_->parent())
        delete timingFunctionPopover_.data();
}

std::shared_ptr<ZVKeySelectorViewController> ZVKeySelectorViewController::make() {
    auto c = std::make_shared<ZVKeySelectorViewController>();
    c->startObserving();
    return c;
}

// The two headers appear only in this starting list. rowsForAttribute() produces neither, so they
// are gone after the first rebuildRows().
QStringList ZVKeySelectorViewController::initialRows() {
    return {QStringLiteral("selectionName"), QStringLiteral("positionHeader"), QStringLiteral("pathHeader")};
}

QStringList ZVKeySelectorViewController::allHeaderIdentifiers() const {
    return {QStringLiteral("positionHeader"), QStringLiteral("pathHeader")};
}

void ZVKeySelectorViewController::setPathView(const std::shared_ptr<PMPathView>& view) {
    // Held until the end of the method so that the base class stores the new view while the
    // announcement is open. Observers of the "pathView..." key paths depend on it to notice that
    // the whole chain below has been replaced.
    auto announce = announceChange(QStringLiteral("pathView"));
    PMAbstractSelectorViewController::setPathView(view);
}

std::shared_ptr<ZVKeyFrameAttribute> ZVKeySelectorViewController::selectedKeyframeAttribute() const {
    // The selected attribute is known to KMPathView, not to its base type. Another kind of canvas,
    // or none, gives null, which callers treat as "no selection".
    auto canvas = std::dynamic_pointer_cast<KMPathView>(pathView());
    return canvas ? canvas->selectedKeyframeAttribute() : nullptr;
}

// ================= Observation =================

void ZVKeySelectorViewController::startObserving() {
    // The handlers hold the controller weakly, so an observation does not keep it alive, and a
    // notification that arrives after it has gone does nothing.
    std::weak_ptr<ZVKeySelectorViewController> weak = selfKey();
    // A path added here also needs a look at observed(): if it contains the attribute's path and
    // is not caught by one of the early returns there, each change of it rebuilds every row.
    const char* paths[] = {
        "pathView.selectedKeyframeAttribute",
        "pathView.selectedKeyframeAttribute.fromValue",
        "pathView.selectedKeyframeAttribute.toValue",
        "pathView.selectedKeyframeAttribute.positionType",
        "pathView.selectedKeyframeAttribute.animationType",
        "pathView.selectedKeyframeAttribute.timingFunction",
        "pathView.selectedKeyframeAttribute.positionPathOwnerName",
        "pathView.selectedKeyframeAttribute.selectedKeytimeGradient.colors",
        "pathView.selectedKeyframeAttribute.selectedKeytimeGradient.locations",
        "pathView.selectedKeyframeAttribute.selectedKeytimeGradient.startPoint",
        "pathView.selectedKeyframeAttribute.selectedKeytimeGradient.endPoint",
        "pathView.selectedPathContainer.currentSelectedGradientLocationIndex",
        "pathView.selectedPathContainer",
        "pathView.selectedKeyframeAttribute.selectedKeytimeIndex",
    };
    for (const char* path : paths)
        observations_.push_back(observe(QString::fromLatin1(path), 0,
                                        [weak](const QString& keyPath, ns::Object*, const ns::Change&) {
                                            if (auto self = weak.lock())
                                                self->observed(keyPath);
                                        }));
    // A layer's summary row is titled with the layer's name, which the attribute does not
    // announce: a rename anywhere (outline, property inspector, undo) retitles the row.
    nameChangedToken_ = ns::NotificationCenter::defaultCenter().addObserver(
        PMPathNotification::NameChanged, ns::Value(), [weak](const ns::Notification&) {
            if (auto self = weak.lock())
                if (PMSelectorTableCellView* cell = self->cellForIdentifier(QStringLiteral("selectionName")))
                    if (cell->titleLabel)
                        cell->titleLabel->setText(self->selectionTitle());
        });
}

// Sorts changes from cheap to costly. Owner name changes are ignored, gradient details repaint one
// well, and a keytime change is put off to the end of the event; these return early. What still
// contains the attribute's path, such as animationType or timingFunction, can change which rows
// exist and so rebuilds them.
void ZVKeySelectorViewController::observed(const QString& keyPath) {
    if (keyPath == QLatin1String("pathView.selectedKeyframeAttribute.positionPathOwnerName"))
        return;
    if (keyPath.contains(QStringLiteral("selectedKeytimeGradient."))) {
        refreshCurrentGradientWell();
        return;
    }
    if (keyPath == QLatin1String("pathView.selectedKeyframeAttribute.selectedKeytimeIndex")) {
        // Once the change is announced everywhere (the fields' own bindings show the old
        // keytime's values as it goes): only a change between no keytime and a keytime
        // changes what the rows show; otherwise the fields follow the keytime's values.
        showKeytimeFieldsAtEndOfEvent();
        return;
    }
    // Done before the wells below are refreshed, since building the rows can replace
    // gradientCell_, which those refreshes write to. The gradient stop index lies under
    // selectedPathContainer, does not match here and therefore updates a colour without a rebuild.
    if (keyPath.contains(kAttribute))
        rebuildRows();
    if (keyPath == QLatin1String("pathView.selectedKeyframeAttribute.fromValue"))
        refreshFromGradientWell();
    else if (keyPath == QLatin1String("pathView.selectedKeyframeAttribute.toValue"))
        refreshToGradientWell();
    else if (keyPath == QLatin1String("pathView.selectedPathContainer.currentSelectedGradientLocationIndex"))
        showSelectedGradientStopColor();
}

// ================= Rows =================

QStringList ZVKeySelectorViewController::rowsForAttribute(const ZVKeyFrameAttribute* a) {
    // Builds the list from the attribute alone, in display order: title, timing of the whole
    // animation, keyframe controls, then the value editor. For example, a number attribute with
    // animationType 0 that is no view animation and sits on a layer not of type 6 gives
    // selectionName, main, keyframeMain, enableCell, keyframeTime, frameFloat. A null attribute
    // leaves just the title.
    QStringList rows{QStringLiteral("selectionName")};
    if (!a)
        return rows;
    const std::int32_t t = a->keyframeValueType();
    const std::int32_t m = a->animationType();
    const bool v = a->isUIViewAnimation();
    const bool isMain = dynamic_cast<const ZVMainKeyframeAttribute*>(a) != nullptr;
    const bool isMulti = dynamic_cast<const ZVMultiKeyframeAttribute*>(a) != nullptr;
    // Within a view animation only the group attribute gets a row for start and duration; its
    // other attributes go straight on to the keyframe rows.
    if (v) {
        if (dynamic_cast<const ZVGroupKeyframeAttribute*>(a))
            rows << QStringLiteral("viewAnimMain");
    } else if (isMain) {
        rows << QStringLiteral("mainAll");
    } else if (t == ZVKeyframeValueTypeGroup) {
        rows << QStringLiteral("groupMain");
    } else {
        rows << QStringLiteral("main");
        auto timeline = a->ownerTimeline();
        // The layer is reached through the attribute's timeline, and either link can be null; the
        // effect row is then left out.
        auto layer = timeline ? timeline->ownerPathGroup() : nullptr;
        if (layer && layer->layerType() == 6 && !a->isParentAnimForEffectLayer())
            rows << QStringLiteral("effectCell");
    }
    // A multiple selection and the main attribute have no single keytime value to edit, so their
    // list ends with the timing rows.
    if (isMulti || isMain)
        return rows;
    // Keytimes have a timing row of their own only when the attribute is of type 1 and its timing
    // function defers to the keyframes. That is why both animationType and timingFunction are
    // observed and cause a rebuild.
    const bool perKeytimeTiming = m == 1 && a->timingFunction() == ZVTimingFunctionKeyframe;
    if (t == ZVKeyframeValueTypePoint && isPositionKeypath(a->keypath())) {
        rows << QStringLiteral("positionType");
        // A position with positionType 0 is given by values at keytimes and gets the keyframe
        // rows. With any other type it follows a path, so these are skipped and the switch below
        // adds pathType and positionPath instead.
        if (a->positionType() == 0) {
            rows << QStringLiteral("keyframeMain");
            if (m == 0)
                rows << QStringLiteral("enableCell");
            rows << QStringLiteral("keyframeTime");
            if (perKeytimeTiming)
                rows << QStringLiteral("timing");
        }
    } else {
        // A group has no values of its own, so it gets no keyframe rows, though it can still get
        // the timing row below.
        if (t != ZVKeyframeValueTypeGroup) {
            rows << QStringLiteral("keyframeMain");
            if (m == 0 && !v)
                rows << QStringLiteral("enableCell");
            rows << QStringLiteral("keyframeTime");
        }
        if (perKeytimeTiming)
            rows << QStringLiteral("timing");
    }
    switch (t) {
    case ZVKeyframeValueTypePoint:
        // Tested ahead of positionType, so an anchor point gets its own X and Y row whatever its
        // positionType says.
        if (a->keypath() == QLatin1String("anchorPoint"))
            rows << QStringLiteral("anchorPoint");
        else if (a->positionType() != 0)
            rows << QStringLiteral("pathType") << QStringLiteral("positionPath");
        else
            rows << QStringLiteral("framePosition");
        break;
    case ZVKeyframeValueTypeColor: rows << QStringLiteral("frameColor"); break;
    case ZVKeyframeValueTypeGradient: rows << QStringLiteral("frameGradient"); break;
    case ZVKeyframeValueTypeNumber:
    case ZVKeyframeValueTypeFraction:
    case ZVKeyframeValueTypeInteger: rows << QStringLiteral("frameFloat"); break;
    case ZVKeyframeValueTypeBool: rows << QStringLiteral("frameBool"); break;
    case ZVKeyframeValueTypePath: rows << QStringLiteral("keypathPath"); break;
    case ZVKeyframeValueTypeTransform: rows << QStringLiteral("frameTransform"); break;
    case ZVKeyframeValueTypeShadow: rows << QStringLiteral("frameShadow"); break;
    case ZVKeyframeValueTypeLineDash: rows << QStringLiteral("patternCell"); break;
    case ZVKeyframeValueTypeRect: rows << QStringLiteral("frame"); break;
    // Groups and value types without an editor end here with no value row.
    default: break;
    }
    return rows;
}

void ZVKeySelectorViewController::rebuildRows() {
    // Takes the steps in a fixed order: the attribute restores its keytime value, the identifiers
    // are replaced, and only then is the table reloaded, because tableViewViewForRow() reads both
    // while it fills the cells.
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    // An attribute chosen again after its selection was cleared has no selected value: its
    // rows show the keytime it last had selected rather than empty fields and a black well.
    if (a)
        a->showLastSelectedKeytimeValue();
    setIdentifiers(rowsForAttribute(a.get()));
    reload();
}

void ZVKeySelectorViewController::reload() {
    if (tableView())
        tableView()->reloadData();
    // The first call settles the cells that exist now. The second, at the end of the event, is
    // needed because bindings may still put an old keytime's values into the fields while the
    // current change is being announced.
    showKeytimeFields();
    showKeytimeFieldsAtEndOfEvent();
}

void ZVKeySelectorViewController::showKeytimeFieldsAtEndOfEvent() {
    std::weak_ptr<ZVKeySelectorViewController> weak = selfKey();
    // The controller can be gone by the time the event ends, hence the weak pointer and the early
    // return.
    PMGlobalHelper::sharedInstance().runLoop().performAtEndOfEvent([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // showsNoKeytime_ still describes what the rows show, while noKeytimeSelected() asks the
        // model. If the rows are blank and a keytime is now selected, they are rebuilt. That
        // rebuild schedules this step again, but showKeytimeFields() has cleared the flag by then,
        // so the second run takes the other branch and the cycle ends.
        if (self->showsNoKeytime_ && !self->noKeytimeSelected())
            self->rebuildRows();
        else
            self->showKeytimeFields();
    });
}

bool ZVKeySelectorViewController::noKeytimeSelected() const {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    // Without an attribute there are no keytime fields to blank, so this answers false rather than
    // true.
    if (!a)
        return false;
    const std::int64_t i = a->selectedKeytimeIndex();
    // Two forms of "none" are possible. ns::NotFound is compared separately because a test for
    // negative numbers alone would miss it if, like Foundation's NSNotFound, it is a large
    // positive value.
    return i < 0 || i == ns::NotFound;
}

void ZVKeySelectorViewController::showKeytimeFields() {
    // Without a selected keytime there is no keytime value to show or edit: the keytime's
    // fields are empty and the colour well shows no colour, until a keytime is selected.
    const bool wasEmpty = showsNoKeytime_;
    // The old state is kept first because the work depends on the transition. From keytime to
    // keytime nothing is done; on entering the empty state fields are cleared; on leaving it they
    // are enabled and bound again. Staying empty clears once more, since a binding or a new cell
    // may have filled a field meanwhile.
    showsNoKeytime_ = noKeytimeSelected();
    if (!showsNoKeytime_ && !wasEmpty)
        return;
    for (PMSelectorTableCellView* cell : cells()) {
        if (!cell)
            continue;
        for (PMTextField* field : cell->findChildren<PMTextField*>()) {
            // The object name tells which fields belong to the keytime. Fields without this prefix
            // keep their text and stay enabled, so a new keytime field must have a name that
            // starts this way to be blanked.
            if (!field->objectName().startsWith(QLatin1String("selectedKeytime")))
                continue;
            field->setEnabled(!showsNoKeytime_);
            if (showsNoKeytime_) {
                // Only the displayed text is emptied. The binding stays on the field, and the
                // branch below relies on its stored object, key path and options to restore the
                // value.
                field->setText(QString());
            } else if (const auto info = field->infoForBinding(PMTextField::kValueBinding)) {
                // Bound again, the field reads the keytime's value afresh.
                field->bindValue(info->observedObject.lock(), info->keyPath, info->options);
            }
        }
    }
    // Leaving the empty state only enables the well here. Its colour is set by
    // tableViewViewForRow() during the rebuild that goes with that transition.
    if (currentColorWell_) {
        currentColorWell_->setEnabled(!showsNoKeytime_);
        if (showsNoKeytime_)
            currentColorWell_->clearColor();
    }
}

PMSelectorTableCellView* ZVKeySelectorViewController::cellForIdentifier(const QString& identifier) const {
    // The list can hold null entries, and a row that is not in the current list gives null, so
    // callers have to check the result.
    for (PMSelectorTableCellView* cell : cells())
        if (cell && cell->identifier() == identifier)
            return cell;
    return nullptr;
}

QWidget* ZVKeySelectorViewController::tableViewViewForRow(int row) {
    if (row < 0 || row >= identifiers().size())
        return nullptr;
    const QString identifier = identifiers()[row];
    // A cell can have served another attribute before. Whatever depends on the attribute and is
    // not bound by key path therefore has to be set afresh below, including the empty and hidden
    // cases.
    PMSelectorTableCellView* cell = reuseCellWithIdentifier(identifier);
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    if (identifier == QLatin1String("groupMain")) {
        for (QObject* child : cell->children())
            if (auto* w = qobject_cast<QWidget*>(child))
                w->setEnabled(true);
    } else if (identifier == QLatin1String("selectionName")) {
        if (cell->titleLabel)
            cell->titleLabel->setText(selectionTitle());
    } else if (identifier.contains(QStringLiteral("Header"))) {
        if (cell->titleLabel)
            cell->titleLabel->setText(headerTitleForIdentifier(identifier));
    } else if (identifier == QLatin1String("frameColor")) {
        if (auto* well = qobject_cast<ZVColorBindedWell*>(cell->viewWithTag(kColorWellTag))) {
            // The kind is checked before the conversion, so a keytime without a colour value
            // leaves the well as it is. The well is remembered either way, because
            // showKeytimeFields() enables and clears it later.
            if (a && a->selectedKeytimeValue().kind() == ns::ValueKind::Color)
                well->setColor(a->selectedKeytimeValue().toColor());
            currentColorWell_ = well;
        }
    } else if (identifier == QLatin1String("frameGradient")) {
        // Both pointers have to be set before the refresh: the refresh writes to the current well,
        // and the From and To refreshes as well as the stop colour display later find their wells
        // through gradientCell_.
        currentGradientColorWell_ = qobject_cast<ZTGradientColorWell*>(cell->viewWithTag(kGradientWellTag));
        gradientCell_ = cell;
        refreshCurrentGradientWell();
    } else if (identifier == QLatin1String("keyframeTime")) {
        // button1 is the "Copy Value..." button of this row. It is offered only for animationType
        // 1 and hidden when there is no attribute.
        if (cell->button1)
            cell->button1->setHidden(!a || a->animationType() != 1);
    } else if (identifier == QLatin1String("positionPath") || identifier == QLatin1String("keypathPath")) {
        fillLayerPopup(cell);
    }
    // A named colour's name beside the well that shows it.
    if (auto* well = qobject_cast<ZVColorBindedWell*>(cell->viewWithTag(kColorWellTag))) {
        // Starts empty and is set even when no property is found, which removes the name a reused
        // well would otherwise keep from its previous keytime.
        QString title;
        if (a) {
            // A binding belongs to one keytime, so the lookup key combines the keypath with the
            // keytime's index. The handlers for named colours further down build their key in the
            // same way.
            const QString key = zvIndexedKeypath(a->keypath(), a->alwaysValueSelectedKeytimeIndex());
            if (auto property = a->bindPropertyForKeypath(key).toObjectOf<ZVBindProperty>())
                title = property->name();
        }
        well->setTitle(title);
    }
    setHeight(cell->height(), row);
    return cell;
}

QString ZVKeySelectorViewController::selectionTitle() const {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    // Checked first, so several selected attributes show this fixed text and not a display name of
    // their own. An attribute whose display name is empty falls through to "No Selection".
    if (std::dynamic_pointer_cast<ZVMultiKeyframeAttribute>(a))
        return QObject::tr("Multiple Selection");
    if (a && !a->displayKeypath().isEmpty())
        return a->displayKeypath();
    return QObject::tr("No Selection");
}

void ZVKeySelectorViewController::fillLayerPopup(PMSelectorTableCellView* cell) {
    // The combo box is found by tag 1, which makeCellFromPrototype() gives it in the positionPath
    // and keypathPath cells. Changing the tag in one place means changing it in the other.
    auto* popup = qobject_cast<QComboBox*>(cell->viewWithTag(1));
    auto canvas = pathView();
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    if (!popup)
        return;
    // Clearing and refilling changes the current index several times. With signals blocked, none
    // of these steps looks like a choice made by the user.
    const QSignalBlocker quiet(popup);
    popup->clear();
    if (!canvas)
        return;
    QString chosen;
    // The two rows store the layer in different places: for a path attribute the keytime's value
    // is itself the layer's identifier, whereas a position keeps the identifier in a property of
    // the attribute. pathPopupClicked() makes the same distinction when it writes.
    const QString chosenId = !a ? QString()
                             : a->keyframeValueType() == ZVKeyframeValueTypePath ? a->selectedKeytimeValue().toString()
                                                                                 : a->positionPathUniqueId();
    // Starts with the roots and appends children as it goes, which visits the tree level by level.
    // The loop uses an index because push_back may reallocate the vector and would invalidate
    // iterators.
    std::vector<std::shared_ptr<PMPathGroup>> work(canvas->roots().begin(), canvas->roots().end());
    for (std::size_t i = 0; i < work.size(); ++i) {
        auto layer = std::dynamic_pointer_cast<ZVPathGroup>(work[i]);
        if (layer) {
            popup->addItem(layer->name());
            if (!chosenId.isEmpty() && layer->uniqueIdentifier() == chosenId)
                chosen = layer->name();
        }
        // Children are queued even if the group itself is not a ZVPathGroup and was not listed, so
        // layers nested inside such a group still appear.
        for (const auto& child : work[i]->children())
            work.push_back(child);
    }
    // An index of -1 leaves the popup blank, which is what an empty or unknown identifier should
    // look like; otherwise the first layer would seem to be chosen.
    popup->setCurrentIndex(chosen.isEmpty() ? -1 : popup->findText(chosen));
}

// ================= Gradient wells =================

void ZVKeySelectorViewController::refreshFromGradientWell() {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    // The attribute can change type while an earlier gradient cell is still remembered, so
    // attribute, cell and well are each checked before anything is written.
    if (!a || !a->isGradientAttribute() || !gradientCell_ || !gradientCell_->colorWell)
        return;
    auto holder = a->fromValue().toObjectOf<ZVGradientHolder>();
    if (!holder)
        return;
    ZTGradientColorWell* well = gradientCell_->colorWell;
    std::shared_ptr<cg::Gradient> gradient = holder->gradient();
    // Compares the shared pointers, not the colours: the same gradient object is not set again.
    // This and the two point comparisons below avoid touching the well when nothing has been
    // replaced.
    if (gradient != well->gradient())
        well->setGradient(gradient);
    if (holder->startPoint() != well->initialRelativePoint())
        well->setInitialRelativePoint(holder->startPoint());
    if (holder->endPoint() != well->endRelativePoint())
        well->setEndRelativePoint(holder->endPoint());
}

void ZVKeySelectorViewController::refreshToGradientWell() {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    if (!a || !a->isGradientAttribute() || !gradientCell_ || !gradientCell_->toColorWell)
        return;
    auto holder = a->toValue().toObjectOf<ZVGradientHolder>();
    if (!holder)
        return;
    ZTGradientColorWell* well = gradientCell_->toColorWell;
    well->setGradient(holder->gradient());
    well->setInitialRelativePoint(holder->startPoint());
    well->setEndRelativePoint(holder->endPoint());
}

void ZVKeySelectorViewController::refreshCurrentGradientWell() {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    std::shared_ptr<ZVGradientHolder> h = a ? a->selectedKeytimeGradient() : nullptr;
    // With no gradient at the selected keytime the well keeps its last display. The well pointer
    // is null until a frameGradient row has been filled.
    if (!h || !currentGradientColorWell_)
        return;
    // This well takes its points through the FlipY setters, while the From and To wells take them
    // unflipped. Keep the two apart when sharing code between the refresh methods.
    currentGradientColorWell_->setInitialRelativePointFlipY(h->startPoint());
    currentGradientColorWell_->setEndRelativePointFlipY(h->endPoint());
    currentGradientColorWell_->setGradient(h->gradient());
}

void ZVKeySelectorViewController::showSelectedGradientStopColor() {
    auto canvas = pathView();
    auto layer = canvas ? canvas->selectedPathContainer() : nullptr;
    if (!layer || !gradientCell_)
        return;
    const std::int64_t i = layer->currentSelectedGradientLocationIndex();
    const std::vector<cg::Color> colors = layer->gradientColors();
    // The index can outlast the colours it was chosen from, for instance when the layer has fewer
    // stops. The size is cast to a signed type so that both bounds are compared as signed numbers.
    if (i < 0 || i >= std::int64_t(colors.size()))
        return;
    if (auto* well = qobject_cast<ZTGradientColorWell*>(gradientCell_->viewWithTag(kGradientWellTag)))
        well->_setHiddenColorWellColor(colors[std::size_t(i)]);
}

// ================= Colour actions =================

void ZVKeySelectorViewController::fromColorWellClicked(ZTColorSource& sender) {
    // Nothing is written unless the sender reports a picked colour, so other triggers of the
    // well's action do not overwrite the keytime's value.
    if (!sender.isPickedColor())
        return;
    // Named as the inspector's value field names its step.
    std::shared_ptr<PMPathView> canvas = pathView();
    // The scope object has to live until the value has been set, because the undo step is
    // registered during that call. Without a canvas it is given a null undo manager.
    ns::UndoActionNameScope name(canvas ? canvas->undoManager() : nullptr, QStringLiteral("Value"));
    if (std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute())
        a->setSelectedKeytimeValue(ns::Value(sender.color().CGColor()));
}

void ZVKeySelectorViewController::shadowColorWellClicked(ZTColorSource& sender) {
    if (!sender.isPickedColor())
        return;
    std::shared_ptr<PMPathView> canvas = pathView();
    ns::UndoActionNameScope name(canvas ? canvas->undoManager() : nullptr, QStringLiteral("Shadow Color"));
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    // Changes the shadow object that the keytime already holds instead of setting a new value.
    // This is one reason why copyKeyframe() must copy objects: two keytimes sharing a shadow would
    // both change here.
    if (auto shadow = a ? a->selectedKeytimeShadow() : nullptr)
        shadow->setShadowColorNS(sender.color());
}

void ZVKeySelectorViewController::fromGradientWellClicked(ZTColorSource& sender) {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    auto canvas = pathView();
    std::shared_ptr<ZVGradientHolder> h = a ? a->selectedKeytimeGradient() : nullptr;
    ns::UndoActionNameScope name(canvas ? canvas->undoManager() : nullptr, QStringLiteral("Gradient Stop Colour"));
    if (h && canvas) {
        // Must be read before activateGradientCreator(), which may switch the mode on. It tells a
        // colour change made during gradient editing from the first click that merely starts the
        // editing.
        const bool wasModifying = canvas->isModifyingGradientPoint();
        canvas->activateGradientCreator(true, canvas->selectedPathContainer());
        const std::int64_t k = canvas->selectedGradientLocationIndex();
        const bool validStop = k >= 0 && k != ns::NotFound;
        // A click on the well only loads the current stop's colour into the colour panel; the
        // gradient is left alone. Colours that arrive later by another route take the branch
        // below.
        if (sender.clickedFromButton()) {
            if (validStop && k < std::int64_t(h->colors().size()))
                canvas->setColorPanelColor(h->colors()[std::size_t(k)]);
        } else if (wasModifying) {
            // A gradient holder was obtained from the attribute, so the attribute cannot be null
            // here. The layer can be, and each use of it is guarded.
            std::shared_ptr<ZVPathGroup> layer = a->pathGroup();
            if (layer && layer->canUseInstanceGradientValue()) {
                // In this case the colour goes to the gradient of the selected layer itself and
                // the keytime's holder is not touched.
                if (validStop)
                    if (auto selected = canvas->selectedPathContainer())
                        selected->setGradientColor(sender.color(), k);
            } else if (prevSelectedAttrForGradient_.lock() == a &&
                       prevSelectedKeytimeIndexForGradient_ == a->selectedKeytimeIndex()) {
                // Reached only if the previous call saw the same attribute and keytime. After
                // moving from keytime 0 to 1, the first call finds 0 stored, writes nothing and
                // stores 1; the next call matches and writes. This keeps a colour meant for the
                // old keytime from landing in the new one.
                if (validStop)
                    h->setGradientColor(sender.color(), std::size_t(k));
                // The layer is set to the list's current time again so that the canvas shows the
                // new colour at the playhead. If there is no layer or no list this is skipped, but
                // the colour has been written already.
                auto list = std::dynamic_pointer_cast<ZVAnimationListController>(
                    PMGlobalHelper::sharedInstance().animationController());
                if (layer && list)
                    ZVLayerPlayback::setLayerAnimationTimeOffset(*layer, list->currentTime(), list->currentAnimation());
            }
        }
    }
    // Stored on each call, whether or not a colour was written, because the comparison above needs
    // the state of the call just before. The attribute is held weakly, and the index is -1 when
    // there is none.
    prevSelectedAttrForGradient_ = a;
    prevSelectedKeytimeIndexForGradient_ = a ? a->selectedKeytimeIndex() : -1;
}

void ZVKeySelectorViewController::toGradientWellClicked(ZTColorSource& sender) {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    auto canvas = pathView();
    if (!a || !canvas)
        return;
    auto to = a->toValue().toObjectOf<ZVGradientHolder>();
    if (a->isGradientAttribute() && to) {
        // Re-announces the end value's start point to whoever shows it.
        to->willChangeValueForKey(QStringLiteral("startPoint"));
        to->didChangeValueForKey(QStringLiteral("startPoint"));
    }
    canvas->activateGradientCreator(true, selectedPathContainer());
    const std::int64_t k = canvas->selectedGradientLocationIndex();
    // Besides a missing end value this rules out a negative index, ns::NotFound and an index past
    // the last stop. With two colours only 0 and 1 pass.
    if (to && k >= 0 && k != ns::NotFound && k < std::int64_t(to->colors().size()))
        to->setGradientColor(sender.color(), std::size_t(k));
}

// ================= Keytimes =================

void ZVKeySelectorViewController::nextKeytimeClicked() {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    auto list = std::dynamic_pointer_cast<ZVAnimationListController>(PMGlobalHelper::sharedInstance().animationController());
    if (!a || !list)
        return;
    // During playback only the selection moves, as the playhead belongs to the running animation.
    // When stopped, the attribute picks the next keytime as seen from the current time and returns
    // the time the playhead is set to. prevKeytimeClicked() mirrors this.
    if (list->playingAnimation())
        a->selectNextKeytimeIndex();
    else
        list->setCurrentTime(a->selectNextKeytimeIndexOfCurrentTime(list->currentTime()));
}

void ZVKeySelectorViewController::prevKeytimeClicked() {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    auto list = std::dynamic_pointer_cast<ZVAnimationListController>(PMGlobalHelper::sharedInstance().animationController());
    if (!a || !list)
        return;
    if (list->playingAnimation())
        a->selectPreviousKeytimeIndex();
    else
        list->setCurrentTime(a->selectPrevKeytimeIndexOfCurrentTime(list->currentTime()));
}

void ZVKeySelectorViewController::pathPopupClicked(const QString& layerName) {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    auto canvas = pathView();
    if (!a || !canvas)
        return;
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(canvas->pathGroupNamed(layerName));
    // A name that matches no layer gives an empty identifier, which is still written below;
    // fillLayerPopup() then shows no layer as chosen.
    const QString id = layer ? layer->uniqueIdentifier() : QString();
    if (a->keyframeValueType() == ZVKeyframeValueTypePath)
        a->setSelectedKeytimeValue(ns::Value(id));
    else
        a->setPositionPathUniqueId(id);
}

// ================= Timing popover =================

void ZVKeySelectorViewController::makeTimingPopover() {
    // Popover, controller and editor are built on first use and then reused, so the editor keeps
    // its last curve until editTimingClicked() loads another.
    if (timingFunctionPopover_)
        return;
    // The popover belongs to the inspector's table, so it goes with the inspector; a click
    // outside it or Escape closes it without writing the curve.
    auto* popover = new ui::Popover(tableView());
    popover->setObjectName(QStringLiteral("timingFunctionPopover"));
    timingFunctionPopoverCtrl_ = std::make_shared<ZVTimingFunctionPopoverController>();
    std::weak_ptr<ZVKeySelectorViewController> weak = selfKey();
    // This controller owns the popover's controller, which in turn keeps the action. A strong
    // pointer in the lambda would close that circle and neither would be released.
    timingFunctionPopoverCtrl_->setConfirmAction([weak] {
        if (auto self = weak.lock())
            self->timingFunctionDidOk();
    });
    popover->setContentWidget(timingFunctionPopoverCtrl_->view());
    timingFunctionPopover_ = popover;
    ZVTimingFunctionView* editor = timingFunctionPopoverCtrl_->timingFunctionView();
    timingFunctionView_ = editor;

    // A window of its own that shows the curve being confirmed; confirming closes it.
    if (!timingFunctionWindow_) {
        // Qt::Tool makes this a separate window although it has a parent; the parent still deletes
        // it.
        auto* window = new QWidget(tableView(), Qt::Tool);
        window->setObjectName(QStringLiteral("timingFunctionWindow"));
        window->setWindowTitle(QObject::tr("Timing Function"));
        auto* text = new QLabel(window);
        text->setObjectName(QStringLiteral("timingFunctionWindowText"));
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(text);
        // The lambda is also kept by the observations below, which can outlive the label or the
        // editor. The QPointers become null when either is deleted, and the update is then
        // skipped.
        auto show = [text = QPointer<QLabel>(text), editor = QPointer<ZVTimingFunctionView>(editor)] {
            if (!text || !editor)
                return;
            // Four significant digits without trailing zeros: the control points 0.25, 0.1 and
            // 0.25, 1 read "(0.25, 0.1)  (0.25, 1)".
            text->setText(QStringLiteral("(%1, %2)  (%3, %4)")
                              .arg(editor->firstX(), 0, 'g', 4)
                              .arg(editor->firstY(), 0, 'g', 4)
                              .arg(editor->secondX(), 0, 'g', 4)
                              .arg(editor->secondY(), 0, 'g', 4));
        };
        // Called once by hand so that the label has a text before the first coordinate changes;
        // from then on the observations keep it current.
        show();
        for (const char* key : {"firstX", "firstY", "secondX", "secondY"})
            timingWindowObservations_.push_back(editor->state()->observe(
                QString::fromLatin1(key), ns::ObservingOptionNew,
                [show](const QString&, ns::Object*, const ns::Change&) { show(); }));
        timingFunctionWindow_ = window;
    }
}

bool ZVKeySelectorViewController::isTimingPopoverShown() const {
    return timingFunctionPopover_ && timingFunctionPopover_->isShown();
}

void ZVKeySelectorViewController::editTimingClicked(QWidget* sender, bool single) {
    // Remembered because the curve is confirmed later, in timingFunctionDidOk(), which has no
    // other way of knowing whether it was opened for one keytime or for the whole attribute.
    timingPopupIsForSingleKeyframe_ = single;
    makeTimingPopover();
    // A second click on the button while the popover is open closes it, without loading or writing
    // a curve.
    if (isTimingPopoverShown()) {
        timingFunctionPopover_->performClose();
        return;
    }
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    ca::TimingFunctionRef f;
    if (a)
        f = single ? a->currentKeytimeRealTimingFunction() : a->selectedTimingFunction();
    // With no attribute or no curve to show, the editor keeps the values it has and the popover
    // still opens.
    if (f) {
        float p1[2], p2[2];
        // A cubic timing curve has four control points. Points 0 and 3 are fixed at (0,0) and
        // (1,1), so only 1 and 2 can be edited.
        f->getControlPointAtIndex(1, p1);
        f->getControlPointAtIndex(2, p2);
        timingFunctionView_->setFirstX(p1[0]);
        timingFunctionView_->setFirstY(p1[1]);
        timingFunctionView_->setSecondX(p2[0]);
        timingFunctionView_->setSecondY(p2[1]);
    }
    // Beside the sender's right edge.
    timingFunctionPopover_->showRelativeToRect(QRect(), sender ? sender : tableView(), ui::Popover::Edge::MaxX);
}

void ZVKeySelectorViewController::timingFunctionDidOk() {
    if (timingFunctionWindow_)
        timingFunctionWindow_->close();
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    // The selection is looked up anew, so the curve goes to whichever attribute is selected at the
    // moment of confirming. Without one nothing is written, but window and popover are closed all
    // the same.
    if (a && timingFunctionView_) {
        const cg::Point p1{timingFunctionView_->firstX(), timingFunctionView_->firstY()};
        const cg::Point p2{timingFunctionView_->secondX(), timingFunctionView_->secondY()};
        if (timingPopupIsForSingleKeyframe_) {
            // The first keytime ends no segment: nothing to change there.
            const std::int64_t i = a->selectedKeytimeIndex();
            if (i > 0 && i != ns::NotFound && a->currentKeytimeRealTimingFunction()) {
                // The points are stored before the function is switched to custom, so that whoever
                // reacts to the switch already finds the new curve. The branch for the whole
                // attribute keeps the same order, and there the change of timingFunction also
                // rebuilds the rows.
                a->updateCurrentKeyframeCustomTimingFunction(p1, p2);
                a->setCurrentKeytimeTimingFunction(ZVTimingFunctionCustom);
            }
        } else {
            a->setFirstTimingFunctionPoint(p1);
            a->setSecondTimingFunctionPoint(p2);
            a->setTimingFunction(ZVTimingFunctionCustom);
        }
    }
    if (isTimingPopoverShown())
        timingFunctionPopover_->performClose();
}

// ================= Copy Value... =================

QMenu* ZVKeySelectorViewController::copyKeyframeMenu() {
    // Has no parent, so whoever asks for the menu has to see to its deletion.
    auto* menu = new QMenu(QStringLiteral("copy"));
    QAction* title = menu->addAction(QStringLiteral("Copy Value..."));
    QFont bold(QStringLiteral("Helvetica"), 12);
    bold.setBold(true);
    title->setFont(bold);
    // Disabled because it serves as a heading inside the menu and not as a command.
    title->setEnabled(false);
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    if (!a)
        return menu;
    const std::int64_t i = a->selectedKeytimeIndex();
    const std::int64_t n = a->keytimeCount();
    QStringList items;
    // The ends wrap around. With three keytimes, index 0 offers Last and Next, index 1 Previous
    // and Next, index 2 Previous and First. With a single keytime both Last and First are offered,
    // and both lead to that same keytime.
    if (i == 0)
        items << QStringLiteral("Last Keyframe");
    else
        items << QStringLiteral("Previous Keyframe");
    if (i != ns::NotFound && i < n - 1)
        items << QStringLiteral("Next Keyframe");
    if (i == n - 1)
        items << QStringLiteral("First Keyframe");
    std::weak_ptr<ZVKeySelectorViewController> weak = selfKey();
    // The item's text doubles as its command, since copyKeyframe() compares it word for word in
    // lower case. Translating or rewording an item here without changing the comparison there
    // would make it do nothing.
    for (const QString& text : items) {
        QAction* item = menu->addAction(text);
        QObject::connect(item, &QAction::triggered, menu, [weak, text] {
            if (auto self = weak.lock())
                self->copyKeyframe(text);
        });
    }
    return menu;
}

void ZVKeySelectorViewController::copyKeyframeClicked(QWidget* sender) {
    QMenu* menu = copyKeyframeMenu();
    // When a presenter is set, it receives the menu and this method does nothing more with it,
    // deletion included.
    if (menuPresenter_) {
        menuPresenter_(menu, sender, QPoint(0, 30));
        return;
    }
    // popup() returns at once while the menu stays open, so the menu cannot be deleted here and
    // does so itself on closing. It opens 30 pixels below the sender's top edge, or at that offset
    // on the screen without a sender.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(sender ? sender->mapToGlobal(QPoint(0, 30)) : QPoint(0, 30));
}

void ZVKeySelectorViewController::copyKeyframe(const QString& itemTitle) {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    if (!a)
        return;
    const ns::Array values = a->values();
    const std::int64_t j = a->alwaysValueSelectedKeytimeIndex();
    const QString title = itemTitle.toLower();
    // Stays -1 for a title that matches none of the four, and the range check below then stops the
    // copy. With three values and keytime 0 selected, "last keyframe" gives 2; "previous keyframe"
    // would give -1 and is refused too.
    std::int64_t index = -1;
    if (title == QLatin1String("last keyframe"))
        index = std::int64_t(values.size()) - 1;
    else if (title == QLatin1String("previous keyframe"))
        index = j - 1;
    else if (title == QLatin1String("next keyframe"))
        index = j + 1;
    else if (title == QLatin1String("first keyframe"))
        index = 0;
    // The menu was built from the selected keytime and the values can be fewer than the
    // keytimes: only a value that exists is copied.
    if (j < 0 || j == ns::NotFound || index < 0 || index >= std::int64_t(values.size()))
        return;
    // Goes through a copy so that source and target keytime do not share one object; an edit in
    // place on one would otherwise change both.
    a->setSelectedKeytimeValue(copiedKeyframeValue(values[std::size_t(index)]));
}

// ================= Named colours =================

std::int64_t ZVKeySelectorViewController::bindingKeytimeIndex() const {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    if (!a)
        return ns::NotFound;
    // Narrows the result to two outcomes, an index within the keytimes or ns::NotFound, so the
    // callers below need to test for only one value.
    const std::int64_t i = a->alwaysValueSelectedKeytimeIndex();
    return i >= 0 && i < a->keytimeCount() ? i : ns::NotFound;
}

void ZVKeySelectorViewController::colorWellHandleToBindProperty(ZVColorBindedWell& well,
                                                                const std::shared_ptr<ZVBindProperty>& property) {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    const std::int64_t i = bindingKeytimeIndex();
    // Without a keytime the binding would follow whichever keytime is selected later.
    if (!a || !property || i == ns::NotFound)
        return;
    // A keytime already bound to it stays as it is (no step for nothing).
    if (a->bindPropertyForKeypath(zvIndexedKeypath(a->keypath(), i)).toObjectOf<ZVBindProperty>() == property ||
        property->setBindedObjectWithOwner(a, a->keypath(), i))
        well.setTitle(property->name());
}

std::shared_ptr<ZVBindProperty> ZVKeySelectorViewController::colorWellHandleNameChanged(ZVColorBindedWell& well,
                                                                                        const QString& name) {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    const std::int64_t i = bindingKeytimeIndex();
    if (!a || i == ns::NotFound)
        return nullptr;
    const QString key = zvIndexedKeypath(a->keypath(), i);
    // A keytime that is already bound renames its existing property, with undo, and no second one
    // is created. Only an unbound keytime goes on to make a new named colour from what the well
    // shows.
    if (auto existing = a->bindPropertyForKeypath(key).toObjectOf<ZVBindProperty>()) {
        existing->setNameWithUndo(name);
        return existing;
    }
    auto container = std::dynamic_pointer_cast<ZVBindContainer>(PMGlobalHelper::sharedInstance().bindContainer());
    // Null when there is no container or the colour could not be added. Nothing is bound in that
    // case, and the null is passed on to the caller.
    std::shared_ptr<ZVBindProperty> made = container ? container->addColor(ns::Value(well.color()), name) : nullptr;
    if (made)
        made->setBindedObjectWithOwner(a, a->keypath(), i);
    return made;
}

void ZVKeySelectorViewController::colorWellHandleRemoveBindProperty(ZVColorBindedWell&) {
    std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
    const std::int64_t i = bindingKeytimeIndex();
    if (!a || i == ns::NotFound)
        return;
    // This removes the named colour from its container and not just the link to this keytime. A
    // property without an owner is left as it is.
    if (auto property = a->bindPropertyForKeypath(zvIndexedKeypath(a->keypath(), i)).toObjectOf<ZVBindProperty>())
        if (auto container = property->owner())
            container->removeBindProperty(property);
}

// ================= Row prototypes =================

PMSelectorTableCellView* ZVKeySelectorViewController::makeCellFromPrototype(const QString& id) {
    // Cells bind through this controller's key path and not to a particular attribute, so one cell
    // can go on serving whichever attribute is selected. The tags, object names and cell members
    // set below are what the other methods use to find the controls again.
    QWidget* parent = tableView() ? tableView()->documentView() : nullptr;
    std::shared_ptr<ns::Object> self = shared_from_this();
    std::weak_ptr<ZVKeySelectorViewController> weak = selfKey();
    auto* cell = new PMSelectorTableCellView(id, parent);
    auto button = [cell](const QString& text, const char* name) {
        auto* b = new QPushButton(text, cell);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog Qt lets Enter press an auto-default button; this stops Enter in a number
        // field from triggering one of these.
        b->setAutoDefault(false);
        return b;
    };
    auto layout = [&](int height) {
        PMSelectorCellBuilder b(cell, self, height);
        // With this prefix a short key such as "duration" stands for
        // "pathView.selectedKeyframeAttribute.duration". Bindings made without the builder add
        // kAttributeDot themselves.
        b.prefix = kAttributeDot;
        return b;
    };

    if (id == QLatin1String("header")) {
        PMSelectorCellBuilder b = layout(24);
        auto* title = new QLabel(cell);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        auto* line = new QFrame(cell);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        b.place(title);
        b.place(line);
        b.grid->setColumnStretch(1, 1);
        cell->titleLabel = title;
    } else if (id == QLatin1String("selectionName")) {
        PMSelectorCellBuilder b = layout(30);
        auto* title = new QLabel(cell);
        QFont f = title->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.15);
        title->setFont(f);
        b.place(title);
        cell->titleLabel = title;
    } else if (id == QLatin1String("main") || id == QLatin1String("groupMain") || id == QLatin1String("mainAll") ||
               id == QLatin1String("viewAnimMain")) {
        PMSelectorCellBuilder b = layout(56);
        b.number(QObject::tr("Start"), "fromTime", 0.1, 0, 100000);
        b.number(QObject::tr("Duration"), "duration", 0.1, 0.01, 100000);
        b.nextRow();
        // The four variants share one layout, but mainAll has no repeat count and no autoreverse.
        if (id != QLatin1String("mainAll")) {
            b.number(QObject::tr("Repeat"), "repeatCount", 1, 0, 100000);
            b.check(QObject::tr("Autoreverse"), "autoReverse");
        }
        b.stretch();
    } else if (id == QLatin1String("effectCell")) {
        PMSelectorCellBuilder b = layout(30);
        b.number(QObject::tr("Instance delay"), "instanceDelay", 0.05, 0, 1000);
        b.stretch();
    } else if (id == QLatin1String("positionType")) {
        PMSelectorCellBuilder b = layout(30);
        b.popup(QObject::tr("Move"), "positionType", {QObject::tr("By Values"), QObject::tr("Along Path")});
        b.stretch();
    } else if (id == QLatin1String("keyframeMain")) {
        PMSelectorCellBuilder b = layout(56);
        b.popup(QObject::tr("Type"), "animationType", {QObject::tr("Basic"), QObject::tr("Keyframe")});
        b.label(QObject::tr("Timing"));
        auto* timing = new QComboBox(cell);
        timing->setObjectName(QStringLiteral("selectedTimingFunctionTitle"));
        cell->setTag(timing, 1);
        b.place(timing);
        std::shared_ptr<ZVKeyFrameAttribute> a = selectedKeyframeAttribute();
        // The combo box has two bindings: this one supplies the list of titles, the one after it
        // the chosen title. The list is bound first so that the chosen title has items to be
        // matched against.
        ControlBinding::of(timing)->bind(QStringLiteral("content"), self, kAttributeDot + QStringLiteral("timingFunctionList"),
                                         {}, [timing](const ns::Value& v) {
                                             // Refilling would otherwise report index changes that
                                             // could be taken for a new choice. The text shown
                                             // before is selected again by name, as its position
                                             // may differ in the new list; if it is gone,
                                             // findText() returns -1 and nothing is selected.
                                             const QSignalBlocker quiet(timing);
                                             const QString current = timing->currentText();
                                             timing->clear();
                                             if (v.isCollection())
                                                 for (const ns::Value& item : v.toArray())
                                                     timing->addItem(item.toString());
                                             timing->setCurrentIndex(timing->findText(current));
                                         });
        InspectorBinders::bindPopUpValue(timing, self, kAttributeDot + QStringLiteral("selectedTimingFunctionTitle"));
        b.nextRow();
        QPushButton* edit = button(QObject::tr("Edit Curve..."), "attributeTiming");
        // False means the curve of the whole attribute; the button in the timing row passes true
        // for the selected keytime. The button is also handed over as the place where the popover
        // opens.
        QObject::connect(edit, &QPushButton::clicked, cell, [weak, edit] {
            if (auto c = weak.lock())
                c->editTimingClicked(edit, false);
        });
        b.place(edit, 2);
        b.stretch();
    } else if (id == QLatin1String("enableCell")) {
        PMSelectorCellBuilder b = layout(28);
        b.check(QObject::tr("Keyframe enabled"), "selectedKeytimeEnabled");
        b.stretch();
    } else if (id == QLatin1String("keyframeTime")) {
        PMSelectorCellBuilder b = layout(56);
        QPushButton* prev = button(QStringLiteral("◀"), "prevKeytime");
        QPushButton* next = button(QStringLiteral("▶"), "nextKeytime");
        prev->setFixedWidth(32);
        next->setFixedWidth(32);
        QObject::connect(prev, &QPushButton::clicked, cell, [weak] {
            if (auto c = weak.lock())
                c->prevKeytimeClicked();
        });
        QObject::connect(next, &QPushButton::clicked, cell, [weak] {
            if (auto c = weak.lock())
                c->nextKeytimeClicked();
        });
        b.place(prev);
        b.number(QObject::tr("Time"), "selectedKeytimeIndexTime", 0.1, 0, 100000);
        b.place(next);
        b.nextRow();
        QPushButton* copy = button(QStringLiteral("Copy Value..."), "copyKeyframe");
        QObject::connect(copy, &QPushButton::clicked, cell, [weak, copy] {
            if (auto c = weak.lock())
                c->copyKeyframeClicked(copy);
        });
        b.place(copy, 3);
        // tableViewViewForRow() hides or shows the copy button through this pointer.
        cell->button1 = copy;
        b.stretch();
    } else if (id == QLatin1String("timing")) {
        PMSelectorCellBuilder b = layout(30);
        b.label(QObject::tr("Keyframe timing"));
        auto* timing = new QComboBox(cell);
        timing->setObjectName(QStringLiteral("currentKeytimeTimingFunctionTitle"));
        cell->setTag(timing, 1);
        // These titles are fixed, so they are filled in once and need no list binding like the one
        // in the keyframeMain row.
        for (const QString& title : zvkeyframe::standardTimingTitles())
            timing->addItem(title);
        InspectorBinders::bindPopUpValue(timing, self, kAttributeDot + QStringLiteral("currentKeytimeTimingFunctionTitle"));
        b.place(timing);
        QPushButton* edit = button(QObject::tr("Edit..."), "keyframeTiming");
        QObject::connect(edit, &QPushButton::clicked, cell, [weak, edit] {
            if (auto c = weak.lock())
                c->editTimingClicked(edit, true);
        });
        b.place(edit);
        b.stretch();
    } else if (id == QLatin1String("anchorPoint")) {
        PMSelectorCellBuilder b = layout(30);
        b.number(QObject::tr("X"), "selectedKeytimeXpos", 0.1, -100, 100);
        // Uses the plain y key, whereas framePosition and frame below use the variant whose name
        // ends in _FlipIfIOS; the two keys are not interchangeable.
        b.number(QObject::tr("Y"), "selectedKeytimeYpos", 0.1, -100, 100);
        b.stretch();
    } else if (id == QLatin1String("framePosition")) {
        PMSelectorCellBuilder b = layout(30);
        b.number(QObject::tr("X"), "selectedKeytimeXpos");
        b.number(QObject::tr("Y"), "selectedKeytimeYpos_FlipIfIOS");
        b.stretch();
    } else if (id == QLatin1String("frame")) {
        PMSelectorCellBuilder b = layout(56);
        b.number(QObject::tr("X"), "selectedKeytimeXpos");
        b.number(QObject::tr("Y"), "selectedKeytimeYpos_FlipIfIOS");
        b.nextRow();
        b.number(QObject::tr("W"), "selectedKeytimeWidth", 1, 0, 100000);
        b.number(QObject::tr("H"), "selectedKeytimeHeight", 1, 0, 100000);
        b.stretch();
    } else if (id == QLatin1String("pathType")) {
        PMSelectorCellBuilder b = layout(56);
        b.popup(QObject::tr("Path"), "pathType", {QObject::tr("Relative to Layer"), QObject::tr("Where the Path Lies")}, 3);
        b.nextRow();
        b.check(QObject::tr("Reverse"), "reversePath");
        b.popup(QObject::tr("Rotate"), "pathRotationMode", {QObject::tr("None"), QObject::tr("Auto"), QObject::tr("Auto Reverse")});
        b.stretch();
    } else if (id == QLatin1String("positionPath") || id == QLatin1String("keypathPath")) {
        PMSelectorCellBuilder b = layout(30);
        b.label(id == QLatin1String("positionPath") ? QObject::tr("Along") : QObject::tr("Path of"));
        auto* layers = new QComboBox(cell);
        layers->setObjectName(QStringLiteral("pathPopup"));
        cell->setTag(layers, 1);
        // textActivated is emitted only when the user picks an item, so filling the popup from
        // code does not write a layer back. Both rows share this handler, which decides by value
        // type where the identifier goes.
        QObject::connect(layers, &QComboBox::textActivated, cell, [weak](const QString& name) {
            if (auto c = weak.lock())
                c->pathPopupClicked(name);
        });
        b.place(layers);
        b.stretch();
    } else if (id == QLatin1String("frameColor")) {
        PMSelectorCellBuilder b = layout(30);
        ZTGradientColorWell* well = b.well(QObject::tr("Color"), kColorWellTag, true);
        // The unchecked cast relies on the last argument above asking the builder for a bindable
        // well. If that argument changes, this cast has to change with it.
        auto* bound = static_cast<ZVColorBindedWell*>(well);
        ZVColorBindedWellDelegate d;
        // The well calls these when a named colour is chosen, renamed or removed. They hold the
        // controller weakly, and the rename handler answers null once it has gone.
        d.handleToBindProperty = [weak](ZVColorBindedWell& w, const std::shared_ptr<ZVBindProperty>& p) {
            if (auto c = weak.lock())
                c->colorWellHandleToBindProperty(w, p);
        };
        d.handleNameChanged = [weak](ZVColorBindedWell& w, const QString& name) -> std::shared_ptr<ZVBindProperty> {
            auto c = weak.lock();
            return c ? c->colorWellHandleNameChanged(w, name) : nullptr;
        };
        d.handleRemoveBindProperty = [weak](ZVColorBindedWell& w) {
            if (auto c = weak.lock())
                c->colorWellHandleRemoveBindProperty(w);
        };
        bound->setDelegate(std::move(d));
        InspectorBinders::bindColorWell(well, InspectorBinders::kCGColor, self,
                                        kAttributeDot + QStringLiteral("selectedKeytimeValue"));
        well->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock())
                c->fromColorWellClicked(s);
        });
        cell->colorWell = well;
        b.stretch();
    } else if (id == QLatin1String("frameGradient")) {
        PMSelectorCellBuilder b = layout(56);
        ZTGradientColorWell* current = b.well(QObject::tr("Gradient"), kGradientWellTag);
        current->setFillType(1);
        current->setSenderType(1);
        // The handler passes on the well itself, not the sender it is given. Capturing the raw
        // pointer is fine because the action is stored in that same well.
        current->setAction([weak, current](ZTColorSource&, const QString&) {
            if (auto c = weak.lock())
                c->fromGradientWellClicked(*current);
        });
        cell->gradientWell = current;
        b.nextRow();
        ZTGradientColorWell* from = b.well(QObject::tr("From"), 0);
        from->setFillType(1);
        ZTGradientColorWell* to = b.well(QObject::tr("To"), 0);
        to->setFillType(1);
        to->setSenderType(1);
        to->setAction([weak, to](ZTColorSource&, const QString&) {
            if (auto c = weak.lock())
                c->toGradientWellClicked(*to);
        });
        // From and To carry no tag of their own, so refreshFromGradientWell() and
        // refreshToGradientWell() reach them through these two members. The keytime's well is the
        // one found by kGradientWellTag.
        cell->colorWell = from;
        cell->toColorWell = to;
        b.stretch();
    } else if (id == QLatin1String("frameShadow")) {
        PMSelectorCellBuilder b = layout(56);
        ZTGradientColorWell* well = b.well(QObject::tr("Color"), kColorWellTag);
        // A shadow's colour is bound one level deeper than a plain colour and in a different
        // colour form, kColor instead of kCGColor, so this binding cannot simply be copied from
        // the frameColor row.
        InspectorBinders::bindColorWell(well, InspectorBinders::kColor, self,
                                        kAttributeDot + QStringLiteral("selectedKeytimeShadow.shadowColor"));
        well->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock())
                c->shadowColorWellClicked(s);
        });
        b.number(QObject::tr("Opacity"), "selectedKeytimeShadow.shadowOpacity", 0.1, 0, 1);
        b.nextRow();
        b.number(QObject::tr("Radius"), "selectedKeytimeShadow.shadowRadius", 1, 0, 1000);
        b.number(QObject::tr("X"), "selectedKeytimeShadow.shadowXOffset");
        b.number(QObject::tr("Y"), "selectedKeytimeShadow.shadowYOffset");
        b.stretch();
    } else if (id == QLatin1String("frameFloat")) {
        PMSelectorCellBuilder b = layout(30);
        b.number(QObject::tr("Value"), "selectedKeytimeValue", 0.1, -1000000, 1000000);
        b.stretch();
    } else if (id == QLatin1String("frameBool")) {
        PMSelectorCellBuilder b = layout(28);
        b.check(QObject::tr("Value"), "selectedKeytimeValue");
        b.stretch();
    } else if (id == QLatin1String("frameTransform")) {
        // The nine components of the keytime's transform: rotation in degrees, translation
        // (y as the target platform counts it) and scale, each per axis.
        PMSelectorCellBuilder b = layout(84);
        b.number(QObject::tr("Rotate X"), "selectedKeytimeTransform.xRotation", 1, -100000, 100000);
        b.number(QObject::tr("Y"), "selectedKeytimeTransform.yRotation", 1, -100000, 100000);
        b.number(QObject::tr("Z"), "selectedKeytimeTransform.zRotation", 1, -100000, 100000);
        b.nextRow();
        b.number(QObject::tr("Move X"), "selectedKeytimeTransform.xTranslation", 1, -100000, 100000);
        b.number(QObject::tr("Y"), "selectedKeytimeTransform.yTranslation_InvertIfIOS", 1, -100000, 100000);
        b.number(QObject::tr("Z"), "selectedKeytimeTransform.zTranslation", 1, -100000, 100000);
        b.nextRow();
        b.number(QObject::tr("Scale X"), "selectedKeytimeTransform.xScale", 0.1, -10000, 10000);
        b.number(QObject::tr("Y"), "selectedKeytimeTransform.yScale", 0.1, -10000, 10000);
        b.number(QObject::tr("Z"), "selectedKeytimeTransform.zScale", 0.1, -10000, 10000);
        b.stretch();
    } else if (id == QLatin1String("patternCell")) {
        PMSelectorCellBuilder b = layout(30);
        b.number(QObject::tr("Dash"), "lineDash", 1, 0, 10000);
        b.number(QObject::tr("Gap"), "lineGap", 1, 0, 10000);
        b.stretch();
    } else {
        // An identifier without a prototype still yields an empty cell of a small height and not
        // null, so the row can be filled and measured like any other.
        cell->setFixedHeight(10);
    }
    return cell;
}
