/*
 * Draws and drives the dragging of a named value from its row in the bindings panel onto a control
 * or a canvas layer. A press on the handle looks up the row's value and opens the drag, moves
 * re-run the hit test and redraw the connector, and the release binds the target or hands the
 * value to a layer. Mouse points are converted to the root window's coordinates first, because the
 * hit test, the overlay and the drop share that one space. Target, permission and dragged value
 * live in the handle between events, so the steps must run in the order begin, move, end.
 */
#include "inspector/ZVBindDragView.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "bindings/ZVBindProperty.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "foundation/ui/PMTextField.h"
#include "inspector/InspectorBindings.h"
#include "inspector/PMStepTextField.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UndoScopes.h"

#include <QAbstractSpinBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// ---- Row ----

ZVBindRowView::ZVBindRowView(const std::shared_ptr<ZVBindProperty>& property, QWidget* parent)
    : QWidget(parent), property_(property) {
    // The horizontal layout is fixed: handle from 6 to 20, swatch from 28.5 to 43.5, name from 52.
    // Moving one of them means adjusting the others, here, in swatchRect() and in paintEvent().
    setFixedHeight(24);
    setMinimumWidth(150);
    auto* handle = new ZVBindDragView(this);
    handle->setGeometry(6, 5, 14, 14);
    setToolTip(QObject::tr("Drag the handle onto a layer to give it this colour"));
}

// The panel keeps this row as its client after showFor(), so the row has to withdraw before it
// dies. Asking whether the panel exists first keeps teardown from creating one just to leave it.
ZVBindRowView::~ZVBindRowView() {
    if (ui::ColorPanel::sharedColorPanelExists())
        ui::ColorPanel::shared().deactivate(this);
}

// The row holds its value weakly, so a removed value makes this do nothing, as does a value of
// another kind.
void ZVBindRowView::editColor() {
    std::shared_ptr<ZVBindProperty> p = property_.lock();
    if (!p || p->object().kind() != ns::ValueKind::Color)
        return;
    // As every well does: the well the panel fed before lets it go (and drops its active mark).
    ui::ColorPanel::shared().showFor(this, p->object().toColor());
    update();
}

// The scope is opened before the value changes so that the undo step recorded by the change
// carries this name. A pick that arrives after the value is gone is dropped.
void ZVBindRowView::colorPanelDidPickColor(const cg::Color& color) {
    if (std::shared_ptr<ZVBindProperty> p = property_.lock()) {
        ns::UndoActionNameScope name(p->undoManager(), tr("Change Color"));
        p->setObject(ns::Value(color));
    }
}

// The clickable area is the swatch grown by 2 on each side, x from 26.5 to 45.5, which still stays
// clear of the handle ending at 20.
void ZVBindRowView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && swatchRect().adjusted(-2, -2, 2, 2).contains(event->position())) {
        editColor();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZVBindRowView::paintEvent(QPaintEvent*) {
    std::shared_ptr<ZVBindProperty> p = property_.lock();
    if (!p)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath swatch;
    swatch.addRoundedRect(swatchRect(), 3, 3);
    if (p->object().kind() == ns::ValueKind::Color)
        painter.fillPath(swatch, p->object().toColor().toQColor());
    painter.strokePath(swatch, QPen(QColor(0x8A, 0x8A, 0x8A), 1));
    painter.setPen(palette().color(QPalette::WindowText));
    // The 56 is the left offset of 52 plus a right margin of 4: a row 150 wide leaves 94 for the
    // name, which is elided to that same width.
    painter.drawText(QRectF(52, 0, width() - 56, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(p->name(), Qt::ElideRight, width() - 56));
}

// ---- Overlay ----

ZVBindConnectorOverlay::ZVBindConnectorOverlay(QWidget* window) : QWidget(window) {
    // Needed for the drop as well as for the mouse: childAt() passes over widgets with this
    // attribute, so endDrag() finds the canvas beneath although the overlay covers the whole
    // window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    hide();
}

void ZVBindConnectorOverlay::setConnector(QPointF start, QPointF end) {
    start_ = start;
    end_ = end;
    hasConnector_ = true;
    // The window may have been resized since the overlay was made, so its geometry is taken anew
    // on each call; raise() puts it above siblings added later.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    update();
}

void ZVBindConnectorOverlay::setHighlight(const QRectF& rect) {
    highlight_ = rect;
    update();
}

void ZVBindConnectorOverlay::clear() {
    hasConnector_ = false;
    highlight_ = QRectF();
    hide();
}

// The outline depends on the connector: a highlight set without one is not painted.
void ZVBindConnectorOverlay::paintEvent(QPaintEvent*) {
    if (!hasConnector_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!highlight_.isEmpty()) {
        QPainterPath outline;
        outline.addRoundedRect(highlight_, 3, 3);
        painter.strokePath(outline, QPen(QColor(0x00, 0x7A, 0xFF), 2));
    }
    const QColor line(0x4D, 0xB1, 0xFF);
    // A soft grey shadow under the line, then the line and the dot at its start.
    painter.setPen(QPen(QColor(0x82, 0x82, 0x82, 170), 3));
    painter.drawLine(start_, end_);
    painter.setPen(QPen(line, 2));
    painter.drawLine(start_, end_);
    painter.setBrush(line);
    painter.drawEllipse(start_, 2, 2);
}

// ---- Handle ----

ZVBindDragView::ZVBindDragView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::OpenHandCursor);
    setFixedSize(14, 14);
}

void ZVBindDragView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(rect()).center(), 2.5, 2.5);
}

QWidget* ZVBindDragView::rootView() const { return window(); }

// Walks up from the handle to the nearest enclosing row. The result is null when there is no such
// row or its value no longer exists, and the drag then runs without a value to drop.
std::shared_ptr<ZVBindProperty> ZVBindDragView::draggedProperty() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* row = qobject_cast<ZVBindRowView*>(w))
            return row->objectValue();
    return nullptr;
}

QWidget* ZVBindDragView::checkIfContainPoint(QPoint point, QWidget* view, QWidget* root) {
    if (!view || !view->isVisible() || !root)
        return nullptr;
    // The frame is worked out in root coordinates, so the same point serves at every depth. A
    // child reaching outside its parent is not found there, since the parent has already refused
    // the point.
    const QRect frame(view->mapTo(root, QPoint(0, 0)), view->size());
    if (!frame.contains(point))
        return nullptr;
    QWidget* answer = view;
    for (QObject* child : view->children()) {
        auto* sub = qobject_cast<QWidget*>(child);
        if (!sub || sub->isWindow() || qobject_cast<QAbstractSpinBox*>(sub) || qobject_cast<ZVBindConnectorOverlay*>(sub))
            continue;
        QWidget* found = checkIfContainPoint(point, sub, root);
        if (!found)
            continue;
        answer = found;
        // A match deeper than the child itself ends the search, while a bare child is kept but can
        // be replaced by a later sibling. With leaves A and B both under the point B wins; if A
        // has a matching child, that child wins and B is not tested.
        if (found != sub)
            break;
    }
    return answer;
}

bool ZVBindDragView::canBindToBindProperty(QWidget* target, const ZVBindProperty& property) {
    return qobject_cast<PMStepTextField*>(target) && property.bindType() == ZVBindTypeNumber;
}

// Finds what the control shows through its "value" binding, then binds the owner of that property
// to the named value. It returns false when the control has no such binding, the observed object
// is gone, or the owner refuses.
bool ZVBindDragView::handleBindProperty(const std::shared_ptr<ZVBindProperty>& property, QWidget* target) {
    if (!property || !target)
        return false;
    std::optional<ns::BindingInfo> info;
    if (auto* field = qobject_cast<PMTextField*>(target))
        info = field->infoForBinding(QStringLiteral("value"));
    if (!info)
        if (ControlBinding* binding = ControlBinding::find(target))
            info = binding->infoForBinding(InspectorBinders::kValue);
    if (!info)
        return false;
    std::shared_ptr<ns::Object> observed = info->observedObject.lock();
    // Splits the path at its last dot into owner and property: "a.b.c" gives the owner path "a.b"
    // and the key "c". Without a dot the result is -1 and with a leading dot 0; both leave no
    // owner path and are refused.
    const qsizetype dot = info->keyPath.lastIndexOf(u'.');
    if (!observed || dot <= 0)
        return false;
    const ns::Value ownerValue = observed->valueForKeyPath(info->keyPath.left(dot));
    std::shared_ptr<ns::Object> owner = ownerValue.toObject();
    const QString key = info->keyPath.mid(dot + 1);
    std::int64_t index = ns::NotFound;
    // A keyframe attribute holds a value per keytime, so the binding needs the index of the
    // selected one; without a selection there is nothing definite to bind.
    if (auto attribute = std::dynamic_pointer_cast<ZVKeyFrameAttribute>(owner)) {
        index = attribute->selectedKeytimeIndex();
        if (index == ns::NotFound)
            return false;
    }
    // An owner already bound to the value there stays as it is.
    if (ZVBindProperty::bindPropertyFromOwner(owner.get(), ZVBindProperty::indexedKeypath(key, index)) != property &&
        !property->setBindedObjectWithOwner(owner, key, index))
        return false;
    // The current value is written through the observed object and the full path, the same route
    // the control is bound to, so the target takes the value at once and not at its next change.
    observed->setValueForKeyPath(property->object(), info->keyPath);
    return true;
}

// The notification goes out even when no value was found, so listeners must accept a null object.
// The overlay is made on the first drag and reused afterwards.
void ZVBindDragView::beginDrag() {
    dragging_ = draggedProperty();
    inDrag_ = true;
    dropAllowed_ = false;
    target_ = nullptr;
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVWillDragConnectorNotification, ns::Value(dragging_));
    if (!overlay_)
        overlay_ = new ZVBindConnectorOverlay(rootView());
}

void ZVBindDragView::dragTo(QPoint end) {
    if (!inDrag_)
        return;
    QWidget* root = rootView();
    const QPointF start = QRectF(mapTo(root, QPoint(0, 0)), QSizeF(size())).center();
    QWidget* target = nullptr;
    for (QObject* child : root->children()) {
        auto* sub = qobject_cast<QWidget*>(child);
        // The overlay spans the window and would otherwise contain every point, so it is left out
        // of the hit test.
        if (!sub || sub->isWindow() || sub == overlay_)
            continue;
        if (QWidget* found = checkIfContainPoint(end, sub, root))
            target = found;
    }
    target_ = target;
    dropAllowed_ = target && dragging_ && canBindToBindProperty(target, *dragging_);
    QPointF drawnEnd = end;
    if (dropAllowed_) {
        const QRectF frame(target->mapTo(root, QPoint(0, 0)), QSizeF(target->size()));
        overlay_->setHighlight(frame.adjusted(-2, -2, 2, 2));
        // Over an accepting control the line snaps to the middle of its left edge: a control at
        // (200, 40) sized 60 by 20 gives the end point (200, 50), wherever the pointer is inside
        // it.
        drawnEnd = QPointF(frame.left(), frame.center().y());
    } else if (overlay_) {
        overlay_->setHighlight(QRectF());
    }
    if (overlay_)
        overlay_->setConnector(start, drawnEnd);
}

void ZVBindDragView::endDrag(QPoint end) {
    if (!inDrag_)
        return;
    // Repeats the hit test at the release point, so the drop does not rely on the last move event.
    // It must come before inDrag_ is cleared, since dragTo() does nothing outside a drag.
    dragTo(end);
    inDrag_ = false;
    std::shared_ptr<ZVBindProperty> property = std::move(dragging_);
    // What the drop binds or colours is one step (none when it lands on nothing).
    ns::UndoActionNameScope name(property ? property->undoManager() : nullptr, tr("Bind Color"));
    if (dropAllowed_)
        handleBindProperty(property, target_);
    // A layer of the canvas under the pointer takes the value.
    QWidget* root = rootView();
    // Climbs from the deepest widget under the pointer until it meets a canvas, and stops at the
    // first one.
    if (property)
        for (QWidget* w = root->childAt(end); w; w = w->parentWidget())
            if (auto* canvasWidget = qobject_cast<KMPathCanvasWidget*>(w)) {
                const QPoint local = canvasWidget->mapFrom(root, end);
                const std::shared_ptr<KMPathView>& canvas = canvasWidget->canvas();
                const double s = canvas && canvas->scale() > 0 ? canvas->scale() : 1;
                // Widget points run downwards from the top and are scaled, canvas points run
                // upwards: in a widget 400 high at scale 2, the local point (100, 100) becomes
                // (50, 150).
                if (canvas)
                    if (auto layer = std::dynamic_pointer_cast<ZVPathGroup>(canvas->pathContainerAtPoint(
                            {local.x() / s, (canvasWidget->height() - local.y()) / s})))
                        layer->handleBindingPropertySet(property);
                break;
            }
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVDidDragConnectorNotification, ns::Value(property));
    if (overlay_)
        overlay_->clear();
    target_ = nullptr;
    dropAllowed_ = false;
}

void ZVBindDragView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    beginDrag();
    // Draws the connector on the press itself, before the pointer has moved.
    dragTo(mapTo(rootView(), event->position().toPoint()));
    event->accept();
}

void ZVBindDragView::mouseMoveEvent(QMouseEvent* event) {
    dragTo(mapTo(rootView(), event->position().toPoint()));
    event->accept();
}

void ZVBindDragView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        endDrag(mapTo(rootView(), event->position().toPoint()));
    event->accept();
}
