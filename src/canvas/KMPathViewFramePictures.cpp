// KMPathView: pictures of the scene for export and capture, drawn by ca::Renderer from the
// live layers themselves. The layers to draw are lent, for the length of the drawing, to a bare
// root placed so that the picture's rectangle fills the image, and put back at their places
// afterwards; the root is drawn at the time the lent layers' old superlayer shows now (or at
// the capture's animation times), so they look exactly as on the canvas. The canvas's own
// overlays (grid, frame, guides, handles, the lock indicator) stay on the backing layer and
// never reach a picture.
#include "animation/ZVAnimationListController.h"
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ca/render/Renderer.h"

#include <QDebug>

#include <cmath>
#include <unordered_set>

namespace {

// The picture's pixels (cg::pictureSizeOfRect, the rule every export picture follows); empty
// when no picture can be made.
QSize framePictureSize(cg::Rect rect, double scale) {
    const cg::Size size = cg::pictureSizeOfRect(rect, scale);
    const double w = size.width, h = size.height;
    if (!(w >= 1 && h >= 1) || w > cg::Image::kMaxPixelSide || h > cg::Image::kMaxPixelSide) {
        qWarning("Failed to create context.");
        return {};
    }
    return {int(w), int(h)};
}

QColor framePictureBackground(const std::optional<cg::Color>& requested, const cg::Color& fallback) {
    const cg::Color c = requested && !requested->isClear() ? *requested : fallback;
    return c.isClear() ? QColor(Qt::transparent) : c.toQColor();
}

// Layers lent to a bare root for one drawing; the destructor puts each back at its index.
class LentLayers {
public:
    explicit LentLayers(cg::Rect rect) : root_(std::make_shared<ca::Layer>()) {
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        root_->setAnchorPoint({0, 0});
        root_->setPosition({0, 0});
        root_->setBounds(rect);
    }
    ~LentLayers() {
        for (auto it = lent_.rbegin(); it != lent_.rend(); ++it) {
            it->layer->removeFromSuperlayer();
            if (auto parent = it->parent.lock())
                parent->insertSublayer(it->layer, std::min(it->index, parent->sublayers().size()));
        }
        for (const auto& [layer, radius] : radii_)
            layer->setShadowRadius(radius);
        ca::Transaction::commit();
    }
    LentLayers(const LentLayers&) = delete;
    LentLayers& operator=(const LentLayers&) = delete;

    void lend(const std::shared_ptr<ca::Layer>& layer) {
        std::shared_ptr<ca::Layer> parent = layer->superlayer();
        std::size_t index = 0;
        if (parent) {
            const auto& subs = parent->sublayers();
            index = std::size_t(std::find(subs.begin(), subs.end(), layer) - subs.begin());
        }
        lent_.push_back({layer, parent, index});
        root_->addSublayer(layer);
    }
    // A shadow is drawn with its radius's magnitude (the renderer scales it with the picture).
    void useShadowMagnitude(const std::shared_ptr<ca::Layer>& layer) {
        auto fix = [this](const std::shared_ptr<ca::Layer>& l) {
            if (l->shadowRadius() < 0) {
                radii_.push_back({l, l->shadowRadius()});
                l->setShadowRadius(-l->shadowRadius());
            }
        };
        fix(layer);
        for (const auto& sub : layer->sublayers())
            fix(sub);
    }
    ca::Layer& root() { return *root_; }

private:
    struct Loan {
        std::shared_ptr<ca::Layer> layer;
        std::weak_ptr<ca::Layer> parent;
        std::size_t index;
    };
    std::shared_ptr<ca::Layer> root_;
    std::vector<Loan> lent_;
    std::vector<std::pair<std::shared_ptr<ca::Layer>, double>> radii_;
};

// The live layers of the roots, in the backing layer's drawing order.
std::vector<std::shared_ptr<ca::Layer>> kmSceneRootLayers(const ca::Layer& backing,
                                                                 const std::unordered_set<const ca::Layer*>& roots) {
    std::vector<std::shared_ptr<ca::Layer>> out;
    for (const auto& sub : backing.sublayers())
        if (roots.count(sub.get()))
            out.push_back(sub);
    return out;
}

} // namespace

cg::Rect KMPathView::precisionBoundOfPathContainer(const std::shared_ptr<PMPathGroup>& layer) const {
    const cg::Rect own = PMPathView::precisionBoundOfPathContainer(layer);
    auto text = std::dynamic_pointer_cast<ca::TextLayer>(liveLayerOf(layer));
    if (!text)
        return own;
    const std::optional<QRectF> drawn = ca::drawnTextBounds(*text);
    const cg::Rect box = layer->bezierPathBoundsWithoutRotation();
    const cg::Rect bounds = text->bounds();
    if (!drawn || !(bounds.size.width > 0) || !(bounds.size.height > 0))
        return own;
    // The string is laid out from the top-left corner of the layer's bounds, y down; the box
    // holds those bounds in canvas coordinates, y up.
    const double sx = box.size.width / bounds.size.width, sy = box.size.height / bounds.size.height;
    const cg::Rect ink{cg::rectGetMinX(box) + drawn->left() * sx, cg::rectGetMaxY(box) - drawn->bottom() * sy,
                       drawn->width() * sx, drawn->height() * sy};
    return cg::rectUnion(own, ink);
}

QImage KMPathView::getCurrentFrameImageOfSelfWithFrame(cg::Rect frame, double scaleFactor,
                                                       const std::optional<cg::Color>& backgroundColor) {
    const cg::Rect shrunk{frame.origin.x + 1, frame.origin.y + 1, frame.size.width - 2, frame.size.height - 2};
    const QSize pixels = framePictureSize(shrunk, scaleFactor);
    if (pixels.isEmpty())
        return {};
    std::unordered_set<const ca::Layer*> roots;
    for (const auto& r : rootPathContainers())
        if (std::shared_ptr<ca::Layer> live = liveLayerOf(r))
            roots.insert(live.get());
    const double time = backingLayer_->convertTime(ca::currentMediaTime(), nullptr);
    LentLayers lent(shrunk);
    lent.root().setSublayerTransform(backingLayer_->sublayerTransform());
    for (const auto& live : kmSceneRootLayers(*backingLayer_, roots))
        lent.lend(live);
    ca::RenderOptions options;
    options.background = framePictureBackground(backgroundColor, canvasColor());
    ca::Renderer renderer(options);
    return renderer.render(lent.root(), time, scaleFactor, pixels);
}

QImage KMPathView::getCurrentFrameImageWithFrame(cg::Rect frame, const std::vector<std::shared_ptr<PMPathGroup>>& layers,
                                                 double scaleFactor, const std::optional<cg::Color>& backgroundColor) {
    const QSize pixels = framePictureSize(frame, scaleFactor);
    if (pixels.isEmpty())
        return {};
    std::vector<std::shared_ptr<ca::Layer>> lives;
    std::unordered_set<const ca::Layer*> seen;
    double time = backingLayer_->convertTime(ca::currentMediaTime(), nullptr);
    for (const auto& layer : layers)
        if (std::shared_ptr<ca::Layer> live = liveLayerOf(layer); live && seen.insert(live.get()).second) {
            // Each layer as its own superlayer shows it now (the first one's time for all:
            // layers of one picture share one clock).
            if (lives.empty())
                if (std::shared_ptr<ca::Layer> parent = live->superlayer())
                    time = parent->convertTime(ca::currentMediaTime(), nullptr);
            lives.push_back(live);
        }
    LentLayers lent(frame);
    for (const auto& live : lives) {
        lent.lend(live);
        lent.useShadowMagnitude(live);
    }
    // Without a background colour the picture keeps its transparency.
    ca::RenderOptions options;
    options.background = backgroundColor && !backgroundColor->isClear() ? backgroundColor->toQColor() : QColor(Qt::transparent);
    ca::Renderer renderer(options);
    return renderer.render(lent.root(), time, scaleFactor, pixels);
}

void KMPathView::renderSceneFrames(cg::Rect frame, double scaleFactor, const std::vector<double>& times,
                                   const std::function<void(int index, const QImage& image)>& sink) {
    const cg::Rect shrunk{frame.origin.x + 1, frame.origin.y + 1, frame.size.width - 2, frame.size.height - 2};
    const QSize pixels = framePictureSize(shrunk, scaleFactor);
    if (pixels.isEmpty() || times.empty())
        return;
    // The current animation is started from its beginning, so that the backing layer's time
    // b0 + t shows its frame t; the preview's state is put back afterwards.
    std::shared_ptr<ZVAnimationListController> list = documentAnimationList();
    const bool animate = list && list->currentAnimation();
    const bool wasPlaying = animate && list->playingAnimation();
    const double playhead = animate ? list->currentTime() : 0;
    if (animate) {
        list->setCurrentTime(0);
        list->setPlayingAnimation(true);
    }
    const double b0 = backingLayer_->convertTime(ca::currentMediaTime(), nullptr);
    std::vector<double> local;
    local.reserve(times.size());
    for (double t : times)
        local.push_back(b0 + t);
    {
        std::unordered_set<const ca::Layer*> roots;
        for (const auto& r : rootPathContainers())
            if (std::shared_ptr<ca::Layer> live = liveLayerOf(r))
                roots.insert(live.get());
        LentLayers lent(shrunk);
        lent.root().setSublayerTransform(backingLayer_->sublayerTransform());
        for (const auto& live : kmSceneRootLayers(*backingLayer_, roots))
            lent.lend(live);
        ca::RenderOptions options;
        options.background = framePictureBackground(std::nullopt, canvasColor());
        ca::Renderer renderer(options);
        renderer.renderFrames(lent.root(), local, scaleFactor, pixels, sink);
    }
    if (animate) {
        list->setPlayingAnimation(false);
        list->setCurrentTime(playhead);
        if (wasPlaying)
            list->setPlayingAnimation(true);
    }
}
