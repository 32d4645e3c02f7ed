// ZVDocumentWindow: the keyboard reaches every panel. F6 moves the focus to the next panel that
// shows (canvas, Layers, Animations, Bindings, Inspector, Keyframe, Timeline, then the canvas
// again), Shift+F6 to the previous one; the panel holding the focus wears a frame in the
// selection colour. Tab stays the canvas's own key.
#include "shell/ZVDocumentWindow.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVAnimationListPanel.h"
#include "canvas/ZVAnimatorPanelInterface.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/ui/ZVSplitView.h"
#include "platform/ns/NotificationCenter.h"

#include <QApplication>
#include <algorithm>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QShortcut>
#include <QTableView>

namespace {

// The first widget of `panel` that the focus chain reaches and that takes the focus by the
// keyboard; the panel itself when none does (it still holds the focus for its keys).
QWidget* focusTargetIn(QWidget* panel) {
    if (panel->isEnabled() && (panel->focusPolicy() & Qt::TabFocus))
        return panel;
    for (QWidget* w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain()) {
        if (!panel->isAncestorOf(w))
            continue;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return panel;
}

} // namespace

std::vector<QWidget*> ZVDocumentWindow::panelFocusRing() const {
    QWidget* layers = nullptr;
    if (std::shared_ptr<ZVPanelInterface> outline = panel(ZVPanelRole::LayerOutline))
        layers = outline->view();
    QDockWidget* timeline = timelineDock_;
    QDockWidget* keyframe = dock(ZVPanelRole::KeyframeInspector);
    return {canvasWidget_,
            layers,
            animationListPanel_ ? static_cast<QWidget*>(animationListPanel_) : nullptr,
            bindingDock_ ? bindingDock_->widget() : nullptr,
            rightInspectorPanel_,
            keyframe ? keyframe->widget() : nullptr,
            timeline ? timeline->widget() : nullptr};
}

QWidget* ZVDocumentWindow::focusedPanel() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return nullptr;
    for (QWidget* panel : panelFocusRing())
        if (panel && (panel == focus || panel->isAncestorOf(focus)))
            return panel;
    return nullptr;
}

void ZVDocumentWindow::focusNextPanel(bool backwards) {
    const std::vector<QWidget*> ring = panelFocusRing();
    const int count = int(ring.size());
    int at = 0;
    if (QWidget* current = focusedPanel())
        at = int(std::find(ring.begin(), ring.end(), current) - ring.begin());
    for (int step = 1; step <= count; ++step) {
        QWidget* next = ring[std::size_t(((at + (backwards ? -step : step)) % count + count) % count)];
        // A closed panel, or one behind another dock's tab, is passed over.
        if (!next || !next->isVisible())
            continue;
        // Keys not taken by a pane go to the timeline while it holds the focus, else to the canvas.
        const bool toTimeline = timelineDock_ && next == timelineDock_->widget();
        const PMMainFirstResponder owner = toTimeline ? PMMainFirstResponderTimeline : PMMainFirstResponderCanvas;
        if (canvas_->mainFirstResponder() != owner && (!toTimeline || animatorPanel())) {
            canvas_->setMainFirstResponder(owner);
            ns::NotificationCenter::defaultCenter().postNotificationName(
                PMPathView::kMainResponderChangedNotification, ns::Value(),
                ns::Dictionary{{QStringLiteral("UUID"), ns::Value(PMGlobalHelper::sharedInstance().mainPathViewUUID())}});
        }
        focusTargetIn(next)->setFocus(Qt::OtherFocusReason);
        markFocusedPanel();
        return;
    }
}

void ZVDocumentWindow::setupPanelFocus() {
    auto* forward = new QShortcut(QKeySequence(Qt::Key_F6), this);
    forward->setContext(Qt::WindowShortcut);
    connect(forward, &QShortcut::activated, this, [this] { focusNextPanel(false); });
    auto* backward = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    backward->setContext(Qt::WindowShortcut);
    connect(backward, &QShortcut::activated, this, [this] { focusNextPanel(true); });
    panelFocusFrame_ = new QFrame(this);
    panelFocusFrame_->setObjectName(QStringLiteral("panelFocusFrame"));
    panelFocusFrame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    panelFocusFrame_->setStyleSheet(QStringLiteral("#panelFocusFrame { border: 2px solid palette(highlight); background: transparent; }"));
    panelFocusFrame_->hide();
    panelFocusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this] { markFocusedPanel(); });
}

void ZVDocumentWindow::markFocusedPanel() {
    if (!panelFocusFrame_)
        return;
    QWidget* panel = focusedPanel();
    if (panel != markedPanel_) {
        if (markedPanel_)
            markedPanel_->removeEventFilter(this);
        markedPanel_ = panel;
        if (panel)
            panel->installEventFilter(this);
    }
    // The canvas's own selection shows where its keys go: only the panels are framed.
    if (!panel || panel == canvasWidget_ || !panel->isVisible()) {
        panelFocusFrame_->hide();
        return;
    }
    panelFocusFrame_->setGeometry(QRect(panel->mapTo(this, QPoint(0, 0)), panel->size()));
    panelFocusFrame_->show();
    panelFocusFrame_->raise();
}
