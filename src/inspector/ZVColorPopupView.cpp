/*
 * Paints one menu row and keeps the highlight exclusive among rows that share no pointers to each
 * other. Hover events go through setHighlighted(), and a row gaining the highlight posts a
 * notification carrying its own address, on which the other rows drop theirs. A release records
 * its position, closes the enclosing menu and then triggers the row's action, in that order.
 * Geometry handed to callers counts y upwards, so painting and mouse handling convert from Qt's
 * downward y.
 */
#include "inspector/ZVColorPopupView.h"

#include <QAction>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ZVColorPopupView::ZVColorPopupView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    ns::NotificationCenter::defaultCenter().addObserver(this, kZVColorPopupMouseEnterNotification, ns::Value(),
                                                        [this](const ns::Notification& n) { mouseEnteredNotification(n); });
}

// The observer's closure holds a raw `this`, so it must be unregistered before the row is gone.
ZVColorPopupView::~ZVColorPopupView() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

ZVColorPopupView* ZVColorPopupView::viewWithFrame(cg::Rect frame, const cg::Color& color, const QString& title,
                                                  QWidget* parent) {
    auto* row = new ZVColorPopupView(parent);
    row->setFixedSize(int(frame.size.width), int(frame.size.height));
    row->color_ = color;
    row->title_ = title;
    return row;
}

void ZVColorPopupView::setTitle(const QString& title) {
    if (title == title_)
        return;
    title_ = title;
    redraw();
}

void ZVColorPopupView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    redraw();
    // Only gaining the highlight is announced; losing it posts nothing, so rows cannot answer one
    // another in a loop.
    if (highlighted)
        ns::NotificationCenter::defaultCenter().postNotificationName(kZVColorPopupMouseEnterNotification,
                                                                     ns::Value(std::int64_t(reinterpret_cast<quintptr>(this))));
}

cg::Rect ZVColorPopupView::closeRect() const { return {{double(width()) - 16, 5}, {10, 10}}; }

void ZVColorPopupView::enterEvent(QEnterEvent* event) {
    setHighlighted(true);
    QWidget::enterEvent(event);
}

void ZVColorPopupView::leaveEvent(QEvent* event) {
    setHighlighted(false);
    QWidget::leaveEvent(event);
}

// Another row took the highlight (also when this one missed its leave event).
void ZVColorPopupView::mouseEnteredNotification(const ns::Notification& n) {
    // The posting row hears its own notification too and must keep its highlight.
    if (n.object.toInteger() == std::int64_t(reinterpret_cast<quintptr>(this)))
        return;
    if (highlighted_) {
        highlighted_ = false;
        redraw();
    }
}

void ZVColorPopupView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // Stored before the trigger, so the action's handler can compare it with closeRect(). In a row
    // 22 high, a release 10 below the top is stored as y = 12.
    prevClickedLocation_ = {p.x(), double(height()) - p.y()};
    // A local copy, because closing the menu may destroy this row; it turns null if the action
    // itself is deleted.
    QPointer<QAction> action = action_;
    // Close the menu first: the action may delete the named colour and with it this row.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            menu->close();
            break;
        }
    if (action)
        action->trigger();
}

void ZVColorPopupView::redraw() {
    // Counts requests, not paints: Qt may merge several update() calls into one paintEvent().
    ++redraws_;
    update();
}

void ZVColorPopupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    // Leaves 3.5 above and below: height 22 gives a swatch of 15, and the title starts at 3.5 + 15
    // + 10 = 28.5.
    const double s = h - 7;
    QColor text = palette().color(QPalette::WindowText);
    if (highlighted_) {
        painter.fillRect(rect(), QColor(0x12, 0x59, 0xF1));
        text = Qt::white;
    }
    // Swatch at (3.5, 3.5, s, s) y up: the same square from the top in Qt's coordinates.
    QPainterPath swatch;
    swatch.addRoundedRect(QRectF(3.5, h - 3.5 - s, s, s), 3, 3);
    painter.fillPath(swatch, color_.toQColor());
    painter.strokePath(swatch, QPen(QColor(0x8A, 0x8A, 0x8A), 1));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRectF(3.5 + s + 10, 0, 200, h), Qt::AlignLeft | Qt::AlignVCenter, title_);
    if (!highlighted_)
        return;
    // The delete cross inside the close square's 9 × 9 points.
    const cg::Rect f = closeRect();
    const double x = f.origin.x;
    // For height 22 this is 22 - (5 + 10) = 7.
    const double top = h - (f.origin.y + f.size.height); // the square's top edge in Qt's y
    static const double kCross[12][2] = {{1, 8.5}, {4, 5.5}, {1, 2.5}, {2.5, 1},  {5.5, 4},  {8.5, 1},
                                         {10, 2.5}, {7, 5.5}, {10, 8.5}, {8.5, 10}, {5.5, 7}, {2.5, 10}};
    QPainterPath cross;
    cross.moveTo(x + kCross[0][0], top + kCross[0][1]);
    for (int i = 1; i < 12; ++i)
        cross.lineTo(x + kCross[i][0], top + kCross[i][1]);
    cross.closeSubpath();
    painter.fillPath(cross, QColor::fromRgbF(0.835f, 0.832f, 0.832f));
}
