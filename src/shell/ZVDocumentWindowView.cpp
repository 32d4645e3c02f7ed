// ZVDocumentWindow: what the View menu shows and hides — the panels, each closed and brought
// back from View > Panels — and the zoom by the wheel, about the pointer.
#include "shell/ZVDocumentWindow.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "foundation/ui/ZVSplitView.h"

#include <QComboBox>
#include <QDockWidget>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

QString ZVDocumentWindow::panelTitle(Panel panel) {
    switch (panel) {
    case Panel::Layers: return tr("Layers");
    case Panel::Animations: return tr("Animations");
    case Panel::Bindings: return tr("Bindings");
    case Panel::Inspector: return tr("Inspector");
    case Panel::Keyframe: return tr("Keyframe");
    case Panel::Timeline: return tr("Timeline");
    case Panel::Code: return tr("Code");
    case Panel::Export: return tr("Export");
    }
    return {};
}

namespace {

// A dock is open unless it was closed (a dock behind another's tab is open).
bool isDockOpen(const QDockWidget* dock) { return dock && !dock->isHidden(); }

// Showing alone would leave a tabbed dock behind its neighbour, so it is raised too. A null dock
// is let through, so callers need not check before opening.
void openDock(QDockWidget* dock) {
    if (!dock)
        return;
    dock->show();
    dock->raise();
}

} // namespace

bool ZVDocumentWindow::hasPanel(Panel panel) const {
    switch (panel) {
    // The parameter hides the method of the same name, hence the explicit this.
    case Panel::Bindings: return this->panel(ZVPanelRole::BindingPanel) != nullptr;
    case Panel::Export: return this->panel(ZVPanelRole::ExportPanel) != nullptr;
    default: return true;
    }
}

bool ZVDocumentWindow::isPanelShown(Panel panel) const {
    switch (panel) {
    case Panel::Layers:
    case Panel::Animations: {
        const int section = panel == Panel::Layers ? 0 : 1;
        // The splitter holds Layers at index 0 and Animations at 1. isHidden() tells whether the
        // section itself was hidden, so one in a dock behind another's tab still counts as shown.
        return isDockOpen(dock(ZVPanelRole::LayerOutline)) && section < layerSplitView_->count() &&
               !layerSplitView_->widget(section)->isHidden();
    }
    case Panel::Bindings: return isDockOpen(bindingDock_);
    // Inspector and Export share one dock, and rightPanelType_ 1 means Export has it; at most one
    // of the two is reported as shown.
    case Panel::Inspector: return isDockOpen(dock(ZVPanelRole::PropertyInspector)) && rightPanelType_ != 1;
    case Panel::Export: return isDockOpen(dock(ZVPanelRole::PropertyInspector)) && rightPanelType_ == 1;
    case Panel::Keyframe: return isDockOpen(dock(ZVPanelRole::KeyframeInspector));
    case Panel::Timeline: return isDockOpen(timelineDock_);
    case Panel::Code: return isDockOpen(codeDock_);
    }
    return false;
}

void ZVDocumentWindow::setPanelShown(Panel panel, bool shown) {
    // Only showing is refused for a panel the window lacks; hiding goes on to the switch.
    if (shown && !hasPanel(panel))
        return;
    switch (panel) {
    case Panel::Layers:
    case Panel::Animations: {
        QDockWidget* left = dock(ZVPanelRole::LayerOutline);
        const int section = panel == Panel::Layers ? 0 : 1;
        if (section >= layerSplitView_->count())
            return;
        // A closed dock shows again with the section asked for alone.
        if (shown && !isDockOpen(left))
            for (int i = 0; i < layerSplitView_->count(); ++i)
                layerSplitView_->widget(i)->setVisible(i == section);
        layerSplitView_->widget(section)->setVisible(shown);
        bool any = false;
        // Hiding the last section closes the whole dock rather than leaving it empty. Sections
        // hidden only through their dock still count here, because isHidden() looks at the
        // section's own state.
        for (int i = 0; i < layerSplitView_->count(); ++i)
            any = any || !layerSplitView_->widget(i)->isHidden();
        if (any)
            openDock(left);
        else if (left)
            left->hide();
        return;
    }
    case Panel::Bindings: shown ? openDock(bindingDock_) : bindingDock_->hide(); return;
    case Panel::Keyframe: {
        QDockWidget* keyframe = dock(ZVPanelRole::KeyframeInspector);
        shown ? openDock(keyframe) : keyframe->hide();
        return;
    }
    case Panel::Timeline: shown ? openDock(timelineDock_) : timelineDock_->hide(); return;
    case Panel::Code: setCodeViewShown(shown); return;
    case Panel::Inspector: {
        QDockWidget* right = dock(ZVPanelRole::PropertyInspector);
        if (!shown) {
            right->hide();
            return;
        }
        // With Export in the dock, opening it alone would show the wrong panel, so the content is
        // switched back first.
        if (rightPanelType_ == 1)
            showRightPanel(0);
        openDock(right);
        return;
    }
    // Hiding Export gives the shared dock back to panel 0 and leaves it open; when Export isn't
    // the current content there is nothing to undo.
    case Panel::Export:
        if (shown)
            showExportPanel();
        else if (rightPanelType_ == 1)
            showRightPanel(0);
        return;
    }
}

void ZVDocumentWindow::showExportPanel() {
    if (!hasPanel(Panel::Export))
        return;
    if (rightPanelType_ != 1) {
        canvas_->setExportMode(true);
        setRightPanelType(1);
    }
    // Runs even when Export is already the content, as the dock may be closed or behind a tab.
    openDock(dock(ZVPanelRole::PropertyInspector));
}

void ZVDocumentWindow::wheelZoom(int angleDelta, QPointF viewportPosition) {
    // Small deltas add up until they make a full step of 120: three of 50 give 150, so one step
    // and 30 kept. Division and remainder both truncate toward zero, so -150 gives one step out
    // and keeps -30.
    wheelZoomRemainder_ += angleDelta;
    const int steps = wheelZoomRemainder_ / 120;
    wheelZoomRemainder_ %= 120;
    if (steps == 0)
        return;
    // The point under the pointer, in the canvas's unscaled pixels (y down, like the widget).
    const double before = canvas_->scale() > 0 ? canvas_->scale() : 1;
    // mapFrom takes whole pixels, so the fraction lost by toPoint() is added back before dividing
    // by the scale.
    const QPointF underPointer = (QPointF(canvasWidget_->mapFrom(scroll_->viewport(), viewportPosition.toPoint())) +
                                  (viewportPosition - viewportPosition.toPoint())) /
                                 before;
    const double startScale = canvas_->scale();
    for (int i = 0; i < std::abs(steps); ++i)
        steps > 0 ? canvas_->zoomIn() : canvas_->zoomOut();
    // At a zoom limit the scale stays as it was, and the scroll position must then stay too.
    if (canvas_->scale() == startScale)
        return;
    // The widget takes its new size before the scroll bars are set, since their range depends on
    // it and setValue() clamps to that range.
    canvasWidget_->updateSizeFromCanvas();
    refreshZoomPopup();
    // The same point under the pointer again, as far as the scroll bars reach.
    const QPointF after = underPointer * canvas_->scale();
    // With the pointer at viewport x 50 over canvas pixel 150, going from scale 1 to 2 moves that
    // point to 300, so the bar is set to 250.
    scroll_->horizontalScrollBar()->setValue(int(std::lround(after.x() - viewportPosition.x())));
    scroll_->verticalScrollBar()->setValue(int(std::lround(after.y() - viewportPosition.y())));
}
