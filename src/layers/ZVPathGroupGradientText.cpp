// The gradient fill of shape layers (a "gradient" sublayer of the live shape layer, masked by
// the shape's path, whose points and stops may be animated) and the text setters of text
// layers. Each stores the model value with undo, brings the live layer along and asks for the
// preview refresh; the group-style siblings of an effect layer's first child follow.
#include "layers/ZVPathGroup.h"

#include "layers/ZVGradientHolder.h"
#include "layers/ZVLayerAccessors.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/Font.h"

#include <algorithm>
#include <cmath>

namespace {

// A playhead this far before a gradient animation's start shows the stored points.
constexpr double kBeforeStartTolerance = 0.0001;

// Answers null for a null live layer, for one without a gradient sublayer, and for a sublayer of
// another class, so callers need just one null test.
std::shared_ptr<ca::GradientLayer> gradientSublayer(const std::shared_ptr<ca::Layer>& live) {
    return live ? std::dynamic_pointer_cast<ca::GradientLayer>(gradientLayer(*live)) : nullptr;
}

} // namespace

// ---- Fill type ----

void ZVPathGroup::setFillColorType(PMFillColorType type) {
    // Siblings run the whole setter themselves, so each one's own live layer is switched as well
    // as its stored type.
    repeatOnSiblings([type](ZVPathGroup& sibling) { sibling.setFillColorType(type); });
    PMPathGroup::setFillColorType(type);
    updateTimelineCanBeUsed();
    std::shared_ptr<ca::Layer> live = layer();
    auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(live);
    // The type is already stored at this point; the gradient sublayer can be made only when a live
    // shape layer exists to hold it.
    if (type == 1 && shape) {
        std::shared_ptr<ca::GradientLayer> g = gradientSublayer(live);
        // Alpha 0 makes the shape's own fill vanish; otherwise the old colour would show through
        // translucent gradient stops.
        shape->setFillColor(cg::Color::colorWithCalibratedWhite(1, 0));
        shape->setFillRule(ca::kFillRuleEvenOdd);
        shape->setStrokesAboveSublayers(true); // the gradient covers the stroke's inner half
        if (!g) {
            // The first switch makes the default gradient from the present fill colour; a
            // gradient the user already has (one read from a document included) is kept.
            if (!gradientAlreadyUsedFirstTime_ && !hasOwnGradient()) {
                resetGradientToNil();
                if (std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView()))
                    canvas->setColorPanelColor(fillColor());
            }
            // Set even when an existing gradient was kept. Switching to a solid fill removes the
            // sublayer, so switching back comes through here again, and this flag then stops the
            // user's stops from being replaced by the default.
            gradientAlreadyUsedFirstTime_ = true;
            // Index 0 puts the gradient below the other sublayers, so the children's live layers
            // stay visible above the fill.
            g = ca::GradientLayer::layer();
            g->setName(QStringLiteral("gradient"));
            shape->insertSublayer(g, 0);
        }
        // A gradient layer paints its whole rectangle, so a mask with the shape's path clips it.
        // The mask is made anew on each call and takes the path the shape has now.
        auto mask = ca::ShapeLayer::layer();
        mask->setName(QStringLiteral("gradientMask"));
        mask->setPath(shape->path());
        g->setMask(mask);
        PMPathGroup::gradient(); // the default is built before the stored one is read
        // Until the matching end call, the location getters answer the stored points, even with
        // the playhead inside a gradient animation. The two calls must stay paired, or later reads
        // would go on ignoring the animation.
        startUseGradientInstanceVar();
        // The frame must be set before the geometry is applied: a radial end point is computed
        // from the gradient layer's bounds, and a new layer of zero size would put it on the start
        // point.
        g->setFrame(shape->bounds());
        g->setColors(gradientCGColors());
        applyGradientGeometry(*g);
        endUseGradientInstanceVar();
        valueChangedForKeyType(9);
        return;
    }
    // For a solid fill the sublayer goes away altogether; the stored gradient is not touched here
    // and can be shown again later.
    if (live)
        if (std::shared_ptr<ca::Layer> g = gradientLayer(*live))
            g->removeFromSuperlayer();
    if (shape) {
        // Lasts to the end of this block, so the new fill appears at once instead of through an
        // implicit animation.
        ZVActionsDisabled noActions;
        shape->setFillColor(fillColor());
        shape->setStrokesAboveSublayers(false);
    }
    valueChangedForKeyType(8);
}

// ---- Gradient ----

void ZVPathGroup::setGradient(const std::shared_ptr<cg::Gradient>& gradient) {
    // The base stores the gradient first, because the colours and geometry below are read back
    // from the model, not from the argument.
    PMPathGroup::setGradient(gradient);
    std::shared_ptr<ca::Layer> live = layer();
    // Without a live shape layer the model value alone changes: neither the update request nor the
    // change notice below is sent.
    if (!std::dynamic_pointer_cast<ca::ShapeLayer>(live))
        return;
    if (std::shared_ptr<ca::GradientLayer> g = gradientSublayer(live)) {
        ZVActionsDisabled noActions;
        g->setColors(gradientCGColors());
        applyGradientGeometry(*g);
    }
    setNeedUpdateZVGradient();
    valueChangedForKeyType(9);
}

// Collects the points through the getters, which choose between stored and animated values, and
// hands them to the overload that does the arithmetic. With flipY the points come from the flipped
// getters, as the live layer needs them.
ZVPathGroup::GradientLayerGeometry ZVPathGroup::gradientLayerGeometry(cg::Size size, bool flipY) const {
    const cg::Point start = flipY ? initialGradientRelativeLocationFlipY() : initialGradientRelativeLocation();
    const cg::Point end = flipY ? endGradientRelativeLocationFlipY() : endGradientRelativeLocation();
    return gradientLayerGeometry(start, end, gradientRelativeLocations(), size);
}

// Turns relative points and radii into what a gradient layer expects. An axial gradient takes the
// end point as it is; a radial one has its centre at the start point, and its end point gives the
// horizontal and vertical radii as fractions of the size.
ZVPathGroup::GradientLayerGeometry ZVPathGroup::gradientLayerGeometry(cg::Point start, cg::Point end,
                                                                      std::vector<double> locations,
                                                                      cg::Size size) const {
    GradientLayerGeometry out;
    out.startPoint = start;
    out.locations = std::move(locations);
    if (gradientType() != 1) {
        out.endPoint = end;
        return out;
    }
    out.radial = true;
    // The ellipse is worked out in the layer's units, hence the division by width and height
    // below.
    const RadialGradientEllipse ellipse = radialGradientEllipse(start, end, size, initialRadialGradientRelativeRadius(),
                                                                endRadialGradientRelativeRadius());
    // With size 200 x 100, start (0.5, 0.5) and radii rx = 50, ry = 50, the end point is (0.75,
    // 1.0). A side of zero length adds nothing, which avoids a division by zero.
    out.endPoint = {start.x + (size.width > 0 ? ellipse.rx / size.width : 0),
                    start.y + (size.height > 0 ? ellipse.ry / size.height : 0)};
    // The live gradient starts at the centre, so an inner radius is imitated by squeezing the
    // stops into the range from inner to 1. With inner = 0.2, stops 0, 0.5 and 1 become 0.2, 0.6
    // and 1.
    if (ellipse.inner > 0)
        for (double& at : out.locations)
            at = ellipse.inner + at * (1 - ellipse.inner);
    return out;
}

// Reads the size from the gradient layer itself, so its frame must be up to date before this call.
// Colours are left alone; callers that change them set them separately.
void ZVPathGroup::applyGradientGeometry(ca::GradientLayer& gradient) const {
    const GradientLayerGeometry g = gradientLayerGeometry(gradient.bounds().size, true);
    gradient.setType(g.radial ? ca::kGradientRadial : ca::kGradientAxial);
    gradient.setStartPoint(g.startPoint);
    gradient.setEndPoint(g.endPoint);
    gradient.setLocations(g.locations);
}

// Stored before the refresh, since the geometry code asks the model whether the gradient is
// radial.
void ZVPathGroup::setGradientType(PMGradientType type) {
    PMPathGroup::setGradientType(type);
    refreshLiveGradientGeometry();
}

// The radius matters to the live layer only for a radial gradient; for an axial one the refresh
// computes the same geometry as before.
void ZVPathGroup::setInitialRadialGradientRelativeRadius(double r) {
    PMPathGroup::setInitialRadialGradientRelativeRadius(r);
    refreshLiveGradientGeometry();
}

void ZVPathGroup::setEndRadialGradientRelativeRadius(double r) {
    PMPathGroup::setEndRadialGradientRelativeRadius(r);
    refreshLiveGradientGeometry();
}

// Does nothing unless a live shape layer already has a gradient sublayer; a gradient stored
// earlier than that is shown when the fill type is switched.
void ZVPathGroup::refreshLiveGradientGeometry() {
    std::shared_ptr<ca::Layer> live = layer();
    if (!std::dynamic_pointer_cast<ca::ShapeLayer>(live))
        return;
    if (std::shared_ptr<ca::GradientLayer> g = gradientSublayer(live)) {
        ZVActionsDisabled noActions;
        applyGradientGeometry(*g);
    }
}

// The index and a possibly empty colour go to the base setter unchecked, for the siblings first
// and then for this layer.
void ZVPathGroup::setGradientColor(const std::optional<cg::Color>& color, std::int64_t index) {
    repeatOnSiblings([&](ZVPathGroup& sibling) { sibling.setGradientColor(color, index); });
    PMPathGroup::setGradientColor(color, index);
}

// Tells whether the stored points, and not the animated ones, hold at the playhead. Both the
// getters and the setter depend on it, so a point is read from the same place it was written to.
bool ZVPathGroup::canUseInstanceGradientValue() const {
    std::shared_ptr<ZVLayerKeyframeTrack> track = keyframeTrack(QStringLiteral("gradient"));
    if (!track)
        return true;
    const double t = currentKeyTime();
    const std::int32_t type = track->animationType();
    if (t == 0 && type == 0)
        return true;
    // For a track starting at 2, time 1.99 counts as before the start, while 1.99995 is within the
    // tolerance and already counts as animated.
    if (t + kBeforeStartTolerance < track->fromTime())
        return true;
    // Exactly at the start, a type 0 track whose first value is not enabled still leaves the
    // stored points in force.
    return type == 0 && !track->firstValueEnabled() && t == track->fromTime();
}

// Either flag forces the stored point; otherwise the playhead decides between it and the animated
// one.
cg::Point ZVPathGroup::initialGradientRelativeLocation() const {
    if (isUseGradientInstanceVar() || usePropertyInstanceVar_ || canUseInstanceGradientValue())
        return PMPathGroup::initialGradientRelativeLocation();
    return presentationInitialGradientRelativeLocation();
}

// Must follow the same rule as the start point, or a gradient could be drawn from a stored start
// to an animated end.
cg::Point ZVPathGroup::endGradientRelativeLocation() const {
    if (isUseGradientInstanceVar() || usePropertyInstanceVar_ || canUseInstanceGradientValue())
        return PMPathGroup::endGradientRelativeLocation();
    return presentationEndGradientRelativeLocation();
}

// Has two outcomes: where the stored points hold, the model, live layer and siblings change;
// inside the animation, only the presentation point of a selected end keyframe does.
void ZVPathGroup::setGradientPoint(cg::Point p, bool start) {
    std::shared_ptr<ZVLayerKeyframeTrack> track = keyframeTrack(QStringLiteral("gradient"));
    if (canUseInstanceGradientValue()) {
        // Each sibling's batch is opened here and closed at the end of this branch. A sibling's
        // setter comes back to this method on the sibling and makes its own choice by its own
        // track.
        repeatOnSiblings([&](ZVPathGroup& sibling) {
            sibling.willBatchUpdatePathAttributes();
            if (start)
                sibling.setInitialGradientRelativeLocation(p);
            else
                sibling.setEndGradientRelativeLocation(p);
        });
        setNeedUpdateZVGradient();
        // The qualified base calls are essential: the overrides lead back into this method and
        // would recurse without end.
        if (start)
            PMPathGroup::setInitialGradientRelativeLocation(p);
        else
            PMPathGroup::setEndGradientRelativeLocation(p);
        std::shared_ptr<ca::Layer> live = layer();
        if (std::dynamic_pointer_cast<ca::ShapeLayer>(live)) {
            if (std::shared_ptr<ca::GradientLayer> g = gradientSublayer(live)) {
                ZVActionsDisabled noActions;
                applyGradientGeometry(*g);
            }
            // A track may exist although the stored point holds, for instance with the playhead
            // before its start. The presentation point is then moved too, so that both agree.
            if (track) {
                if (start)
                    setPresentationInitialGradientRelativeLocation(p);
                else
                    setPresentationEndGradientRelativeLocation(p);
            }
        }
        // Closed only after this layer's own model and live layer have the new point.
        repeatOnSiblings([](ZVPathGroup& sibling) { sibling.didBatchUpdatePathAttributes(); });
        return;
    }
    // Animated at the playhead: only the first or last keyframe of the selected gradient
    // track takes the point; anything else would contradict the timeline and is dropped.
    std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView());
    std::shared_ptr<ZVLayerKeyframeTrack> selected = canvas ? canvas->selectedKeyframeTrack() : nullptr;
    // The null tests come first because the later ones dereference both tracks. With three
    // keyframes, a selected index of 0 or 2 is accepted and 1 is dropped.
    if (!track || !selected || selected->attributeIdentity() != track->attributeIdentity() ||
        selected->selectedKeytimeIndex() == ns::NotFound || !selected->isSelectedKeytimeFirstOrLastKeytime())
        return;
    // While this is set, setGradientPointFlipYWithoutTriggerLayer returns at once, so a
    // presentation change that reports back cannot write the point a second time.
    donotUpdateGradientPoint_ = true;
    if (start)
        setPresentationInitialGradientRelativeLocation(p);
    else
        setPresentationEndGradientRelativeLocation(p);
    donotUpdateGradientPoint_ = false;
}

void ZVPathGroup::setInitialGradientRelativeLocation(cg::Point p) { setGradientPoint(p, true); }

void ZVPathGroup::setEndGradientRelativeLocation(cg::Point p) { setGradientPoint(p, false); }

// Takes a point in flipped coordinates, stores it through the flip setters and has the canvas
// activate its gradient creator for this layer. Without a canvas the point is still stored.
void ZVPathGroup::setGradientPointFlipYWithoutTriggerLayer(cg::Point p, bool start) {
    if (donotUpdateGradientPoint_)
        return;
    if (start)
        setInitialGradientRelativeLocationFlipY(p);
    else
        setEndGradientRelativeLocationFlipY(p);
    if (std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView())) {
        canvas->activateGradientCreator(true, *this);
        canvas->setNeedsDisplay(true);
    }
}

void ZVPathGroup::setInitialGradientRelativeLocationFlipYWithoutTriggerLayer(cg::Point p) {
    setGradientPointFlipYWithoutTriggerLayer(p, true);
}

void ZVPathGroup::setEndGradientRelativeLocationFlipYWithoutTriggerLayer(cg::Point p) {
    setGradientPointFlipYWithoutTriggerLayer(p, false);
}

// ---- Text ----

std::shared_ptr<ca::TextLayer> ZVPathGroup::liveTextLayer() {
    // The kind is tested before layer() is asked, because that call builds the live layer on
    // request.
    if (layerType_ != ZVLayerKindText)
        return nullptr;
    return std::dynamic_pointer_cast<ca::TextLayer>(layer());
}

// Hands over a newly made string object, so a later change to the text or its attributes shows
// only after another call.
void ZVPathGroup::showAttributedText(ca::TextLayer& text) {
    text.setString(ns::Value(std::make_shared<cg::AttributedString>(attributedText())));
}

// Plain text gets its style from the live layer's properties, attributed text carries it in the
// string, so a switch has to replace both content and style.
void ZVPathGroup::setUseNormalText(bool v) {
    PMPathGroup::setUseNormalText(v);
    if (std::shared_ptr<ca::TextLayer> text = liveTextLayer()) {
        ZVActionsDisabled noActions;
        if (v) {
            // The explicit this-> is needed: the local variable text hides the method of the same
            // name.
            text->setString(ns::Value(this->text()));
            applyPlainTextStyle(*text, textAttributes());
        } else {
            showAttributedText(*text);
        }
    }
    // The layer's kind decides, not the live layer, so the change is reported even when no live
    // text layer was found.
    if (layerType_ == ZVLayerKindText)
        valueChangedForKeyType(10);
}

void ZVPathGroup::setTextAlignment(PMTextAlignment alignment) {
    PMPathGroup::setTextAlignment(alignment);
    // An alignment without a live counterpart leaves the live layer's mode as it was, though the
    // model has the new value.
    if (std::shared_ptr<ca::TextLayer> text = liveTextLayer())
        if (std::optional<QString> mode = alignmentModeFromTextAlignment(alignment)) {
            ZVActionsDisabled noActions;
            text->setAlignmentMode(*mode);
        }
    if (layerType_ == ZVLayerKindText)
        valueChangedForKeyType(10);
}

void ZVPathGroup::setTextTruncationMode(PMTextTruncationMode mode) {
    PMPathGroup::setTextTruncationMode(mode);
    // As with alignment, a mode that has no live name changes the model alone.
    if (std::shared_ptr<ca::TextLayer> text = liveTextLayer())
        if (std::optional<QString> name = truncationModeFromTextTruncation(mode)) {
            ZVActionsDisabled noActions;
            text->setTruncationMode(*name);
        }
    if (layerType_ == ZVLayerKindText)
        valueChangedForKeyType(10);
}

void ZVPathGroup::setFontSize(std::int64_t size) {
    PMPathGroup::setFontSize(size);
    if (std::shared_ptr<ca::TextLayer> text = liveTextLayer()) {
        ZVActionsDisabled noActions;
        // The size is a layer property only for plain text; for attributed text the string has to
        // be handed over again.
        if (useNormalText())
            text->setFontSize(double(size));
        else
            showAttributedText(*text);
    }
    if (layerType_ == ZVLayerKindText)
        valueChangedForKeyType(10);
}

void ZVPathGroup::setText(const QString& value) {
    PMPathGroup::setText(value);
    if (std::shared_ptr<ca::TextLayer> text = liveTextLayer()) {
        // Size and colour are set again along with the plain string; the font itself is left as it
        // is.
        if (useNormalText()) {
            text->setString(ns::Value(this->text()));
            text->setFontSize(double(fontSize()));
            text->setForegroundColor(fillColor());
        } else {
            showAttributedText(*text);
        }
    }
    valueChangedForKeyType(10);
}

void ZVPathGroup::setFontFamilyName(const QString& family, const QString& type) {
    PMPathGroup::setFontFamilyName(family, type);
    if (std::shared_ptr<ca::TextLayer> text = liveTextLayer()) {
        // The font is built from the getters, not the arguments, so it matches what the base
        // setter actually stored, at the current size.
        if (useNormalText())
            text->setFont(ns::Value(std::make_shared<cg::Font>(
                fontForFamilyName(fontFamilyName(), fontTypeName(), double(fontSize())))));
        else
            showAttributedText(*text);
    }
    valueChangedForKeyType(10);
}

void ZVPathGroup::setWrapped(bool v) {
    PMPathGroup::setWrapped(v);
    // Wrapping is a property of the live layer for plain and attributed text alike, so no string
    // is handed over.
    if (std::shared_ptr<ca::TextLayer> text = liveTextLayer())
        text->setWrapped(v);
    valueChangedForKeyType(10);
}

void ZVPathGroup::updateTextAttributeValue(const std::optional<ns::Value>& value, const QString& key) {
    PMPathGroup::updateTextAttributeValue(value, key);
    // Attributes reach the live layer only inside an attributed string; in plain mode they are
    // just stored.
    if (std::shared_ptr<ca::TextLayer> text = liveTextLayer(); text && !useNormalText())
        showAttributedText(*text);
    if (layerType_ == ZVLayerKindText)
        valueChangedForKeyType(10);
}
