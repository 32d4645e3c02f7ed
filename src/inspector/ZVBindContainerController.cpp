/*
 * Shows a container's colour bindings as a column of rows and serves that container as its
 * delegate, finding owners by identifier and lending it the canvas's undo manager. make builds the
 * panel and subscribes it to notifications; the container is set by setBindContainer or created by
 * container() on first need. A change of the list rebuilds all rows in reloadRows, while a changed
 * value or name only repaints. Keyframe notifications must come from a timeline on this panel's
 * canvas before they reach the container.
 */
#include "inspector/ZVBindContainerController.h"

#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "bindings/ZVBindOwner.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVPanelRegistry.h"
#include "foundation/ui/ZVSplitView.h"
#include "inspector/ZVBindDragView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyValueObserving.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

ZVBindContainerController::ZVBindContainerController() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("bindingsPanel"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new ZVSplitView(view);
    split->setOrientation(Qt::Vertical);
    auto* colors = new QScrollArea(split);
    colors->setWidgetResizable(true);
    colors->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("colorList"));
    colorLayout_ = new QVBoxLayout(list);
    colorLayout_->setContentsMargins(0, 4, 0, 4);
    colorLayout_->setSpacing(0);
    // The stretch stays last and keeps the rows at the top; reloadRows inserts at 0, 1, 2 and so
    // on, ahead of it.
    colorLayout_->addStretch(1);
    colors->setWidget(list);
    auto* variables = new QLabel(QObject::tr("No variables"), split);
    variables->setAlignment(Qt::AlignCenter);
    variables->setEnabled(false);
    split->addWidget(colors);
    split->addWidget(variables);
    split->setTitles({QStringLiteral("Color"), QStringLiteral("Variable")});
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    view_ = view;
    colorList_ = list;
}

// Subscribing happens here and not in the constructor, because a weak pointer to the panel exists
// only once a shared_ptr owns it. The lambdas hold that weak pointer, so they don't keep the panel
// alive; the raw pointer is the key by which the destructor removes them.
std::shared_ptr<ZVBindContainerController> ZVBindContainerController::make(
    const std::shared_ptr<ZVAnimationListController>& animations) {
    std::shared_ptr<ZVBindContainerController> panel(new ZVBindContainerController);
    panel->animations_ = animations;
    std::weak_ptr<ZVBindContainerController> weak = panel;
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addObserver(panel.get(), kZVKeyframeIndexAddedNotification, ns::Value(), [weak](const ns::Notification& n) {
        if (auto p = weak.lock())
            p->keyframeIndexAdded(n);
    });
    center.addObserver(panel.get(), kZVKeyframeIndexRemovedNotification, ns::Value(), [weak](const ns::Notification& n) {
        if (auto p = weak.lock())
            p->keyframeIndexRemoved(n);
    });
    center.addObserver(panel.get(), kZVTimelineRemovedNotification, ns::Value(), [weak](const ns::Notification& n) {
        if (auto p = weak.lock())
            p->keypathTimelineRemoved(n);
    });
    // Rows repaint with their values' colours and names.
    center.addObserver(panel.get(), kZVBindValueChangedNotification, ns::Value(), [weak](const ns::Notification&) {
        if (auto p = weak.lock())
            for (const auto& row : p->rows_)
                if (row)
                    row->update();
    });
    for (const QString& name : {kZVBindPropertyAddedNotification, kZVBindPropertyRemovedNotification})
        center.addObserver(panel.get(), name, ns::Value(), [weak](const ns::Notification&) {
            if (auto p = weak.lock())
                p->reloadRows();
        });
    return panel;
}

ZVBindContainerController::~ZVBindContainerController() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (container_ && container_->delegate().get() == this)
        container_->setDelegate(nullptr);
    delete view_.data();
}

// Creates the container on first use, so a caller never gets null. shared_from_this() needs the
// panel to be owned by a shared_ptr, which make provides. container_ is filled before
// observeContainer runs, as that reads it directly.
std::shared_ptr<ZVBindContainer> ZVBindContainerController::container() const {
    if (!container_) {
        container_ = std::make_shared<ZVBindContainer>();
        auto self = std::const_pointer_cast<ZVBindContainerController>(shared_from_this());
        container_->setDelegate(self);
        if (auto canvas = canvas_.lock())
            container_->setUndoManager(canvas->undoManager());
        self->observeContainer();
    }
    return container_;
}

void ZVBindContainerController::setPathView(const std::shared_ptr<KMPathView>& canvas) {
    canvas_ = canvas;
    // An animation list given to make is kept while it lives; the canvas's own list is only the
    // fallback. A null canvas takes the undo manager away from the container.
    if (!animations_.lock() && canvas)
        animations_ = canvas->documentAnimationList();
    container()->setUndoManager(canvas ? canvas->undoManager() : nullptr);
}

void ZVBindContainerController::setBindContainer(const std::shared_ptr<ns::Object>& object) {
    // Null or an object of another class fails the cast; the present container then stays, or a
    // fresh one is made.
    auto given = std::dynamic_pointer_cast<ZVBindContainer>(object);
    if (!given) {
        container();
        return;
    }
    // The old container loses its delegate only if that is still this panel; another may have
    // taken it over since.
    if (container_ && container_ != given && container_->delegate().get() == this)
        container_->setDelegate(nullptr);
    container_ = given;
    // Delegate and undo manager are in place before resetupOwners, so this panel can answer when
    // the container looks for its owners.
    container_->setDelegate(shared_from_this());
    std::shared_ptr<KMPathView> canvas = canvas_.lock();
    container_->setUndoManager(canvas ? canvas->undoManager() : nullptr);
    container_->resetupOwners();
    observeContainer();
}

void ZVBindContainerController::setupAndReadyBinding() {
    container()->setReadyAndSetupBindings();
    reloadRows();
}

std::shared_ptr<ns::Object> ZVBindContainerController::addColor(const cg::Color& color, const QString& title) {
    return container()->addColor(ns::Value(color), title);
}

// Run again for each container taken on: the stored observation is replaced, and the rows are
// rebuilt at once because the observer reports only later changes.
void ZVBindContainerController::observeContainer() {
    std::weak_ptr<ZVBindContainerController> weak = weak_from_this();
    listObservation_ = container_->observe(QStringLiteral("colorBindings"), 0, [weak](const QString&, ns::Object*, const ns::Change&) {
        if (auto p = weak.lock())
            p->reloadRows();
    });
    reloadRows();
}

void ZVBindContainerController::reloadRows() {
    if (!colorLayout_ || !colorList_)
        return;
    // Old rows leave the list at once; they are deleted later, as one may be in its own drag.
    for (const auto& row : rows_)
        if (row) {
            row->hide();
            colorLayout_->removeWidget(row);
            row->deleteLater();
        }
    rows_.clear();
    nameObservations_.clear();
    if (!container_)
        return;
    int at = 0;
    for (const auto& property : container_->colorBindings()) {
        auto* row = new ZVBindRowView(property, colorList_);
        row->setObjectName(QStringLiteral("color"));
        colorLayout_->insertWidget(at++, row);
        row->show();
        rows_.emplace_back(row);
        // The observation can outlive the row, which deleteLater destroys on its own time, so the
        // lambda tests a guarded pointer.
        QPointer<QWidget> rowPointer(row);
        nameObservations_.push_back(property->observe(QStringLiteral("name"), 0, [rowPointer](const QString&, ns::Object*, const ns::Change&) {
            if (rowPointer)
                rowPointer->update();
        }));
    }
}

std::vector<QWidget*> ZVBindContainerController::colorRows() const {
    std::vector<QWidget*> out;
    for (const auto& row : rows_)
        if (row)
            out.push_back(row);
    return out;
}

// ---- Delegate ----

void ZVBindContainerController::handleSetOwnersForBindObjects(ZVBindContainer&,
                                                              const std::vector<std::shared_ptr<ZVBindedObject>>& records,
                                                              std::int32_t ownerType) {
    // Another owner type, or a list or canvas that has gone, leaves no candidates, and the records
    // are not touched.
    std::vector<std::shared_ptr<ns::Object>> candidates;
    if (ownerType == ZVBindOwnerTypeKeyframeAttribute) {
        if (auto list = animations_.lock())
            for (const auto& attribute : list->recursiveKeyframes())
                candidates.push_back(attribute);
    } else if (ownerType == ZVBindOwnerTypePathGroup) {
        if (auto canvas = canvas_.lock())
            for (const auto& layer : canvas->recursivePathContainers())
                candidates.push_back(layer);
    }
    // One lookup table per call: identifiers are read once.
    std::map<QString, std::shared_ptr<ns::Object>> byId;
    for (const auto& c : candidates)
        byId.emplace(zvbind::uniqueIdentifierOf(c.get()), c); // the first candidate wins
    for (const auto& record : records) {
        // A record without a match keeps the owner it had; nothing is cleared.
        const auto it = byId.find(record->uniqueId());
        if (it != byId.end())
            record->_setOwner(it->second);
    }
}

std::shared_ptr<ns::UndoManager> ZVBindContainerController::undoManagerForBindContainer(ZVBindContainer&) {
    // The canvas is held weakly, so the answer is null once it is gone.
    auto canvas = canvas_.lock();
    return canvas ? canvas->undoManager() : nullptr;
}

// ---- Keytimes ----

bool ZVBindContainerController::isOnCanvas(const ZVKeyPathTimeline* timeline) const {
    // Notifications about other canvases can arrive here too, so the layer's view is compared with
    // this panel's canvas. The cast brings both pointers to the same base class, whose address can
    // differ from the object's own. A missing timeline, layer or canvas gives false.
    std::shared_ptr<KMPathView> canvas = canvas_.lock();
    std::shared_ptr<ZVPathGroup> layer = timeline ? timeline->ownerPathGroup() : nullptr;
    return canvas && layer && layer->pathView().get() == static_cast<const PMPathViewInterface*>(canvas.get());
}

std::shared_ptr<ns::Object> ZVBindContainerController::ownAttribute(const ns::Notification& n) const {
    auto attribute = n.object.toObjectOf<ZVKeyFrameAttribute>();
    // Null for an object of another class and for an attribute on another canvas, so both callers
    // need just one test.
    if (!attribute || !isOnCanvas(attribute->ownerTimeline().get()))
        return nullptr;
    return attribute;
}

void ZVBindContainerController::keyframeIndexAdded(const ns::Notification& n) {
    if (std::shared_ptr<ns::Object> attribute = ownAttribute(n)) {
        const auto it = n.userInfo.find(QStringLiteral("index"));
        if (it != n.userInfo.end())
            container()->handleOwnerWithKeypathIndexAdded(it->second.toInteger(), attribute, 1);
    }
}

void ZVBindContainerController::keyframeIndexRemoved(const ns::Notification& n) {
    if (std::shared_ptr<ns::Object> attribute = ownAttribute(n)) {
        const auto it = n.userInfo.find(QStringLiteral("index"));
        if (it != n.userInfo.end())
            container()->handleOwnerWithKeypathIndexRemoved(it->second.toInteger(), attribute);
    }
}

void ZVBindContainerController::keypathTimelineRemoved(const ns::Notification& n) {
    auto timeline = n.object.toObjectOf<ZVKeyPathTimeline>();
    if (!timeline || !isOnCanvas(timeline.get()))
        return;
    // The bindings are left as they are (see the declaration): nothing of them is undone here.
    (void)timeline->firstKeyframeAttribute();
}

void registerBindingPanel() {
    ZVPanelRegistry::setFactory(ZVPanelRole::BindingPanel, [](const ZVPanelContext& context) {
        // The context's animation list goes in first, so setPathView falls back on the canvas's
        // list only when there was none. Without a canvas the container has no undo manager until
        // one is set.
        auto panel = ZVBindContainerController::make(context.animationList);
        if (context.canvas)
            panel->setPathView(context.canvas);
        return panel;
    });
}
