#include "canvas/KMPathCanvasWidget.h"

#include "canvas/KMPathCanvasContextMenu.h"
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/Font.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/Transaction.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ui/Event.h"
#include "platform/ui/WidgetEventSource.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace {
constexpr int kClockIntervalMs = 16;

// Single precision, halves away from zero.
double roundAway(double v) { return double(std::round(float(v))); }
} // namespace

KMPathCanvasWidget::KMPathCanvasWidget(std::shared_ptr<KMPathView> canvas, QWidget* parent)
    : QWidget(parent), canvas_(std::move(canvas)), renderer_(std::make_unique<ca::Renderer>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // Pictures read for the canvas show their busy state over this widget's window.
    canvas_->setHostWidget(this);
    clock_.setInterval(kClockIntervalMs);
    connect(&clock_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    QPointer<KMPathCanvasWidget> self(this);
    canvas_->setDisplayHandler([self] {
        if (!self)
            return;
        // A zoom step changes the canvas's frame: the widget follows it.
        if (self->size() != self->sizeHint())
            self->updateSizeFromCanvas();
        else
            self->update();
        self->updateSurroundings();
    });
    // Many layers change in one turn (a drag moves them all): one repaint answers them all.
    canvas_->setLiveTreeChangeHandler([self] {
        // What drawing itself writes (a drawn layer's contents) is in the frame being drawn.
        if (!self || self->treeChangeRepaintPending_ || self->painting_)
            return;
        self->treeChangeRepaintPending_ = true;
        self->update();
    });
    canvas_->setDirtyRectHandler([self](cg::Rect r) {
        if (!self)
            return;
        // Canvas units, y up, to widget pixels, y down (one pixel of margin for antialiasing).
        const double s = self->canvas_->scale();
        const double h = self->height();
        self->update(QRectF(r.origin.x * s, h - (r.origin.y + r.size.height) * s, r.size.width * s, r.size.height * s)
                         .toAlignedRect()
                         .adjusted(-1, -1, 1, 1));
        self->updateSurroundings();
    });
    canvas_->setDragObserver([self](bool dragging) {
        if (self)
            self->dragStateChanged(dragging);
    });
    canvas_->setCursorHandler([self](const QString& name, cg::Point hotSpot) {
        if (self)
            self->applyCursor(name, hotSpot);
    });
    canvas_->setPlaybackClockHandler([self](bool active) {
        if (self)
            self->setPlaybackClockActive(active);
    });
    canvas_->setContextMenuHandler([self](PMMenu& data, const ui::Event& event) {
        if (!self)
            return;
        std::unique_ptr<QMenu> menu(KMPathCanvasContextMenu::makeMenu(data, self));
        const QPoint at(int(std::lround(event.locationInWindow.x)), int(std::lround(self->height() - event.locationInWindow.y)));
        menu->exec(self->mapToGlobal(at));
    });
    canvas_->setTextOverlayHandler([self](const std::shared_ptr<PMPathGroup>& layer, cg::Rect bounds) -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        return layer ? (self->showTextOverlay(*layer, bounds), std::nullopt) : self->takeTextOverlay();
    });
    events_ = std::make_shared<ui::WidgetEventSource>(this);
    canvas_->setEventSource(events_);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    updateSizeFromCanvas();
}

KMPathCanvasWidget::~KMPathCanvasWidget() {
    canvas_->setLiveTreeChangeHandler({});
    canvas_->setDisplayHandler({});
    canvas_->setDirtyRectHandler({});
    canvas_->setDragObserver({});
    canvas_->setCursorHandler({});
    canvas_->setPlaybackClockHandler({});
    canvas_->setContextMenuHandler({});
    canvas_->setTextOverlayHandler({});
    if (canvas_->eventSource() == events_.get())
        canvas_->setEventSource(nullptr);
    while (overrideCursors_ > 0) {
        --overrideCursors_;
        QApplication::restoreOverrideCursor();
    }
}

// ---- The text editor over a text layer ----

namespace {

// The editor's keys stay its own: a key it leaves (Escape) goes to the canvas, which ends the
// editing, and no window shortcut of a plain key takes a typed letter.
class TextOverlayFilter : public QObject {
public:
    explicit TextOverlayFilter(QObject* parent, std::function<void()> end) : QObject(parent), end_(std::move(end)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            end_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> end_;
};

} // namespace

void KMPathCanvasWidget::showTextOverlay(const PMPathGroup& layer, cg::Rect bounds) {
    if (!textOverlay_) {
        auto* editor = new QTextEdit(this);
        editor->setObjectName(QStringLiteral("textOverlay"));
        editor->setFrameShape(QFrame::NoFrame);
        editor->setAcceptRichText(false);
        editor->setLineWrapMode(QTextEdit::NoWrap);
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->viewport()->setAutoFillBackground(false);
        editor->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: 1px dashed #67A4D0; }"));
        editor->document()->setDocumentMargin(0);
        QPointer<KMPathCanvasWidget> self(this);
        editor->installEventFilter(new TextOverlayFilter(editor, [self] {
            if (self)
                self->canvas_->endModifyingTextPathGroup();
        }));
        textOverlay_ = editor;
    }
    QTextEdit* editor = textOverlay_;
    const double s = canvas_->scale() > 0 ? canvas_->scale() : 1;
    // The layer's font at the canvas's zoom (the font's points are canvas units).
    const double size = layer.fontSize() > 0 ? double(layer.fontSize()) : cg::Font::kDefaultSize;
    QFont font = PMPathGroup::fontForFamilyName(layer.fontFamilyName().isEmpty() ? QStringLiteral("Helvetica") : layer.fontFamilyName(),
                                                layer.fontTypeName(), size)
                     .toQFont();
    font.setPixelSize(std::max(1, int(std::lround(size * s))));
    editor->setFont(font);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, layer.fillColor().toQColor());
    editor->setPalette(palette);
    // The text stands in the editor as the layer lays it out: left, centred, right or
    // justified (natural reads as left).
    const PMTextAlignment alignment = layer.textAlignment();
    const Qt::Alignment align = alignment == 1   ? Qt::AlignHCenter
                                : alignment == 2 ? Qt::AlignRight | Qt::AlignAbsolute
                                : alignment == 3 ? Qt::AlignJustify
                                                 : Qt::AlignLeft | Qt::AlignAbsolute;
    QTextOption option = editor->document()->defaultTextOption();
    option.setAlignment(align);
    editor->document()->setDefaultTextOption(option);
    editor->setPlainText(layer.text());
    QRect at = QRectF(bounds.origin.x * s, height() - (bounds.origin.y + bounds.size.height) * s,
                      bounds.size.width * s, bounds.size.height * s)
                   .toAlignedRect();
    // The editor spans at least the longest line, so nothing typed wraps where the layer would
    // not; it grows away from the side the text is aligned to, as the layer's box will.
    const QFontMetrics metrics(font);
    int longest = 0;
    for (const QString& line : layer.text().split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const int width = std::max({40, at.width() + 8, longest + 2 * metrics.averageCharWidth()});
    if (align & Qt::AlignHCenter)
        at.moveLeft(at.center().x() - width / 2);
    else if (align & Qt::AlignRight)
        at.moveLeft(at.right() + 1 - width);
    at.setWidth(width);
    const int lines = int(layer.text().count(QLatin1Char('\n'))) + 1;
    at.setHeight(std::max({20, at.height() + 4, lines * metrics.lineSpacing() + 4}));
    editor->setGeometry(at);
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
}

std::optional<QString> KMPathCanvasWidget::takeTextOverlay() {
    if (!textOverlay_)
        return std::nullopt;
    QPointer<QTextEdit> editor = textOverlay_;
    textOverlay_ = nullptr;
    const QString typed = editor->toPlainText();
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    editor->deleteLater();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    return typed;
}

void KMPathCanvasWidget::updateSizeFromCanvas() {
    const cg::Rect frame = canvas_->frame();
    setFixedSize(std::max(1, int(std::lround(frame.size.width))), std::max(1, int(std::lround(frame.size.height))));
    update();
}

QSize KMPathCanvasWidget::sizeHint() const {
    const cg::Rect frame = canvas_->frame();
    return {int(std::lround(frame.size.width)), int(std::lround(frame.size.height))};
}

void KMPathCanvasWidget::setPlaybackClockActive(bool active) {
    if (active)
        clock_.start();
    else
        clock_.stop();
}

QImage KMPathCanvasWidget::renderScene(double pixelRatio) {
    const double scale = canvas_->scale() * pixelRatio;
    return renderer_->render(*canvas_->backingLayer(), ca::currentMediaTime(), scale, fullDeviceRect(pixelRatio).size());
}

// Draws only some of the backing layer's sublayers: they are lent to a bare root with the
// backing layer's geometry for the render and put back at their places, so the cost is that
// of the layers drawn, not of the scene.
void KMPathCanvasWidget::renderWithOnly(const std::vector<std::shared_ptr<ca::Layer>>& shown, bool background,
                                        double pixelRatio, QRect region, QImage& image) {
    ca::Layer& backing = *canvas_->backingLayer();
    std::unordered_set<const ca::Layer*> wanted;
    for (const auto& l : shown)
        wanted.insert(l.get());
    auto root = std::make_shared<ca::Layer>();
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    root->setBounds(backing.bounds());
    root->setAnchorPoint(backing.anchorPoint());
    root->setPosition(backing.position());
    root->setTransform(backing.transform());
    root->setSublayerTransform(backing.sublayerTransform());
    if (background)
        root->setBackgroundColor(backing.backgroundColor());
    // Lent and taken back all at once: one at a time costs a search and a shift of the
    // backing layer's sublayers each, which thousands of selected roots make quadratic.
    const KMPathView::SublayerLoan loan(*canvas_);
    const ca::Layer::LentSublayers lent =
        backing.lendSublayers(*root, [&](const ca::Layer& layer) { return wanted.count(&layer) != 0; });
    const double scale = canvas_->scale() * pixelRatio;
    const QSize pixels(std::max(1, region.width()), std::max(1, region.height()));
    // Drawn into the same buffer step after step: a fresh image each time costs more in
    // clearing new memory than the few layers cost to draw.
    if (image.size() != pixels || image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        notePicture(image);
    }
    renderer_->renderRegion(*root, ca::currentMediaTime(), scale, fullDeviceRect(pixelRatio).height(), region.topLeft(),
                            image);
    backing.takeBackSublayers(*root, lent);
    ca::Transaction::commit();
}

QRect KMPathCanvasWidget::fullDeviceRect(double pixelRatio) const {
    const double scale = canvas_->scale() * pixelRatio;
    return {0, 0, std::max(1, int(std::lround(canvas_->width() * scale))),
            std::max(1, int(std::lround(canvas_->height() * scale)))};
}

QRect KMPathCanvasWidget::visibleDeviceRect(double pixelRatio) const {
    const QRect full = fullDeviceRect(pixelRatio);
    if (!isVisible())
        return full;
    const QRect shown = visibleRegion().boundingRect();
    if (shown.isEmpty())
        return {};
    const QRect device(QPoint(int(std::floor(shown.left() * pixelRatio)), int(std::floor(shown.top() * pixelRatio))),
                       QPoint(int(std::ceil((shown.right() + 1) * pixelRatio)) - 1,
                              int(std::ceil((shown.bottom() + 1) * pixelRatio)) - 1));
    return device & full;
}

void KMPathCanvasWidget::notePicture(const QImage& image) {
    peakPictureBytes_ = std::max<qint64>(peakPictureBytes_, image.sizeInBytes());
}

// The pictures are made when the drag starts (at the press), so no mouse-move step pays for
// drawing the layers that stay.
void KMPathCanvasWidget::dragStateChanged(bool dragging) {
    dragCache_ = DragCache{};
    dragCache_.active = dragging;
    if (dragging)
        buildDragCache(devicePixelRatioF(), visibleDeviceRect(devicePixelRatioF()));
    else
        update();
}

namespace {

// Pictures of the layers that stay may hold this many pixels in all (a drag whose runs need
// more draws the rest at every step instead).
constexpr qint64 kMaxDragPicturePixels = 32LL * 1024 * 1024;

// The smallest rectangle holding every pixel that is not fully transparent (null if none).
QRect coveredRect(const QImage& image) {
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        while (row[last] == 0)
            --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// Splits the backing layer's sublayers, in the order the renderer draws them (by zPosition,
// ties in order), into runs: layers of roots that do not move become pictures, made here
// once per drag; moving roots, the guides and overlay layers are drawn at every step. The
// first run of layers that stay is drawn with the canvas colour as the base of every frame.
void KMPathCanvasWidget::buildDragCache(double pixelRatio, QRect region) {
    if (region.isEmpty())
        return;
    std::unordered_set<const PMPathGroup*> movingRoots;
    for (const auto& moving : canvas_->draggingPathContainers()) {
        std::shared_ptr<PMPathGroup> root = moving;
        while (root && root->parent())
            root = root->parent();
        if (root)
            movingRoots.insert(root.get());
    }
    // With none moving (the export frame is dragged) every root stays and only the overlay
    // layers are drawn at each step.
    std::unordered_set<const ca::Layer*> staying;
    for (const auto& root : canvas_->roots()) {
        auto* scene = dynamic_cast<ZVPathGroup*>(root.get());
        if (scene && scene->layer() && !movingRoots.count(root.get()))
            staying.insert(scene->layer().get());
    }
    std::vector<std::shared_ptr<ca::Layer>> ordered = canvas_->backingLayer()->sublayers();
    dragCache_.known.insert(ordered.begin(), ordered.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->zPosition() < b->zPosition(); });
    std::vector<DragSegment> runs;
    for (const auto& layer : ordered) {
        const bool stays = staying.count(layer.get()) > 0;
        if (runs.empty() || runs.back().picture != stays)
            runs.push_back(DragSegment{stays, {}, {}, {}});
        runs.back().layers.push_back(layer);
    }
    std::size_t first = 0;
    if (!runs.empty() && runs.front().picture) {
        renderWithOnly(runs.front().layers, true, pixelRatio, region, dragCache_.base);
        first = 1;
    } else {
        renderWithOnly({}, true, pixelRatio, region, dragCache_.base);
    }
    qint64 budget = kMaxDragPicturePixels;
    for (std::size_t i = first; i < runs.size(); ++i) {
        DragSegment run = std::move(runs[i]);
        if (run.picture) {
            renderWithOnly(run.layers, false, pixelRatio, region, dragCache_.scratch);
            const QRect covered = coveredRect(dragCache_.scratch);
            if (covered.isNull())
                continue; // nothing to show
            const qint64 pixels = qint64(covered.width()) * covered.height();
            if (pixels <= budget) {
                budget -= pixels;
                run.image = dragCache_.scratch.copy(covered);
                run.at = covered.topLeft();
            } else {
                run.picture = false;
            }
        }
        // Layers drawn at every step go in one render with those drawn just before them.
        if (!run.picture && !dragCache_.segments.empty() && !dragCache_.segments.back().picture) {
            auto& layers = dragCache_.segments.back().layers;
            layers.insert(layers.end(), run.layers.begin(), run.layers.end());
            continue;
        }
        if (run.picture)
            run.layers.clear(); // the picture holds them
        dragCache_.segments.push_back(std::move(run));
    }
    dragCache_.ratio = pixelRatio;
    dragCache_.region = region;
    dragCache_.valid = true;
    // One frame now, at the press: the first step would otherwise pay for touching the new
    // frame buffer and for the renderer's first pass over the moving layers.
    composeDragScene(pixelRatio);
}

// The base, then pictures and moving layers in stacking order (the guides and overlay layers
// come last, being above everything).
QImage& KMPathCanvasWidget::composeDragScene(double pixelRatio) {
    QImage& out = dragCache_.frame;
    if (out.size() != dragCache_.base.size() || out.format() != dragCache_.base.format()) {
        out = QImage(dragCache_.base.size(), dragCache_.base.format());
        notePicture(out);
    }
    std::memcpy(out.bits(), dragCache_.base.constBits(), std::size_t(out.sizeInBytes()));
    QPainter painter(&out);
    for (const DragSegment& segment : dragCache_.segments) {
        if (segment.picture) {
            painter.drawImage(segment.at, segment.image);
        } else {
            renderWithOnly(segment.layers, false, pixelRatio, dragCache_.region, dragCache_.scratch);
            painter.drawImage(0, 0, dragCache_.scratch);
        }
    }
    std::vector<std::shared_ptr<ca::Layer>> added;
    // (Looked for whatever the count: a layer may have gone as another came.)
    for (const auto& layer : canvas_->backingLayer()->sublayers())
        if (!dragCache_.known.count(layer))
            added.push_back(layer);
    if (!added.empty()) {
        renderWithOnly(added, false, pixelRatio, dragCache_.region, dragCache_.scratch);
        painter.drawImage(0, 0, dragCache_.scratch);
    }
    return out;
}

QImage KMPathCanvasWidget::composeFrame(double pixelRatio) { return composeFrame(pixelRatio, fullDeviceRect(pixelRatio)); }

// During a drag the pictures cover the visible part of the view; a paint of any part of it
// copies from that frame.
QImage KMPathCanvasWidget::composeFrame(double pixelRatio, QRect region) {
    region &= fullDeviceRect(pixelRatio);
    if (region.isEmpty())
        return {};
    QImage* frame = nullptr;
    QRect at = region;
    if (dragCache_.active) {
        const QRect wanted = isVisible() ? visibleDeviceRect(pixelRatio) : region;
        if (!dragCache_.valid || dragCache_.ratio != pixelRatio || !dragCache_.region.contains(region)) {
            const bool active = dragCache_.active;
            dragCache_ = DragCache{};
            dragCache_.active = active;
            buildDragCache(pixelRatio, wanted.contains(region) ? wanted : region);
        }
    }
    if (dragCache_.active && dragCache_.valid) {
        frame = &composeDragScene(pixelRatio);
        at = dragCache_.region;
    } else {
        // Painted into the same buffer frame after frame: a fresh picture each time costs the
        // kernel's clearing of its pages, which at a video's rate is most of a frame. A caller
        // still holding the last frame keeps it (the buffer is then copied before painting).
        if (frameBuffer_.size() != region.size() || frameBuffer_.format() != QImage::Format_ARGB32_Premultiplied) {
            frameBuffer_ = QImage(region.size(), QImage::Format_ARGB32_Premultiplied);
            notePicture(frameBuffer_);
        }
        frame = &frameBuffer_;
        renderer_->renderRegion(*canvas_->backingLayer(), ca::currentMediaTime(), canvas_->scale() * pixelRatio,
                                fullDeviceRect(pixelRatio).height(), region.topLeft(), frameBuffer_);
    }
    {
        QPainter overlay(frame);
        const double s = canvas_->scale() * pixelRatio;
        overlay.translate(-at.left(), fullDeviceRect(pixelRatio).height() - at.top());
        overlay.scale(s, -s);
        const cg::Rect dirty{at.left() / s, (fullDeviceRect(pixelRatio).height() - at.bottom() - 1) / s, at.width() / s,
                             at.height() / s};
        canvas_->pathDrawView(overlay, dirty);
    }
    if (at == region)
        return *frame;
    return frame->copy(region.translated(-at.topLeft()));
}

void KMPathCanvasWidget::paintEvent(QPaintEvent* event) {
    ++paints_;
    treeChangeRepaintPending_ = false;
    const QScopedValueRollback<bool> painting(painting_, true);
    const double ratio = devicePixelRatioF();
    QRect logical = event->rect();
    if (isVisible())
        logical &= visibleRegion().boundingRect();
    QPainter painter(this);
    if (logical.isEmpty())
        return;
    const QRect device(QPoint(int(std::floor(logical.left() * ratio)), int(std::floor(logical.top() * ratio))),
                       QPoint(int(std::ceil((logical.right() + 1) * ratio)) - 1,
                              int(std::ceil((logical.bottom() + 1) * ratio)) - 1));
    painter.fillRect(logical, Qt::white);
    QImage frame = composeFrame(ratio, device);
    if (frame.isNull())
        return;
    frame.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(device.left() / ratio, device.top() / ratio), frame);
}

void KMPathCanvasWidget::updateSurroundings() {
    QWidget* around = parentWidget();
    if (!around)
        return;
    const bool reaches = canvas_->overlayReachPastBounds().has_value();
    // What was drawn there last time goes too.
    if (!reaches && !overlayAroundShown_)
        return;
    overlayAroundShown_ = reaches;
    around->update(QRegion(around->rect()).subtracted(QRegion(geometry())));
}

void KMPathCanvasWidget::paintOverlayAround(QPainter& painter) {
    QWidget* around = parentWidget();
    const std::optional<cg::Rect> reach = canvas_->overlayReachPastBounds();
    if (!around || !reach)
        return;
    const double s = canvas_->scale() > 0 ? canvas_->scale() : 1;
    painter.save();
    // The canvas draws its own part; only what lies beside it is drawn here.
    painter.setClipRegion(QRegion(around->rect()).subtracted(QRegion(geometry())), Qt::IntersectClip);
    painter.translate(x(), y() + height());
    painter.scale(s, -s);
    canvas_->pathDrawView(painter, *reach);
    painter.restore();
}

QImage KMPathCanvasWidget::snapshotImage() {
    canvas_->setSnapshottingPath(true);
    const double ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    canvas_->setSnapshottingPath(false);
    return image;
}

// ---- Input ----

void KMPathCanvasWidget::pressAt(QMouseEvent* event, int clickCount) {
    setFocus(Qt::MouseFocusReason);
    const bool right = event->button() == Qt::RightButton;
    if (!right && event->button() != Qt::LeftButton)
        return;
    ui::Event e = ui::eventFromQtMouse(*event, right ? ui::EventType::RightMouseDown : ui::EventType::LeftMouseDown,
                                       height());
    e.clickCount = clickCount;
    events_->setLastLocation(e.locationInWindow);
    std::shared_ptr<KMPathView> keep = canvas_;
    if (right)
        keep->rightMouseDown(e);
    else
        keep->mouseDown(e);
    event->accept();
}

void KMPathCanvasWidget::mousePressEvent(QMouseEvent* event) { pressAt(event, 1); }

void KMPathCanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) { pressAt(event, 2); }

void KMPathCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    const ui::Event e = ui::eventFromQtMouse(*event, ui::EventType::MouseMoved, height());
    events_->setLastLocation(e.locationInWindow);
    canvas_->mouseMoved(e);
    if (std::optional<QCursor> cursor = canvas_->cursorAtPoint(canvas_->locationOfEvent(e)))
        setCursor(*cursor);
    else
        unsetCursor();
}

void KMPathCanvasWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) {
        canvas_->flagsChanged(ui::eventFromQtKey(*event, ui::EventType::FlagsChanged));
        return;
    }
    const ui::Event e = ui::eventFromQtKey(*event, ui::EventType::KeyDown);
    if (e.keyCode == ui::key::Unknown) {
        QWidget::keyPressEvent(event);
        return;
    }
    canvas_->keyDown(e);
}

void KMPathCanvasWidget::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) {
        canvas_->flagsChanged(ui::eventFromQtKey(*event, ui::EventType::FlagsChanged));
        return;
    }
    canvas_->keyUp(ui::eventFromQtKey(*event, ui::EventType::KeyUp));
}

// The tool cursors: a name pushes one (the cursor images are ours to choose), an empty name
// pops one that this widget pushed.
void KMPathCanvasWidget::applyCursor(const QString& name, cg::Point) {
    if (name.isEmpty()) {
        if (overrideCursors_ > 0) {
            --overrideCursors_;
            QApplication::restoreOverrideCursor();
        }
        return;
    }
    Qt::CursorShape shape = Qt::CrossCursor;
    if (name == QStringLiteral("cursorText"))
        shape = Qt::IBeamCursor;
    QApplication::setOverrideCursor(QCursor(shape));
    ++overrideCursors_;
}

cg::Rect centeringConstrainBoundsRect(cg::Rect proposed, cg::Size documentSize, bool centersDocumentView) {
    if (!centersDocumentView)
        return proposed;
    const double w = proposed.size.width, h = proposed.size.height;
    cg::Rect r{proposed.origin.x, proposed.origin.y, w, h - 24};
    if (h - 24 >= documentSize.height) {
        r = proposed;
        r.origin.y += roundAway((documentSize.height - h) / 2);
    }
    if (w >= documentSize.width)
        r.origin.x = roundAway((documentSize.width - w) / 2);
    return r;
}

namespace {
// The local files a drag carries (other URLs are no files).
QStringList droppedFileNames(const QMimeData* data) {
    QStringList names;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                names.append(url.toLocalFile());
    return names;
}
} // namespace

void KMPathCanvasWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (canvas_->draggingEntered(droppedFileNames(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void KMPathCanvasWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (canvas_->draggingEntered(droppedFileNames(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void KMPathCanvasWidget::dropEvent(QDropEvent* event) {
    const QStringList names = droppedFileNames(event->mimeData());
    if (names.isEmpty() || !canvas_->prepareForDragOperation()) {
        event->ignore();
        return;
    }
    const QPointF p = event->position();
    ui::Event e = ui::Event::mouse(ui::EventType::MouseMoved, {p.x(), height() - p.y()}, 0);
    std::shared_ptr<KMPathView> keep = canvas_;
    event->acceptProposedAction();
    keep->performDragOperation(names, keep->locationOfEvent(e));
}
