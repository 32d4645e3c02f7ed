/*
 * Turns clicks and colour panel picks into one call of the well's action, and paints the swatch
 * from the values last given. Both routes meet in buttonClicked: a click arrives with the well as
 * sender, a pick with the hidden well, which has stored the new colour first. The panel is claimed
 * and the click flags are set before the action runs, because the action reads them from its
 * sender. Activation then posts a notification, on which the other wells let go of the panel.
 */
#include "inspector/ZTGradientColorWell.h"

#include "pathmodel/PMPathContainer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <unordered_set>

namespace {

// Wells enter this set in their constructor and leave it in their destructor, so an address
// carried by a notification can be looked up here without being dereferenced.
std::unordered_set<const ZTGradientColorWell*>& liveWells() {
    static std::unordered_set<const ZTGradientColorWell*> wells;
    return wells;
}

QColor hex(const char* text) { return QColor(QString::fromLatin1(text)); }

} // namespace

// ---- Hidden well ----

ZTHiddenColorWell::~ZTHiddenColorWell() = default;

void ZTHiddenColorWell::setColor(const cg::Color& color) {
    color_ = color;
    if (isActive())
        ui::ColorPanel::shared().setColor(color);
}

bool ZTHiddenColorWell::isActive() const {
    // The existence test comes first, so asking, which each repaint does, never reaches shared()
    // while there is no panel.
    return ui::ColorPanel::sharedColorPanelExists() && ui::ColorPanel::shared().isActive(this);
}

void ZTHiddenColorWell::activate(bool exclusive) {
    // Exclusive activation is a click on the well (or a stop or keytime chosen for it): the
    // panel comes forward with this well's colour, whether or not the well had it already.
    if (exclusive)
        ui::ColorPanel::shared().showFor(this, color_);
    else
        ui::ColorPanel::shared().activate(this, false);
}

void ZTHiddenColorWell::deactivate() {
    if (ui::ColorPanel::sharedColorPanelExists())
        ui::ColorPanel::shared().deactivate(this);
}

void ZTHiddenColorWell::colorPanelDidPickColor(const cg::Color& color) {
    color_ = color;
    if (owner_)
        owner_->buttonClicked(*this);
}

void ZTHiddenColorWell::colorPanelDidDeactivate() {
    if (owner_)
        owner_->update();
}

// ---- Gradient well ----

ZTGradientColorWell::ZTGradientColorWell(QWidget* parent) : QPushButton(parent), hiddenColorWell_(this) {
    color_ = cg::Color::colorWithCalibratedWhite(0, 1);
    theColor_ = color_;
    hiddenColorWell_.setColor(*color_);
    liveWells().insert(this);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(44, 22);
    connect(this, &QPushButton::clicked, this, [this] { buttonClicked(*this); });
    activationToken_ = ns::NotificationCenter::defaultCenter().addObserver(
        kZTColorWellActivateNotification, ns::Value(), [this](const ns::Notification& n) { gradientWellActivated(n); });
}

ZTGradientColorWell::~ZTGradientColorWell() {
    // Notifications are cut off first, since the observer's lambda holds a bare this. The panel is
    // released while the members and the widget base still exist, as colorPanelDidDeactivate calls
    // update() on the owner.
    ns::NotificationCenter::defaultCenter().removeObserver(activationToken_);
    liveWells().erase(this);
    hiddenColorWell_.deactivate();
}

// A missing entry reads as address 0, which is never in the set, so it gives null just like a well
// that has been destroyed.
ZTGradientColorWell* ZTGradientColorWell::wellFromNotification(const ns::Notification& n) {
    auto* well = reinterpret_cast<ZTGradientColorWell*>(quintptr(n.userInfo.count(QStringLiteral("well"))
                                                                      ? n.userInfo.at(QStringLiteral("well")).toInteger()
                                                                      : 0));
    return liveWells().count(well) ? well : nullptr;
}

void ZTGradientColorWell::buttonClicked(ZTColorSource& sender) {
    const bool fromPanel = &sender == &hiddenColorWell_;
    if (fromPanel)
        setColor(sender.color());
    if (!hasExternalTarget()) {
        // Without an action the hidden well's colour becomes the value. After a pick this second
        // setColor finds the colour equal and returns; after clearColor, a click brings the hidden
        // well's colour back into the swatch.
        setColor(hiddenColorWell_.color());
        emit colorAnnounced();
    }
    if (!hiddenColorWell_.isActive()) {
        hiddenColorWell_.activate(true);
        hiddenColorWell_.activate(false);
    }
    // isPickedColor() needs the flag false and the well active, so both are settled before the
    // action runs: a click stores true here, a pick false. Both senders carry the flag because
    // senderType_ decides which one the action gets.
    hiddenColorWell_.setClickedFromButton(!fromPanel);
    clickedFromButton_ = !fromPanel;
    if (externalAction_) {
        // The action may replace itself or delete the row it lives in: call a copy.
        const Action action = externalAction_;
        // Turns null if the action destroys this well; setActivated below would then touch freed
        // members.
        const QPointer<ZTGradientColorWell> alive(this);
        action(senderType_ == 1 ? static_cast<ZTColorSource&>(*this) : hiddenColorWell_, identifier_);
        if (!alive)
            return;
    }
    setActivated(true);
}

void ZTGradientColorWell::setActivated(bool flag) {
    if (flag) {
        hiddenColorWell_.activate(true);
        redraw();
        // Posted after the panel has been claimed. This well receives its own notification too and
        // ignores it in gradientWellActivated.
        ns::NotificationCenter::defaultCenter().postNotificationName(
            kZTColorWellActivateNotification, ns::Value(),
            {{QStringLiteral("well"), ns::Value(static_cast<long long>(reinterpret_cast<quintptr>(this)))}});
    } else {
        hiddenColorWell_.deactivate();
        redraw();
    }
}

void ZTGradientColorWell::gradientWellActivated(const ns::Notification& n) {
    ZTGradientColorWell* other = wellFromNotification(n);
    if (other && other != this)
        setActivated(false);
}

// ---- Values ----

void ZTGradientColorWell::setColor(const cg::Color& color) {
    if (color_ && *color_ == color)
        return;
    color_ = color;
    theColor_ = color;
    hiddenColorWell_.setColor(color);
    redraw();
}

void ZTGradientColorWell::setColor(const std::optional<cg::Color>& color) {
    if (color)
        setColor(*color);
}

void ZTGradientColorWell::clearColor() {
    if (!color_)
        return;
    // The hidden well keeps its last colour, and color() answers black from now on; storedColor()
    // tells an empty well from a black one.
    color_.reset();
    theColor_.reset();
    redraw();
}

void ZTGradientColorWell::_setHiddenColorWellColor(const std::optional<cg::Color>& color) {
    if (color)
        hiddenColorWell_.setColor(*color);
}

void ZTGradientColorWell::setGradient(const std::shared_ptr<const cg::Gradient>& gradient) {
    if (gradient == gradient_)
        return;
    gradient_ = gradient;
    redraw();
}

void ZTGradientColorWell::setGradientType(std::int32_t type) {
    if (type == gradientType_)
        return;
    gradientType_ = type;
    // Between startBatchUpdate and endBatchUpdate the type, point and radius setters only store.
    // Setting the type, two points and two radii then asks for one redraw instead of five.
    if (!isBatchUpdate_)
        redraw();
}

void ZTGradientColorWell::setInitialRelativePoint(cg::Point p) {
    initialRelativePoint_ = p;
    if (!isBatchUpdate_)
        redraw();
}

void ZTGradientColorWell::setEndRelativePoint(cg::Point p) {
    endRelativePoint_ = p;
    if (!isBatchUpdate_)
        redraw();
}

void ZTGradientColorWell::setInitialRadialGradientRelativeRadius(double r) {
    initialRadius_ = r;
    if (!isBatchUpdate_)
        redraw();
}

void ZTGradientColorWell::setEndRadialGradientRelativeRadius(double r) {
    endRadius_ = r;
    if (!isBatchUpdate_)
        redraw();
}

void ZTGradientColorWell::endBatchUpdate() {
    isBatchUpdate_ = false;
    redraw();
}

void ZTGradientColorWell::redraw() {
    ++redraws_;
    update();
}

// ---- Geometry and drawing ----

cg::Rect ZTGradientColorWell::indicatorRect() const {
    // In a 44 by 22 well with indicatorWidth_ 0 the strip takes the minimum 5 and starts at 44 - 5
    // - 2.5 = 36.5. fillRect then runs from 2.5 to 34.5, which leaves a gap of 2 between them.
    const double w = std::max(indicatorWidth_, 5.0);
    return {{width() - w - 2.5, 3.5}, {w, height() - 7.0}};
}

cg::Rect ZTGradientColorWell::fillRect() const {
    const cg::Rect indicator = indicatorRect();
    return {{2.5, 3.5}, {indicator.origin.x - 2 - 2.5, height() - 7.0}};
}

QRectF ZTGradientColorWell::toQt(const cg::Rect& r) const {
    return QRectF(r.origin.x, height() - r.origin.y - r.size.height, r.size.width, r.size.height);
}

void ZTGradientColorWell::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawIndicatorRect(painter, indicatorRect());
    drawCellInsideRect(painter, fillRect());
}

void ZTGradientColorWell::drawIndicatorRect(QPainter& painter, const cg::Rect& rect) {
    QPainterPath path;
    path.addRoundedRect(toQt(rect), 2, 2);
    painter.fillPath(path, isActive() ? hex("#22FE08") : hex("#B0B0B0"));
    painter.strokePath(path, QPen(hex("#8A8A8A"), 0.5));
}

void ZTGradientColorWell::drawCellInsideRect(QPainter& painter, const cg::Rect& rect) {
    const QRectF r = toQt(rect);
    QPainterPath path;
    path.addRoundedRect(r, 2, 2);
    painter.strokePath(path, QPen(hex("#8A8A8A"), 1));
    if (fillType_ == 0) {
        if (color_)
            painter.fillPath(path, color_->toQColor());
    } else if (fillType_ == 1 && gradient_) {
        // Unit points: (0, 0) the rectangle's minimum corner, y up.
        auto at = [&](cg::Point p) {
            return QPointF(rect.origin.x + p.x * rect.size.width,
                           height() - (rect.origin.y + p.y * rect.size.height));
        };
        const QPointF start = at(initialRelativePoint_);
        const QPointF end = at(endRelativePoint_);
        painter.save();
        painter.setClipPath(path);
        if (gradientType_ == 0) {
            QLinearGradient g(start, end);
            g.setStops(gradient_->qtStops());
            g.setSpread(QGradient::PadSpread);
            painter.fillRect(r, g);
        } else {
            // The ellipse the layer's gradient draws, in the well's proportions.
            const PMPathContainer::RadialGradientEllipse e = PMPathContainer::radialGradientEllipse(
                initialRelativePoint_, endRelativePoint_, rect.size, initialRadius_, endRadius_);
            QGradientStops stops = gradient_->qtStops();
            // Squeezes the stops into the ring from e.inner to 1: with e.inner 0.25 a stop at 0.5
            // moves to 0.625. Pad spread fills the middle with the first colour.
            for (QGradientStop& stop : stops)
                stop.first = e.inner + stop.first * (1 - e.inner);
            QRadialGradient g(QPointF(0, 0), 1);
            g.setStops(stops);
            g.setSpread(QGradient::PadSpread);
            QBrush brush(g);
            // The gradient is a unit circle, scaled to the ellipse and then moved to the start
            // point; the other order would scale the offset too. The 1e-6 floor keeps the
            // transform invertible when a radius is 0.
            brush.setTransform(QTransform::fromScale(std::max(e.rx, 1e-6), std::max(e.ry, 1e-6)) *
                               QTransform::fromTranslate(start.x(), start.y()));
            painter.fillRect(r, brush);
        }
        painter.restore();
    }
}
