// Gradient stops edited on a layer or, while a gradient track plays at the playhead, in the
// selected keyframe's gradient; the animated start and end points; and the emitter's size and
// its cell selected in the inspector.
#include "layers/ZVPathGroup.h"

#include "layers/ZVEmitterCell.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVLayerAccessors.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/Layer.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/Image.h"

namespace {

constexpr double kCellImageSide = 50;

} // namespace

// ---- Gradient stops ----

std::shared_ptr<cg::Gradient> ZVPathGroup::gradient() const {
    // While the stored gradient is in use, or may be used, the live layer isn't asked. Otherwise
    // the stops come from the presented gradient layer, so they follow the animation, and the
    // stored gradient serves only when there is no such layer or it has no colours.
    if (isUseGradientInstanceVar() || canUseInstanceGradientValue())
        return PMPathGroup::gradient();
    std::shared_ptr<ca::Layer> live = existingLayer();
    std::shared_ptr<ca::Layer> g = live ? gradientLayer(*live) : nullptr;
    auto shown = g ? std::dynamic_pointer_cast<ca::GradientLayer>(g->presentationLayerAlone()) : nullptr;
    if (!shown || shown->colors().empty())
        return PMPathGroup::gradient();
    std::vector<double> locations;
    // The locations pass through float and lose precision: 0.1 comes back as about 0.1000000015,
    // so don't compare them exactly with the stored doubles.
    for (double l : shown->locations())
        locations.push_back(static_cast<float>(l));
    return std::make_shared<cg::Gradient>(shown->colors(), locations);
}

std::shared_ptr<ZVLayerKeyframeTrack> ZVPathGroup::selectedGradientTrackOfThisLayer() const {
    std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView());
    // The layer must itself be in the canvas's selection; otherwise the selected track isn't used
    // for it.
    if (!canvas || !canvas->selectionContains(*this))
        return nullptr;
    std::shared_ptr<ZVLayerKeyframeTrack> selected = canvas->selectedKeyframeTrack();
    return selected && selected->keyPath() == QStringLiteral("gradient") ? selected : nullptr;
}

bool ZVPathGroup::insertGradientLocationAtIndex(std::int64_t index, double location,
                                                const std::optional<cg::Color>& color) {
    if (currentKeyTime() != 0 && hasAnimationKeypath(QStringLiteral("gradient"))) {
        // Must stay paired with endUseGradientInstanceVar below. While the stored gradient is in
        // use, gradient() answers with it and not with the animated one on screen.
        startUseGradientInstanceVar();
        const bool inserted = PMPathGroup::insertGradientLocationAtIndex(index, location, color);
        if (std::shared_ptr<ca::Layer> live = existingLayer())
            if (auto g = std::dynamic_pointer_cast<ca::GradientLayer>(gradientLayer(*live))) {
                // Colours and locations are set together and before the stored gradient is
                // released, so the live layer gets two lists that match.
                g->setColors(gradientCGColors());
                g->setLocations(gradientRelativeLocations());
            }
        endUseGradientInstanceVar();
        // The stop goes into every keyframe of the track, not just the selected one, so each
        // gradient gains one stop. A negative index leaves the keyframes as they are.
        if (std::shared_ptr<ZVLayerKeyframeTrack> track = selectedGradientTrackOfThisLayer())
            for (const auto& holder : track->gradientValues())
                if (holder && index >= 0)
                    holder->insertGradientLocationAtIndex(std::size_t(index), location, color);
        if (std::shared_ptr<ZVAnimationListInterface> list = animationList())
            list->setLayerAnimationTimeOffsetUsingCurrentTime(*this);
        return inserted;
    }
    // Each sibling's batch is opened before its insertion and closed only after this layer has
    // made its own. The siblings go through this same method, so each decides by its own gradient
    // track which way to take.
    repeatOnSiblings([&](ZVPathGroup& sibling) {
        sibling.willBatchUpdatePathAttributes();
        sibling.insertGradientLocationAtIndex(index, location, color);
    });
    // Only this layer's own result is reported; what the siblings return is dropped.
    const bool inserted = PMPathGroup::insertGradientLocationAtIndex(index, location, color);
    repeatOnSiblings([](ZVPathGroup& sibling) { sibling.didBatchUpdatePathAttributes(); });
    return inserted;
}

void ZVPathGroup::setGradientLocation(double location, std::int64_t index) {
    std::shared_ptr<ZVLayerKeyframeTrack> track = keyframeTrack(QStringLiteral("gradient"));
    const double t = currentKeyTime();
    // The track must have started: with a start at 2, a playhead at 1 still edits the layer, while
    // a playhead at 2 edits the keyframe.
    if (t != 0 && track && t >= track->fromTime()) {
        // Animated here: the stop moves in the selected keyframe only, never in the layer.
        if (std::shared_ptr<ZVLayerKeyframeTrack> selected = selectedGradientTrackOfThisLayer())
            if (std::shared_ptr<ZVGradientHolder> holder = selected->selectedKeytimeGradient()) {
                if (index >= 0)
                    holder->setLocationFactor(location, std::size_t(index));
                if (std::shared_ptr<ZVAnimationListInterface> list = animationList())
                    list->setLayerAnimationTimeOffsetUsingCurrentTime(*this);
            }
        // Reached even when no gradient keyframe is selected, in which case the call changes
        // nothing.
        return;
    }
    // The siblings' batches end by the base's own timer.
    repeatOnSiblings([&](ZVPathGroup& sibling) {
        sibling.willBatchUpdatePathAttributes();
        sibling.setGradientLocation(location, index);
    });
    PMPathGroup::setGradientLocation(location, index);
}

cg::Point ZVPathGroup::presentedGradientPoint(bool start) const {
    std::shared_ptr<ca::Layer> live = existingLayer();
    std::shared_ptr<ca::Layer> g = live ? gradientLayer(*live) : nullptr;
    auto shown = g ? std::dynamic_pointer_cast<ca::GradientLayer>(g->presentationLayerAlone()) : nullptr;
    if (!shown)
        return start ? PMPathGroup::initialGradientRelativeLocation() : PMPathGroup::endGradientRelativeLocation();
    const cg::Point p = start ? shown->startPoint() : shown->endPoint();
    // The live layer's y runs the other way from the model's, so (0.5, 0.2) is returned as (0.5,
    // 0.8). The base's values used above when there is no gradient layer are returned without this
    // flip.
    return {p.x, 1 - p.y};
}

cg::Point ZVPathGroup::presentationInitialGradientRelativeLocation() const { return presentedGradientPoint(true); }

cg::Point ZVPathGroup::presentationEndGradientRelativeLocation() const { return presentedGradientPoint(false); }

void ZVPathGroup::setPresentedGradientPoint(cg::Point p, bool start) {
    std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView());
    std::shared_ptr<ZVLayerKeyframeTrack> selected = canvas ? canvas->selectedKeyframeTrack() : nullptr;
    std::shared_ptr<ZVGradientHolder> holder = selected ? selected->selectedKeytimeGradient() : nullptr;
    // The points are written to the selected keyframe only; without one, the call does nothing.
    if (!holder)
        return;
    // The same flip as in presentedGradientPoint, so a point that is set reads back unchanged,
    // apart from rounding.
    const cg::Point flipped{p.x, 1 - p.y};
    // An exact match ends the call, which spares the animation an update when nothing has moved.
    if ((start ? holder->startPoint() : holder->endPoint()) == flipped)
        return;
    if (start)
        holder->setStartPoint(flipped);
    else
        holder->setEndPoint(flipped);
    // During a mouse drag only the time offset is set again; any other change asks for an update
    // of the animation. The canvas can't be null here, because the holder was reached through it.
    if (canvas->modifyingGradientUsingMouse()) {
        if (std::shared_ptr<ZVAnimationListInterface> list = animationList())
            list->setLayerAnimationTimeOffsetUsingCurrentTime(*this);
    } else {
        _setNeedUpdateAnimationFromType(3);
    }
}

void ZVPathGroup::setPresentationInitialGradientRelativeLocation(cg::Point p) { setPresentedGradientPoint(p, true); }

void ZVPathGroup::setPresentationEndGradientRelativeLocation(cg::Point p) { setPresentedGradientPoint(p, false); }

// ---- Emitter ----

namespace {

// Only casts: a null layer or one of another class gives null, and no emitter is made.
std::shared_ptr<ca::EmitterLayer> existingEmitter(const std::shared_ptr<ca::Layer>& live) {
    return std::dynamic_pointer_cast<ca::EmitterLayer>(live);
}

} // namespace

double ZVPathGroup::emitterLayerWidth() const {
    const auto emitter = layerType_ == ZVLayerKindEmitter ? existingEmitter(existingLayer()) : nullptr;
    // The live emitter's size wins over the stored one, which answers only when there is no live
    // emitter.
    return emitter ? emitter->emitterSize().width : emitterLayerWidth_;
}

double ZVPathGroup::emitterLayerHeight() const {
    const auto emitter = layerType_ == ZVLayerKindEmitter ? existingEmitter(existingLayer()) : nullptr;
    return emitter ? emitter->emitterSize().height : emitterLayerHeight_;
}

void ZVPathGroup::setEmitterLayerWidth(double w) {
    // NaN and infinity are dropped before they reach the stored value or the live layer.
    if (!std::isfinite(w))
        return;
    // The live layer takes both sides at once, so the height is read first and also stored, which
    // brings both fields in line with what is sent. With a live size of 40 by 30, setting the
    // width to 60 gives 60 by 30.
    const double h = emitterLayerHeight();
    setProperty(emitterLayerWidth_, w, QStringLiteral("emitterLayerWidth"));
    emitterLayerHeight_ = h;
    if (std::shared_ptr<ca::EmitterLayer> emitter = emitterLayer())
        emitter->setEmitterSize({w, h});
}

void ZVPathGroup::setEmitterLayerHeight(double h) {
    if (!std::isfinite(h))
        return;
    // The mirror of the width setter: the current width is read before anything changes and is
    // sent along with the new height.
    const double w = emitterLayerWidth();
    setProperty(emitterLayerHeight_, h, QStringLiteral("emitterLayerHeight"));
    emitterLayerWidth_ = w;
    if (std::shared_ptr<ca::EmitterLayer> emitter = emitterLayer())
        emitter->setEmitterSize({w, h});
}

// No value means that this isn't an emitter, while an empty list means an emitter without cells.
// Null cells are skipped, so a position in the list may differ from the cell's index.
std::optional<QStringList> ZVPathGroup::emitterCellNames() {
    std::shared_ptr<ca::EmitterLayer> emitter = layerType_ == ZVLayerKindEmitter ? emitterLayer() : nullptr;
    if (!emitter)
        return std::nullopt;
    QStringList names;
    for (const auto& cell : emitter->emitterCells())
        if (cell)
            names << cell->name();
    return names;
}

void ZVPathGroup::selectFirstEmitterCellIfNone() {
    // An existing selection is never replaced, so the getters can call this each time. If the
    // first cell is missing or null, nothing is selected and the next call tries again.
    if (selectedEmitterCell_)
        return;
    std::shared_ptr<ca::EmitterLayer> emitter = emitterLayer();
    if (!emitter || emitter->emitterCells().empty() || !emitter->emitterCells().front())
        return;
    ChangeAnnouncement announceCell = announceChange(QStringLiteral("selectedEmitterCell"));
    selectedEmitterCell_ = ZVEmitterCell::initWithEmitterCell(emitter->emitterCells().front(), emitter, selfLayer());
}

QString ZVPathGroup::selectedEmitterCellName() {
    // Reading the name may select the first cell, which is why this getter isn't const. The name
    // comes from the cell itself, not from selectedEmitterCellName_.
    selectFirstEmitterCellIfNone();
    std::shared_ptr<ca::EmitterCell> cell = selectedEmitterCell_ ? selectedEmitterCell_->emitterCell() : nullptr;
    return cell ? cell->name() : QString();
}

void ZVPathGroup::setSelectedEmitterCellName(const QString& name) {
    // All three announcements are made before the first field changes, because a new name also
    // brings a new cell and a new image.
    ChangeAnnouncement announceName = announceChange(QStringLiteral("selectedEmitterCellName"));
    ChangeAnnouncement announceImage = announceChange(QStringLiteral("selectedEmitterImage"));
    ChangeAnnouncement announceCell = announceChange(QStringLiteral("selectedEmitterCell"));
    // The name is stored even if no cell bears it; the cell and image selected before then stay in
    // place.
    selectedEmitterCellName_ = name;
    std::shared_ptr<ca::EmitterLayer> emitter = emitterLayer();
    if (!emitter)
        return;
    for (const auto& cell : emitter->emitterCells()) {
        // If several cells share the name, the first one is selected.
        if (!cell || cell->name() != name)
            continue;
        selectedEmitterCell_ = ZVEmitterCell::initWithEmitterCell(cell, emitter, selfLayer());
        selectedEmitterImage_ = cellImage(*cell);
        return;
    }
}

std::shared_ptr<cg::Image> ZVPathGroup::cellImage(const ca::EmitterCell& cell) {
    std::shared_ptr<cg::Image> contents = cell.contents();
    if (!contents)
        return nullptr;
    // The contents are drawn to fill a fixed square whatever their proportions, so a 200 by 100
    // image comes out 50 by 50.
    return std::make_shared<cg::Image>(cg::Image::imageWithSize({kCellImageSide, kCellImageSide}, false,
                                                                [&](cg::GraphicsContext& c) {
                                                                    contents->drawInRect(c, {0, 0, kCellImageSide, kCellImageSide});
                                                                }));
}

std::shared_ptr<cg::Image> ZVPathGroup::selectedEmitterImage() {
    selectFirstEmitterCellIfNone();
    std::shared_ptr<ca::EmitterCell> cell = selectedEmitterCell_ ? selectedEmitterCell_->emitterCell() : nullptr;
    // With a selected cell the image is drawn anew at each call, so don't compare the pointers of
    // two results. A cell without contents gives null; the stored image is used only when there is
    // no cell.
    return cell ? cellImage(*cell) : selectedEmitterImage_;
}

void ZVPathGroup::setSelectedEmitterImage(const std::shared_ptr<cg::Image>& image) {
    ChangeAnnouncement announce = announceChange(QStringLiteral("selectedEmitterImage"));
    selectedEmitterImage_ = image;
    // The cell is given the image at its full size, not the small square that the getter draws.
    // Without a selected cell the image is only stored, since the setter doesn't select the first
    // cell as the getter does.
    if (selectedEmitterCell_)
        selectedEmitterCell_->setValueForKey(ns::Value(image), QStringLiteral("contents"));
}
