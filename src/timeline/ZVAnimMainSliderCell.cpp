/*
 * Paints one row of the names column and turns presses on it into focus, delegate calls and
 * selection. The cell type picks font, colours, background and marks, and the painting and hit
 * testing share the same rectangle helpers, so a button is hit where it is drawn. The timeline is
 * held weakly and followed through an observation that empties the cell when the timeline goes
 * away. The row never edits a keyframe itself: it looks up the cell showing the same timeline in
 * the neighbouring table and works through that one. Cells have to be owned by a shared pointer,
 * because observing and press handling both ask for one to themselves.
 */
#include "timeline/ZVAnimMainSliderCell.h"

#include "animation/ZVKeyPathTimeline.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/Image.h"
#include "timeline/ZVSliderTableView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <map>

NS_DEFINE_CLASS(ZVAnimMainSliderCell, ZVTableCellView) {}

// The font has to be built here because setCellType returns early when the type is unchanged. A
// cell left at its initial key-path type would otherwise keep a default QFont instead of the 13
// point one.
ZVAnimMainSliderCell::ZVAnimMainSliderCell() { updateFont(); }

ZVAnimMainSliderCell::~ZVAnimMainSliderCell() = default;

std::shared_ptr<ZVAnimMainSliderCell> ZVAnimMainSliderCell::make(const QString& identifier) {
    auto cell = std::make_shared<ZVAnimMainSliderCell>();
    cell->setIdentifier(identifier);
    return cell;
}

QString ZVAnimMainSliderCell::toolTipForKeypath(const QString& keypath) {
    // Built on the first call and kept for the life of the program. The lookup is an exact,
    // case-sensitive match on the whole key path, so "opacity" finds its text while "Opacity"
    // gives an empty string.
    static const std::map<QString, QString> texts = {
        {QStringLiteral("opacity"), QStringLiteral("Opacity of the layer")},
        {QStringLiteral("position"),
         QStringLiteral("The layer\u2019s position in canvas coordinate space. Code generated automatically convert to its "
                        "superlayer coordinate space.")},
        {QStringLiteral("transform"),
         QStringLiteral("The transform applied to the layer. Any transformations applied to the layer occur relative to "
                        "the layer\u2019s anchor point")},
        {QStringLiteral("gradient"),
         QStringLiteral("Gradient of the shape. Contain multiple animatable properties of CAGradientLayer including "
                        "colors, locations, startPoint and endPoint")},
        {QStringLiteral("shadow"),
         QStringLiteral("Shadow of the shape. Contain multiple animatable properties to change shadow including "
                        "shadowOpacity, shadowRadius, shadowOffset, shadowColor and shadowPath")},
        {QStringLiteral("fillColor"), QStringLiteral("The color used to fill the shape")},
        {QStringLiteral("strokeColor"), QStringLiteral("The color used to stroke the shape\u2019s path")},
        {QStringLiteral("lineDashPhase"),
         QStringLiteral("Line dash phase specifies how far into the dash pattern the line starts")},
        {QStringLiteral("lineWidth"), QStringLiteral("Specifies the line width of the shape\u2019s path")},
        {QStringLiteral("strokeStart"),
         QStringLiteral("The relative location at which to begin stroking the path. Default value is 0")},
        {QStringLiteral("strokeEnd"),
         QStringLiteral("The relative location at which to stop stroking the path. Default value is 1")},
        {QStringLiteral("path"), QStringLiteral("The path defining the shape")},
        {QStringLiteral("fontSize"), QStringLiteral("The font size used to render the text")},
        {QStringLiteral("foregroundColor"), QStringLiteral("The color used to render the text")},
        {QStringLiteral("instanceDelay"), QStringLiteral("Specifies the delay, in seconds, between replicated copies")},
        {QStringLiteral("instanceCount"), QStringLiteral("The number of copies to create, including the source layers")},
        {QStringLiteral("instanceTransform"),
         QStringLiteral("The transform matrix applied to the previous instance to produce the current instance")},
        {QStringLiteral("instanceColor"), QStringLiteral("Defines the color used to multiply the source object")},
        {QStringLiteral("instanceRedOffset"),
         QStringLiteral("Defines the offset added to the red component of the color for each replicated instance")},
        {QStringLiteral("instanceGreenOffset"),
         QStringLiteral("Defines the offset added to the green component of the color for each replicated instance")},
        {QStringLiteral("instanceBlueOffset"),
         QStringLiteral("Defines the offset added to the blue component of the color for each replicated instance")},
        {QStringLiteral("instanceAlphaOffset"),
         QStringLiteral("Defines the offset added to the alpha component of the color for each replicated instance")},
    };
    auto it = texts.find(keypath);
    return it == texts.end() ? QString() : it->second;
}

// ================= Properties =================

void ZVAnimMainSliderCell::setCellType(ZVSliderCellType type) {
    // An unchanged type costs no font rebuild and no redraw. When it does change, the font must be
    // rebuilt as well, since drawRect measures and paints with the stored font and does not derive
    // it from the type.
    if (cellType_ == type)
        return;
    cellType_ = type;
    updateFont();
    setNeedsDisplay();
}

void ZVAnimMainSliderCell::setTitle(const QString& title) {
    title_ = title;
    setNeedsDisplay();
}

void ZVAnimMainSliderCell::setOwnerTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    ownerTimeline_ = timeline;
    // The help text is looked up once, from the key path the timeline has at this moment; a null
    // timeline clears it.
    toolTip_ = timeline ? toolTipForKeypath(timeline->keypath()) : QString();
    // The old observation is released before the null test, so clearing the cell and switching to
    // another timeline both stop following the previous one.
    destroyedObservation_.reset();
    if (!timeline)
        return;
    // The handler gets a weak reference, so that the cell's own observation can't keep the cell
    // alive.
    std::weak_ptr<ZVAnimMainSliderCell> weak = std::static_pointer_cast<ZVAnimMainSliderCell>(shared_from_this());
    destroyedObservation_ = timeline->observe(QStringLiteral("willBeDestroyed"), ns::ObservingOptionNew,
                                              [weak](const QString&, ns::Object* object, const ns::Change&) {
                                                  auto cell = weak.lock();
                                                  auto t = dynamic_cast<ZVKeyPathTimeline*>(object);
                                                  // The flag itself is tested, because the observation
                                                  // reports a change of the property and not its
                                                  // direction. Clearing drops the timeline, help text
                                                  // and observation; the title and cell type stay as
                                                  // they were.
                                                  if (cell && t && t->willBeDestroyed())
                                                      cell->setOwnerTimeline(nullptr);
                                              });
}

// Only the highlight is reset. Title, type, timeline and collapse state survive, so whoever reuses
// the cell has to set them again.
void ZVAnimMainSliderCell::prepareForReuse() { setHighlighted(false); }

// ================= Geometry =================

cg::Rect ZVAnimMainSliderCell::addKeypathRect() const {
    const cg::Rect b = bounds();
    const double h = b.size.height;
    // The square starts one cell height from the right edge and is centred vertically. In a cell
    // 200 wide and 24 high it covers x 176 to 192 and y 4 to 20, which leaves 8 points free on the
    // right.
    return {b.origin.x + b.size.width - h, (h - 16) / 2, 16, 16};
}

cg::Rect ZVAnimMainSliderCell::collapseRect() const { return {6, (bounds().size.height - 14) / 2, 14, 14}; }

bool ZVAnimMainSliderCell::ownerLayerLocked() const {
    // A missing or expired timeline, or one without an owner layer, counts as unlocked.
    auto timeline = ownerTimeline_.lock();
    auto layer = timeline ? timeline->ownerPathGroup() : nullptr;
    return layer && layer->locked();
}

ZVMainCellAreaType ZVAnimMainSliderCell::areaAtPoint(cg::Point p) const {
    ZVMainCellAreaType area = ZVMainCellAreaNone;
    // The negative inset enlarges the 16 point button to a 26 point target. The cell type is not
    // looked at here, so a row without an add button can report this area too; the receiver has to
    // take the type into account.
    if (cg::rectContainsPoint(cg::rectInset(addKeypathRect(), -5, -5), p))
        area = ownerLayerLocked() ? ZVMainCellAreaAddKeypathLocked : ZVMainCellAreaAddKeypath;
    // The strip runs from the left edge to the end of the collapse mark, x 0 to 20, over the full
    // height. It is tested last so that its result replaces the button's where the two overlap in
    // a very narrow cell.
    const cg::Rect strip{0, 0, collapseRect().origin.x + collapseRect().size.width, bounds().size.height};
    if (cg::rectContainsPoint(strip, p))
        area = ZVMainCellAreaCollapse;
    return area;
}

// ================= Appearance =================

QColor ZVAnimMainSliderCell::mainCellPropertyColor() const {
    QColor c(0xD8, 0xD8, 0xD8);
    // The "All" row has the same alpha whether highlighted or not; other rows go from 0.02 to 0.1
    // when highlighted.
    c.setAlphaF(cellType_ == ZVSliderCellTypeAll ? 0.1 : (isHighlighted() ? 0.1 : 0.02));
    return c;
}

QColor ZVAnimMainSliderCell::textColor() const {
    if (cellType_ == ZVSliderCellTypeLayer || cellType_ == ZVSliderCellTypeAll)
        return Qt::white;
    return QColor(0x9F, 0x9F, 0x9F);
}

void ZVAnimMainSliderCell::updateFont() {
    // Helvetica Neue where it is installed; the font database's nearest sans face otherwise.
    QFont f(QStringLiteral("Helvetica Neue"));
    f.setStyleHint(QFont::SansSerif);
    switch (cellType_) {
    case ZVSliderCellTypeLayer:
        f.setPointSizeF(12);
        f.setWeight(QFont::Medium);
        break;
    case ZVSliderCellTypeAll:
        f.setPointSizeF(12);
        f.setWeight(QFont::Bold);
        break;
    // Key-path and timing rows end up here and keep the normal weight.
    default: f.setPointSizeF(13); break;
    }
    font_ = f;
}

// Capitalised only for display; title() still returns the text exactly as it was set.
QString ZVAnimMainSliderCell::displayedTitle() const { return capitalizedStringFirstWord(title_); }

void ZVAnimMainSliderCell::drawRect(QPainter& painter, const cg::Rect&) {
    const cg::Rect b = bounds();
    const QRectF r(0, 0, b.size.width, b.size.height);
    const double W = b.size.width, H = b.size.height;
    painter.setRenderHint(QPainter::Antialiasing);
    switch (cellType_) {
    case ZVSliderCellTypeKeypath:
    case ZVSliderCellTypeTiming: {
        QPainterPath rounded;
        rounded.addRoundedRect(r, 3, 3);
        painter.fillPath(rounded, mainCellPropertyColor());
        break;
    }
    case ZVSliderCellTypeAll: {
        // Source mode overwrites what is there, alpha included, instead of blending the faint grey
        // over it. The former mode is put back because the title drawn next must blend normally.
        const auto mode = painter.compositionMode();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r, mainCellPropertyColor());
        painter.setCompositionMode(mode);
        break;
    }
    default: break;
    }
    if (!title_.isEmpty()) {
        QRectF text;
        switch (cellType_) {
        case ZVSliderCellTypeLayer: text = QRectF(15, 0, W - 31, H); break;
        case ZVSliderCellTypeAll: text = QRectF(15, 0, W - 15, H); break;
        // A key-path row gives up one cell height on the right for the timing button. At 200 by 24
        // the text is 146 wide and ends at x 176, exactly where the button's rectangle begins; a
        // timing row uses 170.
        default: text = QRectF(30, 0, W - 30 - (cellType_ == ZVSliderCellTypeKeypath ? H : 0), H); break;
        }
        // In a narrow cell the subtractions above can reach zero or less, and then no text is
        // drawn.
        if (text.width() > 0) {
            painter.setFont(font_);
            painter.setPen(textColor());
            // Shortening happens after capitalising and with the same font that paints, so the
            // measured width is that of the text really shown.
            const QString shown = QFontMetricsF(font_).elidedText(displayedTitle(), Qt::ElideRight, text.width());
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
    }
    // The same two conditions guard the button in mouseDown, so a row whose timeline has gone
    // neither shows it nor reacts to it.
    if (cellType_ == ZVSliderCellTypeKeypath && ownerTimeline_.lock()) {
        // The timing button: an ease curve in a box.
        const cg::Rect t = timingButtonRect();
        const QRectF box(t.origin.x + 1, t.origin.y + 1, t.size.width - 2, t.size.height - 2);
        painter.setPen(QPen(QColor(0x9F, 0x9F, 0x9F), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 2, 2);
        QPainterPath curve;
        curve.moveTo(box.left() + 2, box.bottom() - 2);
        // Both control points lie on the box's vertical centre line, one at the bottom and one at
        // the top, which gives a symmetrical S. In the 14 point box the curve runs from (2, 12) to
        // (12, 2) with controls (7, 12) and (7, 2).
        curve.cubicTo(box.center().x(), box.bottom() - 2, box.center().x(), box.top() + 2, box.right() - 2, box.top() + 2);
        painter.setPen(QPen(QColor(0x66, 0x71, 0xC6), 1.5));
        painter.drawPath(curve);
    }
    if (cellType_ == ZVSliderCellTypeLayer) {
        // The collapse mark: pointing right while the layer's rows are folded away.
        const cg::Rect c = collapseRect();
        const QPointF m(c.origin.x + c.size.width / 2, c.origin.y + c.size.height / 2);
        QPolygonF mark;
        if (storedCollapsed_)
            mark << QPointF(m.x() - 2.5, m.y() - 4) << QPointF(m.x() + 3, m.y()) << QPointF(m.x() - 2.5, m.y() + 4);
        else
            mark << QPointF(m.x() - 4, m.y() - 2.5) << QPointF(m.x() + 4, m.y() - 2.5) << QPointF(m.x(), m.y() + 3);
        // Drawing the title leaves its text pen set; without this the triangle would get an
        // outline in the text colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xB0, 0xB0, 0xB0));
        painter.drawPolygon(mark);
        // When the image can't be loaded nothing is painted, but areaAtPoint still answers for the
        // spot.
        const std::optional<cg::Image> image = cg::Image::imageNamed(ownerLayerLocked() ? kLockImage : kAddButtonImage);
        const cg::Rect a = addKeypathRect();
        if (image)
            painter.drawImage(QRectF(a.origin.x, a.origin.y, a.size.width, a.size.height), image->cgImage());
    }
}

// ================= Table and focus =================

std::shared_ptr<ZVAnimSliderCell> ZVAnimMainSliderCell::keypathCell() const {
    ZVSliderTableView* names = tableView();
    ZVSliderTableView* timelines = names ? names->timelineView() : nullptr;
    auto owner = ownerTimeline_.lock();
    if (!timelines || !owner)
        return nullptr;
    // Rows are paired by the timeline they show and not by position, so the result doesn't depend
    // on both tables having loaded the same rows. The first match wins.
    for (const auto& cell : timelines->cellsAtColumnIndex(0))
        if (auto slider = std::dynamic_pointer_cast<ZVAnimSliderCell>(cell); slider && slider->timeline() == owner)
            return slider;
    return nullptr;
}

void ZVAnimMainSliderCell::makeAsFirstResponder() {
    if (ZVSliderTableView* names = tableView())
        names->makeAsFirstResponder();
}

void ZVAnimMainSliderCell::setAsFirstResponder() {
    if (ZVSliderTableView* names = tableView())
        names->setAsFirstResponder();
}

void ZVAnimMainSliderCell::showTimingFunction() {
    if (auto d = delegate())
        d->animMainSliderCellHandleShowTiming(*this);
}

// ================= Events =================

bool ZVAnimMainSliderCell::mouseDown(const ui::Event& event) {
    // The delegate may rebuild the rows during this call and release this cell; the extra
    // reference keeps it valid until the method returns.
    const std::shared_ptr<ns::Object> keep = shared_from_this();
    makeAsFirstResponder();
    std::shared_ptr<ZVAnimSliderCell> kc = keypathCell();
    // Exactly two clicks scroll, and the press then goes on through the normal handling below.
    if (event.clickCount == 2 && kc) {
        auto timeline = kc->timeline();
        auto first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
        ZVSliderTableView* timelines = kc->tableView();
        if (first && timelines) {
            cg::Rect span = kc->rectForKeyframeAttribute(*first);
            if (cg::rectIsFinite(span) && !cg::rectIsNull(span)) {
                // The span is in the row cell's coordinates, so the cell's frame origin is added
                // to reach the table's. The 10 point margin on each side turns a span at x 108,
                // width 50, in a cell at x 0, into x 98, width 70.
                span.origin.x += kc->frame().origin.x - 10;
                span.origin.y += kc->frame().origin.y;
                span.size.width += 20;
                timelines->scrollRectToVisible(span);
            }
        }
    }
    const cg::Point p = locationOfEvent(event);
    // This must come before areaAtPoint, because the timing button shares its rectangle with the
    // add button and would be reported as that. Opening the curve leaves the selection alone.
    if (cellType_ == ZVSliderCellTypeKeypath && ownerTimeline_.lock() &&
        cg::rectContainsPoint(cg::rectInset(timingButtonRect(), -2, -2), p)) {
        showTimingFunction();
        return true;
    }
    const ZVMainCellAreaType area = areaAtPoint(p);
    if (auto d = delegate()) {
        // Sent on the press itself, despite the method's name; no release is waited for.
        d->animMainSliderCellHandleMouseUp(*this, event, area);
        // Stops before the selection changes. The collapse strip and a locked layer's button carry
        // on to the selection step.
        if (area == ZVMainCellAreaAddKeypath)
            return true;
    }
    // The delegate may have rebuilt the rows: find the row cell again.
    if (auto again = keypathCell())
        again->setFirstKeyframeAttributeAsSelected();
    return true;
}

bool ZVAnimMainSliderCell::rightMouseDown(const ui::Event& event) {
    // Held for the same reason as in mouseDown. A right press changes no selection here; that is
    // left to the delegate.
    const std::shared_ptr<ns::Object> keep = shared_from_this();
    makeAsFirstResponder();
    if (auto d = delegate())
        d->animMainSliderCellHandleRightMouse(*this, event);
    return true;
}
