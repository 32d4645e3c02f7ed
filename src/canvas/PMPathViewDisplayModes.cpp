// Display modes (vertex editing, free transform, bounds, grid, origin), the path-drawing
// preview, the zoom steps and the toolbar items' enabled states.
//
// Zoom: the view's size on screen is the model size times the scale; `currentScaleUnit` is the
// scale the view's size was last made for, so a new scale grows or shrinks the view by the
// factor between the two and canvas coordinates stay the model's.
#include "canvas/PMPathView.h"

#include "pathmodel/PMPathGroup.h"
#include "pathmodel/PMSelectBezierElement.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UserDefaults.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

// ---- Switches ----

// The new value from the sender (a button's state, else a toggle); the setter and a redisplay
// run only when it changes. Answers whether it did.
bool PMPathView::switchFromSender(std::optional<bool> buttonState, bool current, void (PMPathView::*setter)(bool)) {
    const bool on = switchValue(buttonState, current);
    if (on == current)
        return false;
    (this->*setter)(on);
    updateDisplay();
    return true;
}

void PMPathView::showHideVertex(std::optional<bool> buttonState) {
    switchFromSender(buttonState, vertexMode_, &PMPathView::setVertexMode);
}

void PMPathView::showHideTransform(std::optional<bool> buttonState) {
    switchFromSender(buttonState, transformMode_, &PMPathView::setTransformMode);
}

void PMPathView::showHideBounds(std::optional<bool> buttonState) {
    if (switchFromSender(buttonState, showBoundSelection_, &PMPathView::setShowBoundSelection))
        ns::UserDefaults::standardUserDefaults()->setBool(showBoundSelection_, QStringLiteral("PMShowBoundKey"));
}

// Vertex, transform and export mode exclude one another. A mode is a way of looking at the
// scene, not an edit of it: switching one files no undo step and leaves the document unchanged.
void PMPathView::setVertexMode(bool on) {
    if (on == vertexMode_)
        return;
    if (on)
        for (const auto& layer : selectedPathContainers())
            layer->setSelectedPartCodes(ns::IndexSet());
    willChangeValueForKey(QStringLiteral("vertexMode"));
    vertexMode_ = on;
    didChangeValueForKey(QStringLiteral("vertexMode"));
    if (selectBezierElementArray_)
        selectBezierElementArray_->resetSelectedBezierElementArray();
    if (on) {
        setExportMode(false);
        setTransformMode(false);
        isModifyingGradientPoint_ = false;
        cursorType_ = 2;
    } else {
        vertexesSelected_.clear();
        cursorType_ = 0;
    }
    resetCursorRects();
    setNeedsDisplay(true);
    updateSelectionBoundsForSelectedPathContainers();
    if (on)
        ns::NotificationCenter::defaultCenter().postNotificationName(kUnHighlightNotification, ns::Value());
}

// ---- Zoom ----

double PMPathView::scaleForZoomPopupIndex(std::int64_t index) {
    switch (index) {
    case 0: return 0.5;
    case 1: return 1.0;
    case 2: return 2.0;
    default: return 4.0;
    }
}

double PMPathView::zoomInScale(double scale) {
    if (scale == 0.25)
        return 0.5;
    if (scale == 0.1)
        return 0.25;
    if (scale >= 10)
        return scale;
    return scale + 0.5;
}

double PMPathView::zoomOutScale(double scale) {
    if (scale > 0.5)
        return scale - 0.5;
    if (scale == 0.5)
        return 0.25;
    if (scale == 0.25)
        return 0.1;
    return scale;
}

std::int64_t PMPathView::zoomPopupIndexForScale(double scale) {
    for (std::int64_t i = 0; i < 4; ++i)
        if (scaleForZoomPopupIndex(i) == scale)
            return i;
    return -1;
}

QString PMPathView::zoomTitleForScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0)
        return QStringLiteral("100");
    return QString::number(std::llround(scale * 100));
}

std::optional<double> PMPathView::scaleForTypedZoom(const QString& text) {
    QString number = text.trimmed();
    if (number.endsWith(QLatin1Char('%')))
        number = number.chopped(1).trimmed();
    bool ok = false;
    double percent = QLocale().toDouble(number, &ok);
    if (!ok)
        percent = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(percent))
        return std::nullopt;
    return std::clamp(percent / 100.0, kMinimumZoomScale, kMaximumZoomScale);
}

void PMPathView::zoom(std::int64_t popupIndex) {
    setScale(scaleForZoomPopupIndex(popupIndex));
    updateViewScale();
}

// A step the table leaves unchanged does nothing else.
void PMPathView::zoomStepTo(double next) {
    if (next == scale_)
        return;
    setScale(next);
    updateViewScale();
}

void PMPathView::zoomIn() { zoomStepTo(zoomInScale(scale_)); }

void PMPathView::zoomOut() { zoomStepTo(zoomOutScale(scale_)); }

void PMPathView::_setScale(double scale) {
    setScale(scale);
    scaleUnitSquareToSize({scale_, scale_});
    updateShadow();
}

void PMPathView::updateViewScale() {
    scaleUnitSquareToSize({scale_, scale_});
    updateShadow();
}

void PMPathView::scaleUnitSquareToSize(cg::Size size) {
    const double f = size.width / currentScaleUnit_;
    // A scale that is not positive and finite never reaches the view.
    if (!(f > 0) || !std::isfinite(f) || !std::isfinite(size.width))
        return;
    currentScaleUnit_ = size.width;
    setFrame({0, 0, frame_.size.width * f, frame_.size.height * f});
}

void PMPathView::updateShadow() {
    viewShadowOffset_ = {0, -3 / scale_};
    viewShadowBlurRadius_ = 4 / scale_;
}

void PMPathView::animatePathDrawing() {
    if (!showCanvasObjectsWhenAnimatePath_)
        setNeedsClearDrawing();
}

// ---- Toolbar ----

std::optional<bool> PMPathView::validateToolbarItem(const QString& action) const {
    // The whole bar asks after every selection change: the selection is counted and resolved
    // only for the items that depend on it.
    const std::size_t count = selectedIndexPaths_ ? selectedIndexPaths_->size() : 0;
    auto anyOf = [this](auto test) {
        const GroupList selected = selectedPathContainers();
        return std::any_of(selected.begin(), selected.end(), test);
    };
    if (action == QStringLiteral("unionSelected:") || action == QStringLiteral("differenceSelected:") ||
        action == QStringLiteral("intersectionSelected:") || action == QStringLiteral("substractSelected:"))
        return count >= 2 && !anyOf([](const auto& layer) {
                   return layer->shapeType() == PMShapeTypeGroup || layer->shapeType() == PMShapeTypeText;
               });
    if (action == QStringLiteral("front:") || action == QStringLiteral("back:") ||
        action == QStringLiteral("mirrorHorizontal:") || action == QStringLiteral("mirrorVertical:"))
        return count > 0;
    if (action == QStringLiteral("group:"))
        return count >= 2;
    if (action == QStringLiteral("ungroup:"))
        return anyOf([](const auto& layer) { return layer->shapeType() == PMShapeTypeGroup; });
    return std::nullopt;
}
