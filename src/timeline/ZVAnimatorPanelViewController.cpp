// The panel's composition, wiring, one-time set-up, observation and registration.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "bindings/ZVBindProperty.h"
#include "layers/ZVGradientHolder.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVPanelRegistry.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVCanvasServices.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/RunLoop.h"
#include "pathmodel/PMPathGroup.h"
#include "timeline/ZVAnimatorTableRow.h"
#include "timeline/ZVGroupAnimSliderCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Builds the timeline panel's widgets, ties them to a canvas and an animation list, and turns
// changes in either into redraws or a rebuild of the rows. make() composes the view and registers
// the notification handlers; the remaining set-up waits in awakeFromNib for a canvas and runs
// once, while the list may come before or after it. From then on key-value changes pass through
// observeValueForKeyPath, and notifications go to their own handlers, many of which first check
// that the sender is the panel's own. The callbacks hold the panel weakly, so they do nothing once
// it is gone.
NS_DEFINE_CLASS(ZVAnimatorPanelViewController, ns::Object) {
    using P = ZVAnimatorPanelViewController;
    // Marked manual because setModeInfoString announces the change itself.
    cls.readOnly("modeInfoString", &P::modeInfoString).manual();
}

namespace {

// The slider holds whole numbers, so a zoom from 0 to 1 is shown in thousandths: 0.25 is slider
// position 250.
constexpr int kZoomSteps = 1000;

// The key paths the add-key-path pop-up offers (its first item is the title "Keypath").
const QStringList& popupKeypaths() {
    static const QStringList keypaths = {
        QStringLiteral("opacity"),     QStringLiteral("position"),  QStringLiteral("transform"),
        QStringLiteral("bounds"),      QStringLiteral("fillColor"), QStringLiteral("strokeColor"),
        QStringLiteral("lineWidth"),   QStringLiteral("strokeEnd"), QStringLiteral("backgroundColor"),
        QStringLiteral("cornerRadius"), QStringLiteral("shadow"),   QStringLiteral("gradient"),
    };
    return keypaths;
}

} // namespace

// The view and the observers need self(), which works only once a shared_ptr owns the panel, so
// this work cannot be done in the constructor. firstTIme_ is what lets awakeFromNib run its
// set-up.
std::shared_ptr<ZVAnimatorPanelViewController> ZVAnimatorPanelViewController::make() {
    auto panel = std::make_shared<ZVAnimatorPanelViewController>();
    panel->composeView();
    panel->startObserving();
    panel->firstTIme_ = true;
    return panel;
}

ZVAnimatorPanelViewController::ZVAnimatorPanelViewController() : modeInfoString_(kStaticMode) {}

ZVAnimatorPanelViewController::~ZVAnimatorPanelViewController() {
    // Observers go first, then the bindings made in bindController and awakeFromNib. The list and
    // the canvas can outlive the panel and must not stay bound to the state of its table.
    tokens_.clear();
    observations_.clear();
    canvasSelectionObservation_.reset();
    if (auto list = animationController())
        list->unbind(QStringLiteral("currentTime"));
    if (auto canvas = pathView())
        canvas->unbind(QStringLiteral("secondPerPoint"));
    if (tableView_) {
        tableView_->state()->unbind(QStringLiteral("playingAnimation"));
        tableView_->state()->unbind(QStringLiteral("animationSpeed"));
    }
    // The view is the window's once it sits in a dock; one never placed goes with the panel.
    if (view_ && !view_->parent())
        delete view_.data();
}

// ================= View =================

void ZVAnimatorPanelViewController::composeView() {
    // Everything is parented under root, so Qt deletes the widgets together with it. The panel
    // keeps only pointers to them, which is why its other methods test those for null before use.
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("timelinePanel"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 2, 6, 0);
    auto* popup = new QToolButton;
    popup->setObjectName(QStringLiteral("addKeypathPopupButton"));
    popup->setText(kKeypathTitle);
    popup->setPopupMode(QToolButton::InstantPopup);
    popup->setFocusPolicy(Qt::NoFocus);
    // The style draws the menu arrow inside the button without making room for it: the room
    // is added here, so the arrow never covers the title.
    popup->setMinimumWidth(popup->sizeHint().width() + popup->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, popup));
    auto* popupMenu = new QMenu(popup);
    // The title is an action like the others, so addKeypathPopupClicked can be handed the title's
    // text as well as a key path.
    popupMenu->addAction(kKeypathTitle);
    for (const QString& keypath : popupKeypaths())
        popupMenu->addAction(keypath);
    popup->setMenu(popupMenu);
    // The lambdas below live as long as the widgets, which a window may keep after the panel. A
    // strong reference in them would also keep the panel alive through its own view.
    std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
    QObject::connect(popupMenu, &QMenu::aboutToShow, popup, [weak] {
        if (auto panel = weak.lock())
            panel->popupClicked();
    });
    QObject::connect(popupMenu, &QMenu::triggered, popup, [weak](QAction* item) {
        if (auto panel = weak.lock())
            panel->addKeypathPopupClicked(item->text());
    });
    bar->addWidget(popup);
    bar->addSpacing(12);
    auto* zoomLabel = new QLabel(QObject::tr("Zoom"));
    bar->addWidget(zoomLabel);
    auto* zoom = new QSlider(Qt::Horizontal);
    zoom->setObjectName(QStringLiteral("timeScaleSlider"));
    zoom->setRange(0, kZoomSteps);
    zoom->setFixedWidth(140);
    zoom->setFocusPolicy(Qt::StrongFocus);
    bar->addWidget(zoom);
    bar->addStretch(1);
    auto* mode = new QLabel(modeInfoString_);
    mode->setObjectName(QStringLiteral("modeInfoLabel"));
    bar->addWidget(mode);
    column->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("timelineSplit"));
    split->setChildrenCollapsible(false);
    auto* names = new ZVSliderTableView(ZVSliderTableView::kKeypathIdentifier);
    names->setObjectName(QStringLiteral("keypathTableView"));
    names->setMinimumWidth(120);
    auto* table = new ZVSliderTableView(ZVSliderTableView::kTimelineIdentifier);
    table->setObjectName(QStringLiteral("tableView"));
    split->addWidget(names);
    split->addWidget(table);
    // When the panel is resized the names column keeps its width and the timeline takes the
    // difference. The sizes below give the starting proportion.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 800});
    column->addWidget(split, 1);

    // Only the user's moves reach the table: the slider showing a zoom outside its range (clamped
    // to an end) must not write that end back over the document's zoom.
    QObject::connect(zoom, &QSlider::valueChanged, table, [weak](int v) {
        auto panel = weak.lock();
        if (!panel || !panel->tableView_ || panel->showingTableZoom_)
            return;
        const double s = double(v) / kZoomSteps;
        // Writes only a move of at least half a step, so the slider's rounding is not taken for a
        // new zoom. With the table at 0.2503, position 250 is 0.3 steps away and is ignored;
        // position 251 is 0.7 steps away and is written.
        if (std::abs(panel->tableView_->timeScale() - s) * kZoomSteps >= 0.5)
            panel->tableView_->setTimeScale(s);
    });

    view_ = root;
    tableView_ = table;
    keypathTableView_ = names;
    addKeypathPopupButton_ = popup;
    zoomSlider_ = zoom;
    modeLabel_ = mode;
    timelineInspectorPopover_ = new ui::Popover(root);
    timelineInspectorPopover_->setObjectName(QStringLiteral("timelineInspectorPopover"));

    // Both tables show the panel's rows; the names table's cells and the timeline's hand their
    // presses to the panel.
    names->setDataSource(self());
    table->setDataSource(self());
    names->setViewController(self());
    table->setViewController(self());
    // Only the names table gets its slider delegate here; the timeline table gets it in
    // awakeFromNib.
    names->setSliderDelegate(self());
    // The zoom slider follows the table's zoom, however it changes.
    observations_.push_back(table->state()->observe(
        QStringLiteral("timeScale"), ns::ObservingOptionNew, [weak](const QString&, ns::Object*, const ns::Change&) {
            // This observation has to remain the first entry of observations_: setupObserver keeps
            // that entry and erases the rest each time it runs.
            auto panel = weak.lock();
            if (!panel || !panel->zoomSlider_ || !panel->tableView_)
                return;
            panel->showTableZoom();
        }));
    // The observation reports later changes, so the present zoom is shown once by hand.
    showTableZoom();
}

void ZVAnimatorPanelViewController::showTableZoom() {
    if (!zoomSlider_ || !tableView_)
        return;
    // The zoom is clamped before it is scaled, so the result lies within the slider's range:
    // 0.2537 gives 254, and 1.8 gives 1000.
    const int v = int(std::lround(std::clamp(tableView_->timeScale(), 0.0, 1.0) * kZoomSteps));
    if (zoomSlider_->value() == v)
        return;
    // setValue emits valueChanged before it returns. The flag makes the slider's handler ignore
    // that signal, so the rounded or clamped value does not go back to the table.
    showingTableZoom_ = true;
    zoomSlider_->setValue(v);
    showingTableZoom_ = false;
}

QWidget* ZVAnimatorPanelViewController::view() const { return view_.data(); }

QSlider* ZVAnimatorPanelViewController::zoomSlider() const { return zoomSlider_.data(); }

ui::Popover* ZVAnimatorPanelViewController::timelineInspectorPopover() const { return timelineInspectorPopover_.data(); }

void ZVAnimatorPanelViewController::setModeInfoString(const QString& text) {
    // Equal text returns before anything is announced, so observers hear of real changes only.
    if (text == modeInfoString_)
        return;
    // Lives until the end of the method, so the assignment falls inside the announced change.
    ns::Object::ChangeAnnouncement announce = announceChange(QStringLiteral("modeInfoString"));
    modeInfoString_ = text;
    if (modeLabel_)
        modeLabel_->setText(text);
}

// ================= Wiring =================

std::shared_ptr<ns::UndoManager> ZVAnimatorPanelViewController::undoManager() const {
    // The panel has no undo manager of its own: it uses the canvas's, and gives null while there
    // is no canvas.
    auto canvas = pathView();
    return canvas ? canvas->undoManager() : nullptr;
}

void ZVAnimatorPanelViewController::setPathView(const std::shared_ptr<KMPathView>& canvas) {
    // An earlier canvas is released only when a different one, or none, takes its place. Giving
    // the same canvas again keeps its binding.
    if (auto old = pathView(); old && old != canvas) {
        old->unbind(QStringLiteral("secondPerPoint"));
        // The old canvas may already belong to another panel; its link is cleared only if it still
        // points to this one.
        if (old->animatorController().get() == this)
            old->setAnimatorPanelViewCtrl(nullptr);
    }
    pathView_ = canvas;
    // Done before the null check, so passing a null canvas also ends the observation of the old
    // one.
    canvasSelectionObservation_.reset();
    if (!canvas)
        return;
    canvas->setAnimatorPanelViewCtrl(std::static_pointer_cast<ZVAnimatorPanelInterface>(self()));
    std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
    canvasSelectionObservation_ = canvas->observe(
        QStringLiteral("selectedPathContainers"), ns::ObservingOptionNew,
        [weak](const QString& keyPath, ns::Object* object, const ns::Change& change) {
            if (auto panel = weak.lock())
                panel->observeValueForKeyPath(keyPath, object, change, nullptr);
        });
    if (tableView_)
        tableView_->setUndoManager(canvas->undoManager());
    // Completes the set-up if this canvas was what it waited for; once that has been done, the
    // call returns at once.
    awakeFromNib();
    // A canvas that comes with a selection (a document opened with the one it was saved with)
    // has it shown at once, as a selection made later is; the keyframe inspector follows.
    if (!canvas->selectedPathContainers().empty()) {
        // Builds by hand the change that the observation would deliver, so a selection already
        // present takes the same path as a later one.
        ns::Change initial;
        initial.hasNewValue = true;
        initial.newValue = canvas->valueForKey(QStringLiteral("selectedPathContainers"));
        selectionOfCanvasChanged(initial);
    }
}

void ZVAnimatorPanelViewController::setAnimationController(const std::shared_ptr<ZVAnimationListController>& list) {
    // The old list would otherwise keep taking its time from this panel's table.
    if (auto old = animationController(); old && old != list)
        old->unbind(QStringLiteral("currentTime"));
    animationController_ = list;
    if (tableView_)
        tableView_->setAnimationController(list);
    // Serves a list that arrives after the canvas. One that arrives earlier is only stored here
    // and is bound by awakeFromNib.
    if (isSetUp()) {
        bindController();
        setupObserver();
        // The list given again (a document read anew): its animations start afresh, as in a
        // window that opens them, with no rows or keyframes selected from the ones before.
        removeAllSelection();
        tempPathGroupRows_.clear();
        updateDataUsingCurrentSetting();
    }
    awakeFromNib();
}

void ZVAnimatorPanelViewController::awakeFromNib() {
    // Returns until a canvas and both tables are there, and again after the first full run, when
    // firstTIme_ is false. The list is not required, since setAnimationController binds one that
    // comes later.
    auto canvas = pathView();
    if (!canvas || !firstTIme_ || !tableView_ || !keypathTableView_)
        return;
    // 1. Bindings between the timeline table, the canvas and the animation list.
    canvas->bind(QStringLiteral("secondPerPoint"), tableView_->state(), QStringLiteral("secondPerPoint"));
    bindController();
    // 2. The zoom the document gave.
    tableView_->setSliderReferenceScaleValue(sliderReferenceScaleValue_);
    tableView_->setSecondTimePerCentimeter(secondTimePerCentimeter_);
    // Nothing is assigned between the two calls: the pair makes the observers of timeScale run,
    // and with them the zoom slider shows the zoom just set.
    tableView_->state()->willChangeValueForKey(QStringLiteral("timeScale"));
    tableView_->state()->didChangeValueForKey(QStringLiteral("timeScale"));
    // 3-4. Delegate and the tables' links.
    tableView_->setSliderDelegate(self());
    // Each table is given both tables, itself included, so either can reach its partner in the
    // same way.
    tableView_->setKeypathView(keypathTableView_);
    tableView_->setTimelineView(tableView_);
    keypathTableView_->setKeypathView(keypathTableView_);
    keypathTableView_->setTimelineView(tableView_);
    // 5. The timeline column is wide enough for any animation.
    tableView_->setColumnWidth(ZVSliderTableView::kDefaultTimelineColumnWidth);
    // 6-9.
    setupObserver();
    auto list = animationController();
    // Follows the same rule as playheadMoved: time 0 is the static mode, any other time the
    // presentation mode.
    setModeInfoString(list && list->currentTime() != 0.0 ? kPresentationMode : kStaticMode);
    firstTIme_ = false;
    updateDataUsingCurrentSetting();
}

void ZVAnimatorPanelViewController::bindController() {
    auto list = animationController();
    if (!list || !tableView_)
        return;
    // The directions differ. The list takes its current time from the table, while the table takes
    // the playing state and the speed from the list.
    list->bind(QStringLiteral("currentTime"), tableView_->state(), QStringLiteral("currentTime"));
    tableView_->state()->bind(QStringLiteral("playingAnimation"), list, QStringLiteral("playingAnimation"));
    tableView_->state()->bind(QStringLiteral("animationSpeed"), list, QStringLiteral("animationSpeed"));
}

void ZVAnimatorPanelViewController::setSliderReferenceScaleValue(double value) {
    // Zero, negative, infinite and NaN values are dropped and the last good value stays.
    if (!std::isfinite(value) || value <= 0)
        return;
    // Stored in any case; before the set-up this is all that happens, and awakeFromNib hands the
    // value to the table.
    sliderReferenceScaleValue_ = value;
    if (isSetUp() && tableView_)
        tableView_->setSliderReferenceScaleValue(value);
}

void ZVAnimatorPanelViewController::setSecondTimePerCentimeter(double value) {
    if (!std::isfinite(value) || value <= 0)
        return;
    // Kept for awakeFromNib in the same way as the reference scale.
    secondTimePerCentimeter_ = value;
    if (isSetUp() && tableView_)
        tableView_->setSecondTimePerCentimeter(value);
}

// ================= Observation =================

void ZVAnimatorPanelViewController::startObserving() {
    auto& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
    // Binds a member function to a notification name. No sender is named, so notifications from
    // other canvases arrive too, and handlers such as childDidMoved have to test the sender
    // themselves.
    auto on = [&](const QString& name, void (ZVAnimatorPanelViewController::*handler)(const ns::Notification&)) {
        tokens_.push_back(center.addObserver(name, ns::Value(), [weak, handler](const ns::Notification& n) {
            if (auto panel = weak.lock())
                ((*panel).*handler)(n);
        }));
    };
    using P = ZVAnimatorPanelViewController;
    // In this order; the add-key-path pop-up's "will pop up" is its menu's aboutToShow.
    on(QStringLiteral("ZVSelectAllTimelinesNotf"), &P::selectAllTimelines);
    on(kZVNeedReloadKeypathNotification, &P::keypathTimeReloadKeypathNames);
    on(PMPathNotification::NameChanged, &P::pathGroupNameChanged);
    on(kKeyframeAddNotification, &P::keyframeAdded);
    on(PMPathNotification::ChildAdd, &P::childDidAdded);
    on(PMPathNotification::ChildRemove, &P::childDidRemoved);
    on(PMPathNotification::ChildMoved, &P::childDidMoved);
    on(PMPathNotification::ChildrenAdd, &P::childrenDidAdded);
    on(PMPathNotification::ChildrenMoved, &P::childrenDidMoved);
    on(PMPathNotification::ChildrenRemove, &P::childrenDidRemoved);
    on(PMPathNotification::ChildrenWillRemove, &P::childrenWillRemove);
    on(KMPathView::kMainResponderChangedNotification, &P::mainResponderChanged);
    on(kZVBindValueChangedNotification, &P::bindValueChanged);
    on(kZVKeyframeValueChangedNotification, &P::keyframeValueChanged);
    on(kZVKeyAnimationSelectedNotification, &P::animationContainerSelected);
    on(kZVTimelineAddedNotification, &P::timelineAdded);
    on(kZVTimelinesAddedNotification, &P::timelinesAdded);
    on(kZVTimelineRemovedNotification, &P::timelineRemoved);
    on(PMPathNotification::LockedChanged, &P::lockedValueChanged);
}

void ZVAnimatorPanelViewController::setupObserver() {
    // Drop the observations of an earlier canvas or list (the zoom slider's stays).
    if (observations_.size() > 1)
        observations_.erase(observations_.begin() + 1, observations_.end());
    std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
    // Adds an observation to observations_, where the next run of setupObserver finds and drops
    // it. That is why the method can be called again for a new list without doubling the
    // callbacks.
    auto watch = [&](ns::Object& object, const QString& keyPath, ns::KeyValueObservingOptions options) {
        observations_.push_back(
            object.observe(keyPath, options, [weak](const QString& path, ns::Object* o, const ns::Change& change) {
                if (auto panel = weak.lock())
                    panel->observeValueForKeyPath(path, o, change, nullptr);
            }));
    };
    if (auto canvas = pathView()) {
        // The path runs through selectedKeyframeAttribute, so the canvas is observed and not one
        // attribute, and nothing has to be registered again when another attribute is selected.
        watch(*canvas, QStringLiteral("selectedKeyframeAttribute.selectedKeytimeValue"), ns::ObservingOptionNew);
        watch(*canvas, QStringLiteral("selectedKeyframeAttribute.selectedKeytimeIndex"), ns::ObservingOptionNew);
        watch(*canvas, QStringLiteral("selectedPathContainer.fillColorType"), ns::ObservingOptionNew);
    }
    if (auto list = animationController()) {
        watch(*list, QStringLiteral("currentTime"), ns::ObservingOptionNew);
        // No value is requested, since the branch for this key only needs to know that it
        // happened. The same goes for instanceDelay below.
        watch(*list, QStringLiteral("animationReplayed"), 0);
    }
    if (auto canvas = pathView()) {
        watch(*canvas, QStringLiteral("selectedKeyframeAttribute.fromTime"), ns::ObservingOptionNew);
        watch(*canvas, QStringLiteral("selectedKeyframeAttribute.toTime"), ns::ObservingOptionNew);
        watch(*canvas, QStringLiteral("selectedKeyframeAttribute.timeAttributeChanged"), ns::ObservingOptionNew);
        watch(*canvas, QStringLiteral("selectedKeyframeAttribute.instanceDelay"), 0);
        watch(*canvas, QStringLiteral("selectedKeyframeAttribute.keytimeValues"), ns::ObservingOptionNew);
    }
}

void ZVAnimatorPanelViewController::observeValueForKeyPath(const QString& keyPath, ns::Object* object,
                                                           const ns::Change& change, void*) {
    auto canvas = pathView();
    auto list = animationController();
    // Read up front because most branches need it. It is null when the path fired because the
    // selection went away, and those branches then have nothing to redraw.
    std::shared_ptr<ZVKeyFrameAttribute> a = canvas ? canvas->selectedKeyframeAttribute() : nullptr;
    auto mainCell = [this]() -> std::shared_ptr<ZVAnimSliderCell> {
        auto row = mainRow();
        return row ? row->cell() : nullptr;
    };
    if (keyPath == QLatin1String("selectedPathContainers")) {
        selectionOfCanvasChanged(change);
    } else if (keyPath == QLatin1String("selectedPathContainer.fillColorType")) {
        // The selected layer's properties can change the set of rows only when the table shows the
        // selection; otherwise no rebuild is needed.
        if (timelineVisibleType_ == ZVTimelineVisibleSelection)
            updateDataUsingCurrentSetting();
    } else if (keyPath == QLatin1String("animationReplayed")) {
        // Compared with the present list, so a late call from a list that has been replaced does
        // not restart the table.
        if (list && object == list.get() && tableView_)
            tableView_->setReplayAnimation(true);
    } else if (keyPath == QLatin1String("currentTime")) {
        playheadMoved();
    } else if (keyPath == QLatin1String("selectedKeyframeAttribute.keytimeValues")) {
        if (!tableView_)
            return;
        // Without a selected attribute the old snap times must go, or dragging would still snap to
        // keyframes no longer selected.
        if (!a) {
            tableView_->setSnapKeytimeValues({});
            return;
        }
        std::vector<double> times = a->keytimeValues();
        // For these two kinds the first time is not a snap target: times 0, 0.5 and 1 become 0.5
        // and 1. The emptiness test comes before the erase, which needs an element to remove.
        if ((a->animationType() == 2 || a->isUIViewAnimation()) && !times.empty())
            times.erase(times.begin());
        tableView_->setSnapKeytimeValues(times);
    } else if (keyPath == QLatin1String("selectedKeyframeAttribute.timeAttributeChanged")) {
        if (!a)
            return;
        // What is redrawn depends on the attribute's kind: the group rows of the selected rows for
        // the multi-attribute, every layer's group row for the main one, and the remembered group
        // cell for any other.
        if (std::dynamic_pointer_cast<ZVMultiKeyframeAttribute>(a)) {
            for (const auto& row : selectedRows())
                if (auto group = row->groupRow())
                    if (auto cell = group->cell())
                        cell->setNeedsDisplay();
        } else if (std::dynamic_pointer_cast<ZVMainKeyframeAttribute>(a)) {
            for (const auto& row : tableRowObjects_)
                if (row->objectType() == 1)
                    if (auto cell = row->cell())
                        cell->setNeedsDisplay();
            if (auto cell = mainCell()) {
                cell->updateHighlightAttribute();
                cell->setNeedsDisplay();
                // The main cell has just been redrawn, so the shared redraw at the end of this
                // branch is skipped.
                return;
            }
        } else if (auto group = groupAnimSlider()) {
            group->updateRepeatLayerCount();
            group->updateHighlightAttribute();
            group->setNeedsDisplay();
        }
        if (auto cell = mainCell())
            cell->setNeedsDisplay();
    } else if (keyPath == QLatin1String("selectedKeyframeAttribute.toTime") ||
               keyPath == QLatin1String("selectedKeyframeAttribute.fromTime")) {
        if (!a)
            return;
        if (auto group = groupAnimSlider()) {
            group->updateRepeatLayerCount();
            group->setNeedsDisplay();
        }
        if (auto cell = mainCell())
            cell->setNeedsDisplay();
    } else if (keyPath == QLatin1String("selectedKeyframeAttribute.instanceDelay")) {
        if (!a || !tableView_)
            return;
        // The delay shows only in the cells of the attribute's own timeline, so the other cells
        // are left alone.
        for (const auto& cell : tableView_->cellsAtColumnIndex(0))
            if (auto slider = std::dynamic_pointer_cast<ZVAnimSliderCell>(cell);
                slider && slider->timeline() && slider->timeline() == a->ownerTimeline())
                slider->setNeedsDisplay();
    } else if (keyPath == QLatin1String("selectedKeyframeAttribute.selectedKeytimeValue")) {
        if (!a)
            return;
        for (const auto& row : selectedRows())
            if (auto cell = row->cell())
                cell->setNeedsDisplay();
    }
}

void ZVAnimatorPanelViewController::selectionOfCanvasChanged(const ns::Change& change) {
    // While the timeline has the focus, a canvas selection change is not followed: the table keeps
    // its focus, its scroll position and its rows.
    auto canvas = pathView();
    if (!canvas || canvas->mainFirstResponder() == PMMainFirstResponderTimeline)
        return;
    if (tableView_)
        tableView_->clearFocus();
    LayerList selected;
    if (change.newValue.isCollection()) {
        // Each value's layer is checked in place and its reference taken over: no reference is
        // taken and dropped per layer.
        const ns::Array& values = change.newValue.toArray();
        selected.reserve(values.size());
        for (const ns::Value& v : values) {
            std::shared_ptr<ns::Object> object = v.toObject();
            // The new pointer takes over the reference held by object and points to the layer
            // inside it. The cast has to come before the move, which empties object.
            if (auto* layer = dynamic_cast<ZVPathGroup*>(object.get()))
                selected.emplace_back(std::move(object), layer);
        }
    }
    std::shared_ptr<ZVPathGroup> first = selected.empty() ? nullptr : selected.front();
    std::shared_ptr<ZVKeyFrameAttribute> a = canvas->selectedKeyframeAttribute();
    // Only an empty selection or a group attribute gives way to the canvas's choice; a selected
    // attribute of another kind stays. A single layer has its group timeline selected as if its
    // cell had been pressed, while no layer or several leave nothing selected.
    if (!a || a->classInfo().isKindOf(QStringLiteral("ZVGroupKeyframeAttribute"))) {
        if (selected.size() == 1) {
            if (std::shared_ptr<ZVKeyPathTimeline> group = ZVLayerTimelines::groupTimeline(*selected.front()))
                didSelectKeyframeAttribute(nullptr, group->firstKeyframeAttribute(), 0);
        } else {
            canvas->setSelectedKeyframeAttribute(nullptr);
        }
    }
    focusedPathGroup_ = first;
    setFocusedPathGroups(selected);
    if (first && tableView_)
        for (std::size_t i = 0; i < tableRowObjects_.size(); ++i)
            if (tableRowObjects_[i]->pathGroup() == first) {
                // A layer can have several rows; the loop stops at the topmost.
                tableView_->scrollRowToVisible(i);
                break;
            }
    // In this mode the selection decides which rows exist, so they have to be built anew.
    if (timelineVisibleType_ == ZVTimelineVisibleSelection)
        updateDataUsingCurrentSetting();
}

void ZVAnimatorPanelViewController::playheadMoved() {
    auto list = animationController();
    if (!list)
        return;
    const double t = list->currentTime();
    // The table tells the list its time through the binding: an equal time goes no further.
    if (tableView_ && tableView_->currentTime() != t)
        tableView_->setCurrentTime(t);
    // Compared with the last time seen, so a repeated notification for the same time does not
    // change the mode.
    if (t != lastCurrentTime_)
        setModeInfoString(t == 0.0 ? kStaticMode : kPresentationMode);
    lastCurrentTime_ = t;
    auto canvas = pathView();
    std::shared_ptr<ZVKeyFrameAttribute> a = canvas ? canvas->selectedKeyframeAttribute() : nullptr;
    if (!a)
        return;
    std::shared_ptr<ZVAnimSliderCell> cell = anySliderCell();
    // One cell is enough to convert times to positions; without a cell the comparison below falls
    // back to plain times.
    const double px = cell ? cell->xLocationAtTime(t) : 0;
    for (std::int64_t i = 0; i < a->keytimeCount(); ++i) {
        const double ti = a->timeAtKeyframeIndex(i);
        // With a cell the limit is a distance on screen, so zooming in narrows the time it covers.
        // Without one the limit is 0.1 in time: a playhead at 1.05 is near a keyframe at 1.0, one
        // at 1.2 is not.
        const bool near = cell ? std::abs(px - cell->xLocationAtTime(ti)) < 7.0 : std::abs(t - ti) < 0.1;
        if (near) {
            // The first keyframe of a UIView animation is never picked by the playhead, so the
            // search goes on to the next.
            if (i == 0 && a->isUIViewAnimation())
                continue;
            a->setSelectedKeytimeIndex(i);
            // Leaves with the index just set; another round could reset it below.
            break;
        }
        // Clears the index for each keyframe that is too far away, so it ends as NotFound when
        // none is near.
        a->setSelectedKeytimeIndex(ns::NotFound);
    }
}

// ================= Notifications =================

bool ZVAnimatorPanelViewController::isOwnSender(const ns::Notification& n, const QString& key) const {
    // The sender may be given as the canvas's unique id, as the canvas itself or as the animation
    // list. A missing key counts as a foreign sender.
    auto it = n.userInfo.find(key);
    if (it == n.userInfo.end())
        return false;
    auto canvas = pathView();
    auto list = animationController();
    if (canvas && (it->second.kind() == ns::ValueKind::String) && it->second.toString() == canvas->uniqueId())
        return true;
    const std::shared_ptr<ns::Object> sender = it->second.toObject();
    // Both sides are compared as ns::Object pointers, because the address of a base class can
    // differ from that of the full object.
    return sender && ((canvas && sender.get() == static_cast<ns::Object*>(canvas.get())) ||
                      (list && sender.get() == static_cast<ns::Object*>(list.get())));
}

void ZVAnimatorPanelViewController::rebuildForOwnNotification(const ns::Notification& n) {
    if (isOwnSender(n))
        updateDataUsingCurrentSetting();
}

void ZVAnimatorPanelViewController::rebuildAfterTreeEdit() {
    auto canvas = pathView();
    // The rebuild keeps the selected attribute only when its timeline already has a row; a
    // layer put back and selected (Undo of Delete) gets its row below, and the attribute then.
    const std::shared_ptr<ZVKeyFrameAttribute> previous = canvas ? canvas->selectedKeyframeAttribute() : nullptr;
    // Taken before the rebuild, which may clear both the attribute and its index on the canvas.
    const std::int64_t previousIndex = canvas ? canvas->selectedKeytimeIndex() : 0;
    updateDataUsingCurrentSetting();
    // With the keyboard focus on the timeline the rebuild placed them itself.
    if (PMGlobalHelper::sharedInstance().mainFirstResponder() == PMMainFirstResponderTimeline ||
        disableEditTempPathGroups_ || !focusedPathGroups_ || focusedPathGroups_->empty())
        return;
    // Must come before the search for missing rows, or a deleted layer would be given a new row.
    dropTemporaryRowsOfRemovedLayers();
    auto hasRow = [this](const std::shared_ptr<ZVPathGroup>& layer) {
        return std::any_of(tableRowObjects_.begin(), tableRowObjects_.end(),
                           [&](const auto& row) { return row->pathGroup() == layer; });
    };
    // Collects layers that had a temporary row but got none in the rebuild. With temporary rows
    // for L1 and L2 and only L1 back in the table, L2 is missing.
    LayerList missing;
    for (const auto& row : tempPathGroupRows_)
        if (auto layer = row->pathGroup(); layer && !hasRow(layer))
            missing.push_back(layer);
    std::erase_if(tempPathGroupRows_, [&](const auto& row) {
        return std::find(missing.begin(), missing.end(), row->pathGroup()) != missing.end();
    });
    // The old entries were erased just above, so a layer does not end up with two temporary rows.
    if (!missing.empty())
        addTemporaryRows(missing);
    // Puts the attribute back only if the rebuild cleared it and its timeline now has a row, so a
    // removed timeline is not selected again.
    if (canvas && previous && !canvas->selectedKeyframeAttribute())
        if (auto owner = previous->ownerTimeline(); owner && tableRowForTimeline(owner))
            setSelectedKeyframeAttribute(previous, previousIndex);
    ++highlightGeneration_;
    scheduleFocusHighlight(*focusedPathGroups_, 0.0);
}

void ZVAnimatorPanelViewController::keypathTimeReloadKeypathNames(const ns::Notification& n) {
    auto layer = n.object.toObjectOf<PMPathContainer>();
    auto canvas = pathView();
    // Layers of other canvases send the same notification; only one that lies in this panel's
    // canvas goes on.
    if (!layer || !canvas || layer->pathView().get() != static_cast<PMPathViewInterface*>(canvas.get()))
        return;
    if (keypathTableView_)
        for (const auto& cell : keypathTableView_->cellsAtColumnIndex(0))
            if (auto name = std::dynamic_pointer_cast<ZVAnimMainSliderCell>(cell);
                name && name->cellType() != ZVSliderCellTypeLayer && name->cellType() != ZVSliderCellTypeAll) {
                // Only key path cells are retitled, since layer cells and the "All" cell do not
                // take their title from a key path.
                if (auto timeline = name->ownerTimeline())
                    name->setTitle(timeline->displayKeypath());
                name->setNeedsDisplay();
            }
    updateDataUsingCurrentSetting();
}

void ZVAnimatorPanelViewController::pathGroupNameChanged(const ns::Notification& n) {
    auto canvas = pathView();
    if (!canvas || !isOwnSender(n))
        return;
    if (n.object.kind() != ns::ValueKind::IndexPath)
        return;
    // An index path means something only within one canvas: the same path leads to a different
    // layer in another. That is why the sender has to be checked first.
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(canvas->pathContainerOfIndexPath(n.object.toIndexPath()));
    if (!layer)
        return;
    for (const auto& row : tableRowObjects_)
        if (row->objectType() == 1 && row->pathGroup() == layer)
            if (auto cell = row->mainCell()) {
                // A new name changes no rows, so the title is replaced in place without a rebuild.
                cell->setTitle(layer->name());
                cell->setNeedsDisplay();
            }
}

void ZVAnimatorPanelViewController::childDidRemoved(const ns::Notification& n) {
    if (!isOwnSender(n))
        return;
    auto it = n.userInfo.find(QStringLiteral("pathGroup"));
    // The temporary row has to go before the rebuild, because rebuildAfterTreeEdit brings back
    // temporary rows that are missing from the table.
    if (it != n.userInfo.end())
        if (auto layer = it->second.toObjectOf<ZVPathGroup>())
            std::erase_if(tempPathGroupRows_, [&](const auto& row) { return row->pathGroup() == layer; });
    // The notification need not name the removed layer: a temporary row whose layer is gone,
    // or no longer in the canvas's tree, goes too.
    dropTemporaryRowsOfRemovedLayers();
    rebuildAfterTreeEdit();
}

void ZVAnimatorPanelViewController::childDidMoved(const ns::Notification& n) {
    if (!isOwnSender(n))
        return;
    // The timelines are reordered first so that the rebuild reads them in their new order.
    if (auto list = animationController())
        if (auto animation = list->currentAnimation())
            animation->reorderTimelines();
    rebuildAfterTreeEdit();
}

void ZVAnimatorPanelViewController::childrenDidRemoved(const ns::Notification& n) {
    if (!isOwnSender(n))
        return;
    auto it = n.userInfo.find(QStringLiteral("pathGroups"));
    if (it != n.userInfo.end() && it->second.isCollection())
        for (const ns::Value& v : it->second.toArray())
            if (auto layer = v.toObjectOf<ZVPathGroup>()) {
                std::erase_if(tempPathGroupRows_, [&](const auto& row) { return row->pathGroup() == layer; });
                // The list is told about each removed layer before the rows are built again from
                // it.
                if (auto list = animationController())
                    list->handlePathGroupRemoved(layer);
            }
    dropTemporaryRowsOfRemovedLayers();
    rebuildAfterTreeEdit();
}

void ZVAnimatorPanelViewController::dropTemporaryRowsOfRemovedLayers() {
    auto canvas = pathView();
    // A row goes when its layer is dead, when the layer has no index path, or when that path leads
    // to a different layer in the canvas. Without a canvas all temporary rows go.
    std::erase_if(tempPathGroupRows_, [&](const auto& row) {
        auto layer = row->pathGroup();
        if (!layer || !canvas)
            return true;
        const std::optional<ns::IndexPath> path = layer->indexPath();
        return !path || canvas->pathContainerOfIndexPath(*path) != layer;
    });
}

void ZVAnimatorPanelViewController::bindValueChanged(const ns::Notification& n) {
    auto property = n.object.toObjectOf<ZVBindProperty>();
    if (!property)
        return;
    for (const auto& owner : property->bindedObjects()) {
        // A property can be bound to other kinds of owner; only keyframe attributes have a row to
        // redraw.
        if (!owner || owner->ownerType() != ZVBindOwnerTypeKeyframeAttribute)
            continue;
        auto attribute = std::dynamic_pointer_cast<ZVKeyFrameAttribute>(owner->owner());
        if (!attribute)
            continue;
        for (const auto& row : tableRowObjects_)
            if (auto t = row->timeline(); t && t->firstKeyframeAttribute() == attribute)
                if (auto cell = row->cell())
                    cell->setNeedsDisplay();
    }
}

void ZVAnimatorPanelViewController::keyframeAttributeGradientAttributeDidChanged(ZVKeyFrameAttribute& attribute,
                                                                                  const QString& key, std::int64_t) {
    // Changes to an attribute that is not selected on the canvas are not passed to its layer.
    auto canvas = pathView();
    if (!canvas || canvas->selectedKeyframeAttribute().get() != &attribute)
        return;
    auto timeline = attribute.ownerTimeline();
    auto layer = timeline ? timeline->ownerPathGroup() : nullptr;
    auto holder = attribute.selectedKeytimeGradient();
    if (!layer || !holder)
        return;
    // Carries the edited gradient point from the selected keyframe to the layer. Keys other than
    // the two points are ignored.
    if (key == QLatin1String("startPoint"))
        layer->setInitialGradientRelativeLocationFlipYWithoutTriggerLayer(holder->startPoint());
    else if (key == QLatin1String("endPoint"))
        layer->setEndGradientRelativeLocationFlipYWithoutTriggerLayer(holder->endPoint());
}

void ZVAnimatorPanelViewController::lockedValueChanged(const ns::Notification& n) {
    auto layer = n.object.toObjectOf<PMPathContainer>();
    auto canvas = pathView();
    // Rebuilds only for a layer of this panel's canvas, as the notification carries the layer and
    // no sender.
    if (!layer || !canvas || layer->pathView().get() != static_cast<PMPathViewInterface*>(canvas.get()))
        return;
    updateDataUsingCurrentSetting();
}

void ZVAnimatorPanelViewController::keyframeValueChanged(const ns::Notification& n) {
    auto attribute = n.object.toObjectOf<ZVKeyFrameAttribute>();
    if (!attribute) {
        // A notification that names no keyframe attribute concerns the main row alone, which is
        // redrawn and has its highlight renewed.
        if (auto main = mainRow())
            if (auto cell = main->cell()) {
                cell->setNeedsDisplay();
                cell->updateHighlightAttribute();
            }
        return;
    }
    auto owner = attribute->ownerTimeline();
    auto layer = owner ? owner->ownerPathGroup() : nullptr;
    auto canvas = pathView();
    // The canvas is found through the timeline's layer, so an attribute without a timeline or
    // layer is ignored too.
    if (!layer || !canvas || layer->pathView().get() != static_cast<PMPathViewInterface*>(canvas.get()))
        return;
    for (const auto& row : tableRowObjects_)
        if (auto t = row->timeline(); t && t->firstKeyframeAttribute() == attribute)
            if (auto cell = row->cell())
                cell->setNeedsDisplay();
}

void ZVAnimatorPanelViewController::timelineAdded(const ns::Notification& n) {
    if (!isOwnSender(n))
        return;
    if (auto timeline = n.object.toObjectOf<ZVKeyPathTimeline>()) {
        auto owner = timeline->ownerPathGroup();
        // A layer that gains a timeline gets real rows from the rebuild, so its temporary one is
        // no longer needed. All temporary rows are cleared then, not just that layer's.
        if (owner && std::any_of(tempPathGroupRows_.begin(), tempPathGroupRows_.end(),
                                 [&](const auto& row) { return row->pathGroup() == owner; }))
            tempPathGroupRows_.clear();
    }
    updateDataUsingCurrentSetting();
}

void ZVAnimatorPanelViewController::timelineRemoved(const ns::Notification& n) {
    if (!isOwnSender(n))
        return;
    // Raised only for this rebuild; rebuildAfterTreeEdit reads the same flag and leaves the
    // temporary rows alone while it is set.
    disableEditTempPathGroups_ = true;
    updateDataUsingCurrentSetting();
    disableEditTempPathGroups_ = false;
    auto timeline = n.object.toObjectOf<ZVKeyPathTimeline>();
    auto owner = timeline ? timeline->ownerPathGroup() : nullptr;
    // Looked up after the rebuild: a layer that had two timelines and lost one still has a row,
    // and the handler ends here.
    const bool hasRow = owner && std::any_of(tableRowObjects_.begin(), tableRowObjects_.end(),
                                             [&](const auto& row) { return row->pathGroup() == owner; });
    if (hasRow)
        return;
    auto canvas = pathView();
    disableTableViewAnimation_ = true;
    // The layer's last row is gone, so the focus is dropped and set again from the canvas's
    // selection while disableTableViewAnimation_ is held true.
    focusedPathGroups_.reset();
    LayerList selected;
    if (canvas)
        for (const auto& layer : canvas->selectedPathContainers())
            if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
                selected.push_back(scene);
    setFocusedPathGroups(selected);
    disableTableViewAnimation_ = false;
    // The selected attribute may belong to the removed timeline, so the canvas is left without
    // one.
    if (canvas)
        canvas->setSelectedKeyframeAttribute(nullptr);
}

void ZVAnimatorPanelViewController::animationContainerSelected(const ns::Notification& n) {
    // This notification carries its sender under "pathView", not under the default key.
    if (!isOwnSender(n, QStringLiteral("pathView")))
        return;
    // The selection and the temporary rows belong to the animation being left, so they are cleared
    // before the rows of the new one are built.
    removeAllSelection();
    tempPathGroupRows_.clear();
    updateDataUsingAnimation(n.object.toObjectOf<ZVAnimation>());
    setHighlightRects({});
    focusedPathGroups_.reset();
    // The canvas's selection gets the focus back only when both flags were raised before the
    // notification. Both are lowered afterwards, so they count for one change of animation.
    if (disableTableViewAnimation_ && updateBecauseAnimationChanged_) {
        LayerList selected;
        if (auto canvas = pathView())
            for (const auto& layer : canvas->selectedPathContainers())
                if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
                    selected.push_back(scene);
        setFocusedPathGroups(selected);
    }
    disableTableViewAnimation_ = false;
    updateBecauseAnimationChanged_ = false;
}

// ================= Registration =================

void registerTimelinePanel() {
    // Only stores a way to make the panel. The context is not used: the canvas and the animation
    // list reach the panel later, through setPathView and setAnimationController.
    ZVPanelRegistry::setFactory(ZVPanelRole::Timeline, [](const ZVPanelContext&) -> std::shared_ptr<ZVPanelInterface> {
        return ZVAnimatorPanelViewController::make();
    });
}
