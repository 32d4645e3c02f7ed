#pragma once
// ZVBindContainerController: the bindings panel of a document window. It holds the document's
// binding container while the window is open (made empty when the document had none), lists
// its named colours ("Color") and variables ("Variable"), each colour row with a handle to
// drag onto a layer, and is the container's delegate: it resolves the owners of a read
// document's bindings among the canvas's layers and keyframe attributes and supplies the
// canvas's undo manager. Keytimes inserted into and removed from this canvas's keyframe
// attributes shift their bindings.
#include "bindings/ZVBindContainer.h"
#include "canvas/ZVPanelInterfaces.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class KMPathView;
class QVBoxLayout;
class ZVAnimationListController;
class ZVKeyPathTimeline;

class ZVBindContainerController final : public ZVBindingPanelInterface,
                                        public ZVBindContainerDelegate,
                                        public std::enable_shared_from_this<ZVBindContainerController> {
public:
    static std::shared_ptr<ZVBindContainerController> make(const std::shared_ptr<ZVAnimationListController>& animations = nullptr);
    ~ZVBindContainerController() override;

    // ---- The window's panel ----
    QWidget* view() const override { return view_; }
    // Stores the canvas and gives the container its undo manager.
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override;
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }
    std::shared_ptr<ns::Object> bindContainer() const override { return container(); }
    // Stores it, becomes its delegate, hands it the canvas's undo manager and sets up its
    // values' owners; a null container leaves the panel to make an empty one.
    void setBindContainer(const std::shared_ptr<ns::Object>& container) override;
    void setupAndReadyBinding() override;

    // Made empty on first read when none was set.
    std::shared_ptr<ZVBindContainer> container() const;
    void setAnimationListController(const std::shared_ptr<ZVAnimationListController>& list) { animations_ = list; }
    std::shared_ptr<ns::Object> addColor(const cg::Color& color, const QString& title);
    // The rows as shown (tests).
    std::vector<QWidget*> colorRows() const;
    void reloadRows();

    // ---- Container delegate ----
    void handleSetOwnersForBindObjects(ZVBindContainer& container, const std::vector<std::shared_ptr<ZVBindedObject>>& records,
                                       std::int32_t ownerType) override;
    std::shared_ptr<ns::UndoManager> undoManagerForBindContainer(ZVBindContainer& container) override;

    // ---- Keytime notifications ----
    void keyframeIndexAdded(const ns::Notification& n);
    void keyframeIndexRemoved(const ns::Notification& n);
    // A timeline of this canvas removed: its keyframe attribute keeps its bindings, in its map
    // and in the bound values' records, so that undoing the removal brings the timeline back
    // bound; a document read drops the records of owners that are gone.
    void keypathTimelineRemoved(const ns::Notification& n);

private:
    ZVBindContainerController();
    void observeContainer();
    // The attribute when it belongs to this panel's canvas.
    std::shared_ptr<ns::Object> ownAttribute(const ns::Notification& n) const;
    bool isOnCanvas(const ZVKeyPathTimeline* timeline) const;

    mutable std::shared_ptr<ZVBindContainer> container_;
    std::weak_ptr<KMPathView> canvas_;
    std::weak_ptr<ZVAnimationListController> animations_;
    QPointer<QWidget> view_;
    QPointer<QWidget> colorList_;
    QVBoxLayout* colorLayout_ = nullptr;
    std::vector<QPointer<QWidget>> rows_;
    std::shared_ptr<ns::Object::Observation> listObservation_;
    std::vector<std::shared_ptr<ns::Object::Observation>> nameObservations_;
};

// Registers the bindings panel's factory with ZVPanelRegistry.
void registerBindingPanel();
