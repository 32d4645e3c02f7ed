// The ruler: drawing of the header, the playhead handle, scrubbing, markers and their menu.
#include "timeline/ZVSliderTableHeaderView.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVTimelineMarker.h"
#include "foundation/ColorHexString.h"
#include "platform/ca/Layer.h"
#include "platform/ca/Transaction.h"
#include "platform/cg/Font.h"
#include "platform/cg/Image.h"
#include "platform/ui/WidgetEventSource.h"
#include "timeline/ZVSliderTableView.h"
#include "timeline/ZVTimelineGeometry.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// A string that does not parse gives a default-made colour instead of an error.
cg::Color hexColor(const char* hex) { return colorWithHexString(QString::fromLatin1(hex)).value_or(cg::Color{}); }

// The handle's picture: a red tab pointing down at the playhead, 18 × 18 points.
std::shared_ptr<cg::Image> indicatorImage() {
    // Drawn on the first call and shared by later ones.
    static const std::shared_ptr<cg::Image> image = [] {
        QImage bitmap(36, 36, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::transparent);
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The 36-pixel bitmap stands for 18 points at two pixels each, so the path below is
        // written in points, with its tip at (9, 16), midway across the width.
        p.scale(2, 2);
        QPainterPath tab;
        tab.moveTo(3, 2);
        tab.lineTo(15, 2);
        tab.lineTo(15, 10);
        tab.lineTo(9, 16);
        tab.lineTo(3, 10);
        tab.closeSubpath();
        p.fillPath(tab, QColor(0xFF, 0x13, 0x00));
        p.setPen(QPen(QColor(0x80, 0x0A, 0x00), 1));
        p.drawPath(tab);
        // The painter has to let go of the bitmap before it is handed to the image.
        p.end();
        return std::make_shared<cg::Image>(bitmap, cg::Size{18, 18});
    }();
    return image;
}

QFont fontNamed(const QString& name, double size, double fallbackSize) {
    if (std::optional<cg::Font> font = cg::Font::fontWithName(name, size))
        return font->toQFont();
    return cg::Font::systemFontOfSize(fallbackSize).toQFont();
}

} // namespace

// ================= Header cell =================

const ns::NumberFormatter& ZVSliderTableHeaderCell::numberFormatter() {
    // Made on first use and then kept; a value given through the setter beforehand is used
    // instead. The font and colour getters below work the same way.
    if (!numberFormatter_) {
        ns::NumberFormatter f;
        f.setMaximumFractionDigits(1);
        f.setMinimumIntegerDigits(1);
        numberFormatter_ = f;
    }
    return *numberFormatter_;
}

const QFont& ZVSliderTableHeaderCell::headerFont() {
    if (!headerFont_)
        headerFont_ = fontNamed(QStringLiteral("HelveticaNeue-Medium"), 11, 10);
    return *headerFont_;
}

cg::Color ZVSliderTableHeaderCell::headerFillColor() {
    if (!headerFillColor_)
        headerFillColor_ = hexColor("#121212");
    return *headerFillColor_;
}

cg::Color ZVSliderTableHeaderCell::headerTextColor() {
    if (!headerTextColor_)
        headerTextColor_ = hexColor("#6D6D6D");
    return *headerTextColor_;
}

cg::Color ZVSliderTableHeaderCell::intervalColor() {
    if (!intervalColor_)
        intervalColor_ = hexColor("#C3C3C3");
    return *intervalColor_;
}

// Works in the table's x coordinates: the caller has already shifted the painter by the scroll
// offset. The visible rect only serves to leave out what is scrolled away. The fill comes first,
// then the markers, then either a title or the time axis, so text and ticks lie over the markers.
void ZVSliderTableHeaderCell::drawWithFrame(QPainter& painter, const cg::Rect& F, ZVSliderTableView& table) {
    const cg::Rect V = table.visibleRect();
    const QRectF frame(F.origin.x, F.origin.y, F.size.width, F.size.height);
    painter.fillRect(frame, headerFillColor().toQColor());
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);

    if (auto markers = table.markerArray()) {
        const QColor markerColor = hexColor("#B3A23E").toQColor();
        for (const auto& marker : markers->timelineMarkers()) {
            // A time that is not finite has no place on the axis.
            if (!marker || !std::isfinite(marker->markerTime()))
                continue;
            const double x = table.xLocationForTime(marker->markerTime());
            // A marker reaches 3 points to either side of its x, so with the visible range
            // starting at 100 one at 98 is still drawn, as it extends to 101.
            if (x + 3 < V.origin.x || x - 3 > V.origin.x + V.size.width)
                continue;
            // Runs from y -10 to 10, so only the lower half shows, at the top of the ruler.
            painter.fillRect(QRectF(x - 3, -10, 6, 20), markerColor);
        }
    }

    painter.setPen(headerTextColor().toQColor());
    // The names table takes this branch even with an empty title, because it has no time axis to
    // draw.
    if (!title_.isEmpty() || table.isKeypathTable()) {
        if (!titleFont_)
            titleFont_ = fontNamed(QStringLiteral("Helvetica"), 12, 12);
        painter.setFont(*titleFont_);
        const double midY = F.origin.y + F.size.height / 2;
        // Centres a box 16 points high: in a 22-point ruler it spans y 3 to 19. The lower bound of
        // 0 covers columns narrower than the 10-point indent.
        painter.drawText(QRectF(10, midY - 8, std::max(0.0, F.size.width - 10), 16), Qt::AlignLeft | Qt::AlignVCenter,
                         title_);
        return;
    }

    const double H = F.size.height;
    const zvtimeline::RulerLayout layout =
        zvtimeline::rulerLayout(F.origin.x, F.size.width, V.origin.x, V.origin.x + V.size.width,
                                table.minorIntervalDistance(), table.majorIntervalSecond());
    QPainterPath ticks;
    painter.setFont(headerFont());
    const QFontMetricsF metrics(headerFont());
    // Ticks rise from the bottom edge: with a height of 22 a major one runs from 22 to 15 and a
    // minor one from 22 to 19. They are gathered in one path and stroked after the loop.
    for (const zvtimeline::RulerTick& tick : layout.ticks) {
        ticks.moveTo(tick.x, H);
        ticks.lineTo(tick.x, H - (tick.major ? 7 : 3));
        // drawText takes the baseline, so adding the ascent puts the top of the label at y -2.
        if (tick.major)
            painter.drawText(QPointF(tick.x - 5, -2 + metrics.ascent()), tick.label);
    }
    painter.strokePath(ticks, QPen(intervalColor().toQColor(), 0.8));
}

// ================= Ruler view =================

ZVSliderTableHeaderView::ZVSliderTableHeaderView(ZVSliderTableView* owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
    setMouseTracking(false);
    // Qt does not erase the background before a paint, so paintEvent has to cover the ruler
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    eventSource_ = std::make_shared<ui::WidgetEventSource>(this);
}

ZVSliderTableHeaderView::~ZVSliderTableHeaderView() = default;

double ZVSliderTableHeaderView::scrollX() const { return owner_ ? owner_->visibleRect().origin.x : 0; }

std::shared_ptr<ca::Layer> ZVSliderTableHeaderView::indicatorHandleLayer() {
    if (!owner_ || owner_->isKeypathTable())
        return nullptr;
    if (!handle_) {
        handle_ = ca::Layer::layer();
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        handle_->setFrame({-10, 8, 18, 18});
        handle_->setContents(indicatorImage());
        handle_->setZPosition(100000);
        // The table moves its ruler layer against the sideways scroll, so the handle's x can be
        // given in table coordinates and needs no update when the table scrolls.
        owner_->rulerLayer()->addSublayer(handle_);
        ca::Transaction::commit();
    }
    return handle_;
}

// Does nothing where there is no handle. An x that is not finite leaves the handle where it was;
// the point's y is not read, so it needs no check.
void ZVSliderTableHeaderView::setIndicatorHandleAtPoint(cg::Point p) {
    std::shared_ptr<ca::Layer> handle = indicatorHandleLayer();
    if (!handle || !std::isfinite(p.x))
        return;
    handle->setPosition({p.x, handle->position().y});
}

// The inverse of locationOfEvent. With a height of 22 and a scroll of 100, the ruler point (130,
// 5) becomes (30, 17) in the widget, and locationOfEvent turns that back into (130, 5).
ui::Event ZVSliderTableHeaderView::eventAtPoint(ui::EventType type, cg::Point p, std::uint64_t modifiers) const {
    return ui::Event::mouse(type, {p.x - scrollX(), double(height()) - p.y}, modifiers);
}

ui::Event ZVSliderTableHeaderView::nextDragOrUp() { return eventSource_->nextDragOrUp(); }

// Adds the scroll offset of the moment of the call, so the same event maps to another table x once
// the table has scrolled during a drag.
cg::Point ZVSliderTableHeaderView::locationOfEvent(const ui::Event& event) const {
    return {event.locationInWindow.x + scrollX(), double(height()) - event.locationInWindow.y};
}

void ZVSliderTableHeaderView::paintEvent(QPaintEvent*) {
    if (!owner_)
        return;
    QPainter painter(this);
    const double sx = scrollX();
    painter.save();
    painter.translate(-sx, 0);
    cell_.drawWithFrame(painter, {0, 0, owner_->columnWidth(), double(height())}, *owner_);
    // The shift is undone before the layers are drawn, because they carry the scroll in their own
    // positions and would otherwise move twice.
    painter.restore();
    owner_->drawLayers(painter, 0, size());
}

void ZVSliderTableHeaderView::mousePressEvent(QMouseEvent* event) {
    // On macOS Qt reports the Control key as the Meta modifier, so a Control-click opens the menu
    // like a right click.
    const bool right = event->button() == Qt::RightButton ||
                       (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (event->button() != Qt::LeftButton && !right)
        return;
    ui::Event e = ui::eventFromQtMouse(*event, right ? ui::EventType::RightMouseDown : ui::EventType::LeftMouseDown,
                                       height());
    // Set before the handlers run, since a press may enter a drag loop that takes its events from
    // this source.
    eventSource_->setLastLocation(e.locationInWindow);
    if (right)
        rightMouseDown(e);
    else
        mouseDown(e);
}

void ZVSliderTableHeaderView::mouseDown(const ui::Event& event) {
    if (!owner_)
        return;
    // Changing the focus runs other code, which could delete this view or the table, so both are
    // checked again before members are used.
    QPointer<ZVSliderTableHeaderView> guard(this);
    owner_->setAsFirstResponder();
    owner_->setFocus(Qt::MouseFocusReason);
    if (!guard || !owner_ || owner_->isKeypathTable())
        return;
    // Markers get the press first, and the playhead is scrubbed only if none took it.
    if (owner_->handleIfHaveMarkerWithEvent(event))
        return;
    scrub(event);
}

// Handles the whole drag between startEventFromMouse and endEventFromMouse. The callback holds
// local variables by reference, so it may be called only while checkSnapWithEventSnapValues is
// running. During the drag the playhead follows `p`; the finishing call sets it from `guide`.
void ZVSliderTableHeaderView::scrub(const ui::Event& press) {
    ZVSliderTableView& table = *owner_;
    table.startEventFromMouse();
    std::shared_ptr<ZVAnimationListController> controller = table.animationController();
    // The end time of the current animation. It stays 0 without a controller or an animation, and
    // then any positive time counts as past the end.
    double T = 0;
    if (controller)
        if (std::shared_ptr<ZVAnimation> animation = controller->currentAnimation())
            T = animation->toTime();
    bool scrollAgain = true;
    const cg::Point pressPoint = locationOfEvent(press);
    checkSnapWithEventSnapValues(
        *this, press, zvtimeline::kScrubSnapDistance, table.snapXLocations(), {}, {},
        [&](bool, bool, bool, cg::Point p, cg::Point guide, bool finished, const ui::Event&) {
            if (finished) {
                table.setTimeIndicatorAtPoint(guide);
                if (controller)
                    controller->updateAnimatorInfoWithPlayheadTimeText();
                return;
            }
            // A pointer at the press point neither scrolls nor moves the playhead; the finishing
            // call still sets it.
            if (p == pressPoint)
                return;
            const double t = table.timeForLocation(p);
            if (t > T) {
                // Past the end the table scrolls once, to show a spot 50 points beyond the end,
                // and then holds still. The flag is set again when the pointer comes back to the
                // end or before it.
                if (scrollAgain) {
                    table.scrollRectToVisible({table.xLocationForTime(T) + 50, table.visibleRect().origin.y, 0.1, 0.1});
                    scrollAgain = false;
                }
            } else {
                scrollAgain = true;
                // The tiny rectangle lies at the top of the visible rect, so only the sideways
                // scroll can change.
                table.scrollRectToVisible({p.x, table.visibleRect().origin.y, 0.1, 0.1});
            }
            table.setTimeIndicatorAtPoint(p);
            if (controller)
                controller->updateAnimatorInfoWithPlayheadTimeText();
        });
    table.endEventFromMouse();
}

void ZVSliderTableHeaderView::rightMouseDown(const ui::Event& event) {
    if (!owner_)
        return;
    // popup returns at once and the chosen action runs later, so the point is saved in table
    // coordinates for addMarker and deleteMarker.
    clickedPosition_ = locationOfEvent(event);
    // Removes a menu still left from an earlier click. The QPointer is null if closing has already
    // deleted it.
    delete menu_.data();
    auto* menu = new QMenu(QStringLiteral("Header Menu"), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (owner_->haveMarkerAtPoint(clickedPosition_))
        menu->addAction(QStringLiteral("Delete Marker"), this, &ZVSliderTableHeaderView::deleteMarker);
    else
        menu->addAction(QStringLiteral("Add Marker"), this, &ZVSliderTableHeaderView::addMarker);
    menu_ = menu;
    menu->popup(mapToGlobal(QPoint(int(clickedPosition_.x - scrollX()), int(clickedPosition_.y))));
}

void ZVSliderTableHeaderView::addMarker() {
    if (owner_)
        owner_->addMarkerAtPoint(clickedPosition_);
    update();
}

void ZVSliderTableHeaderView::deleteMarker() {
    if (owner_)
        owner_->deleteMarkerAtPoint(clickedPosition_);
    update();
}
