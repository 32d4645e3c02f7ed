/*
 * Stacks sections under drawn title bars and reports presses on their add buttons. The bar of the
 * first shown section is painted by the split view itself, the later ones by handles that
 * createHandle supplies; both end in drawDividerInRect, and presses from both end in pressAt. All
 * bar, button and title positions derive from titleBarRectForIndex in the split view's
 * coordinates, so handles convert their points first. Dragging a divider or resizing the view
 * posts the same notification.
 */
#include "foundation/ui/ZVSplitView.h"

#include "foundation/PMGlobalHelper.h"
#include "platform/ui/SplitViewNotifications.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The divider above a section: its title bar, and the add button within it.
class ZVSplitViewHandle : public QSplitterHandle {
public:
    ZVSplitViewHandle(Qt::Orientation orientation, ZVSplitView* parent) : QSplitterHandle(orientation, parent) {
        setMouseTracking(true);
    }

protected:
    // The cast holds because these handles are made with a ZVSplitView as their parent.
    ZVSplitView* view() const { return static_cast<ZVSplitView*>(splitter()); }
    int index() const {
        // Handle i stands before section i, and QSplitter keeps handle 0 hidden, so the search
        // starts at 1.
        for (int i = 1; i < splitter()->count(); ++i)
            if (splitter()->handle(i) == this)
                return i;
        return -1;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int i = index();
        if (i < 0)
            return;
        if (view()->titles().isEmpty()) {
            painter.fillRect(rect(), view()->dividerColor());
            return;
        }
        // The drawing code uses split view coordinates. For a handle at y = 200 the shift is -200,
        // so a bar at y = 200 lands on the handle's own top row.
        painter.translate(-pos());
        view()->drawDividerInRect(painter, view()->titleBarRectForIndex(i), i);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A press taken here must not reach the base class, which would begin a divider drag.
        if (event->button() == Qt::LeftButton && view()->pressAt(mapToParent(event->position().toPoint())))
            return;
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The arrow over the add button of section 1; the resize cursor elsewhere on the bar.
        const bool overButton = view()->addButtonIndexAt(mapToParent(event->position().toPoint())) == 1;
        setCursor(overButton ? Qt::ArrowCursor : Qt::SplitVCursor);
        QSplitterHandle::mouseMoveEvent(event);
    }
};

QColor strokeColor() { return PMGlobalHelper::isDarkMode() ? QColor("#2D2E30") : QColor("#D4D4D5"); }

} // namespace

ZVSplitView::ZVSplitView(QWidget* parent) : QSplitter(Qt::Vertical, parent) { commonInit(); }

void ZVSplitView::commonInit() {
    // titleBarRectForIndex uses the same constant as the bar height, so the handles must be
    // exactly this thick.
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(true);
    dividerColor_ = defaultDividerColor();
    addButtonSize_ = QSize(14, 14);
    setMouseTracking(true);
    // A dragged divider lays the sections out again: observers hear of it.
    connect(this, &QSplitter::splitterMoved, this,
            [this](int, int) { ui::SplitViewNotifications::defaultCenter().postDidResizeSubviews(this); });
}

void ZVSplitView::resizeEvent(QResizeEvent* event) {
    // The base class lays out the sections first, so observers of the notification find the new
    // sizes.
    QSplitter::resizeEvent(event);
    ui::SplitViewNotifications::defaultCenter().postDidResizeSubviews(this);
}

QColor ZVSplitView::defaultDividerColor() { return PMGlobalHelper::isDarkMode() ? QColor("#2D2E30") : QColor("#DCDCDC"); }

void ZVSplitView::setTitles(const QStringList& titles) {
    titles_ = titles;
    // Section 0's bar takes a strip at the top only while titles are shown.
    setContentsMargins(0, titles_.isEmpty() ? 0 : kDividerThickness, 0, 0);
    update();
    // The handles are widgets of their own and paint the later titles, so each is told to repaint.
    for (int i = 1; i < count(); ++i)
        handle(i)->update();
}

void ZVSplitView::setEnableButtonViewIndexes(std::set<int> indexes) {
    enableButtonViewIndexes_ = std::move(indexes);
    update();
}

void ZVSplitView::setDividerColor(const QColor& color) {
    dividerColor_ = color;
    update();
}

QSplitterHandle* ZVSplitView::createHandle() { return new ZVSplitViewHandle(orientation(), this); }

int ZVSplitView::firstShownSection() const {
    // isHidden is about the section's own state; isVisible would also be false for each section
    // while the window is not on screen.
    for (int i = 0; i < count(); ++i)
        if (!widget(i)->isHidden())
            return i;
    return -1;
}

QRect ZVSplitView::titleBarRectForIndex(int index) const {
    // The first section shown has the strip at the top (its divider is not shown); a hidden
    // section has no bar.
    const int first = firstShownSection();
    // With section 0 hidden and 1 and 2 shown, index 1 gets the top strip, index 0 an empty
    // rectangle and index 2 the place of its handle. When no section is shown, index 0 still
    // answers the strip.
    if (index == first || (index <= 0 && first < 0))
        return QRect(0, 0, width(), kDividerThickness);
    if (index < 0 || index >= count() || widget(index)->isHidden())
        return {};
    const QRect handleRect = handle(index)->geometry();
    return QRect(0, handleRect.y(), width(), kDividerThickness);
}

QRect ZVSplitView::addKeypathRectForIndex(int index) const {
    const QRect bar = titleBarRectForIndex(index);
    if (bar.isNull())
        return {};
    // A bar 300 wide at y = 100 puts the 14 by 14 square at x = 300 - 14 - 5 = 281 and y = 100 + 3
    // = 103.
    return QRect(bar.width() - addButtonSize_.width() - 5, bar.y() + (kDividerThickness - addButtonSize_.height()) / 2,
                 addButtonSize_.width(), addButtonSize_.height());
}

int ZVSplitView::addButtonIndexAt(QPoint point) const {
    for (int i = 0; i < count(); ++i)
        if (addKeypathRectForIndex(i).contains(point))
            return i;
    return -1;
}

bool ZVSplitView::pressAt(QPoint point) {
    const int index = addButtonIndexAt(point);
    if (index < 0)
        return false;
    // The press counts as taken even without a delegate, so the square does not start a drag.
    if (delegate2_)
        delegate2_->splitViewPressedAddButton(*this, index, widget(index));
    return true;
}

QFont ZVSplitView::titleFont() {
    QFont font(QStringLiteral("Helvetica Neue"), 12);
    font.setWeight(QFont::Medium);
    return font;
}

QRect ZVSplitView::titleTextRectForIndex(int index) const {
    const QRect bar = titleBarRectForIndex(index);
    if (bar.isNull() || index < 0 || index >= titles_.size())
        return {};
    const QFontMetrics metrics(titleFont());
    const int textWidth = metrics.horizontalAdvance(titles_[index]) + 2;
    QRect text((bar.width() - textWidth) / 2, bar.y(), textWidth, bar.height());
    // Example: on a bar 100 wide the button starts at 81, so the limit is 77. A text 80 wide spans
    // 10 to 89, is moved to end at 76, which puts its left at -3, and is then cut to start at 4,
    // leaving 73 for the elided title.
    if (enableButtonViewIndexes_.count(index)) {
        constexpr int kGap = 4;
        const int limit = addKeypathRectForIndex(index).left() - kGap;
        if (text.right() >= limit)
            text.moveRight(limit - 1);
        if (text.left() < kGap)
            text.setLeft(kGap);
    }
    return text;
}

QString ZVSplitView::displayedTitleForIndex(int index) const {
    if (index < 0 || index >= titles_.size())
        return {};
    const QRect text = titleTextRectForIndex(index);
    // On a very narrow bar the cut rectangle can have a negative width, which is clamped to 0
    // here.
    return QFontMetrics(titleFont()).elidedText(titles_[index], Qt::ElideRight, std::max(0, text.width()));
}

void ZVSplitView::drawDividerInRect(QPainter& painter, const QRect& rect, int index) const {
    painter.save();
    // For a rect at (0, 100) sized 300 by 20 the fill covers (-1, 98) sized 302 by 24, and the
    // outline runs along (0, 99) sized 300 by 22.
    const QRect bar = rect.adjusted(-1, -2, 1, 2);
    painter.fillRect(bar, dividerColor_);
    painter.setPen(QPen(strokeColor(), 2));
    painter.drawRect(bar.adjusted(1, 1, -1, -1));
    if (index >= 0 && index < titles_.size()) {
        painter.setFont(titleFont());
        painter.setPen(palette().color(QPalette::ButtonText));
        QRect text = titleTextRectForIndex(index);
        // The title follows the given rect vertically, but the add button is placed from the
        // section's own bar, so callers pass titleBarRectForIndex of the same index.
        text.moveTop(rect.y());
        painter.drawText(text, Qt::AlignCenter, displayedTitleForIndex(index));
    }
    if (enableButtonViewIndexes_.count(index)) {
        // The add button: a plus in a rounded square.
        const QRectF square = QRectF(addKeypathRectForIndex(index)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset lets the 1-wide antialiased outline cover whole pixels: a square
        // from 281 to 295 is drawn from 281.5 to 294.5.
        painter.drawRoundedRect(square, 3, 3);
        const QPointF c = square.center();
        painter.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
    }
    painter.restore();
}

void ZVSplitView::paintEvent(QPaintEvent* event) {
    QSplitter::paintEvent(event);
    const int first = firstShownSection();
    if (titles_.isEmpty() || first < 0)
        return;
    // The top strip lies in the contents margin, where no handle paints.
    QPainter painter(this);
    drawDividerInRect(painter, titleBarRectForIndex(first), first);
}

void ZVSplitView::mousePressEvent(QMouseEvent* event) {
    // Presses on the top strip arrive here, already in the split view's coordinates.
    if (event->button() == Qt::LeftButton && pressAt(event->position().toPoint()))
        return;
    QSplitter::mousePressEvent(event);
}

void ZVSplitView::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Qt::ArrowCursor);
    QSplitter::mouseMoveEvent(event);
}
