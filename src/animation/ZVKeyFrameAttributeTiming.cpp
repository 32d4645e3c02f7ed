// Value types and timing of a keyframe attribute: the value type of its key path, the timing
// code of the whole attribute with its titles and custom curve, the named easing curves, and
// the timing code and curve of each segment between two keytimes.
#include "animation/ZVKeyFrameAttribute.h"

#include "animation/ZVKeyPathTimeline.h"
#include "layers/ZVPathGroup.h"

#include <cmath>

// ---- Value types ----

std::int32_t ZVKeyFrameAttribute::valueTypeForAttr(const ZVKeyFrameAttribute& attribute) const {
    // The list of known key paths decides first. For an unlisted one the type is guessed from a
    // single value, the from value or, if that is nil, the to value; only numbers and colours are
    // told apart there.
    const ZVKeyframeValueType listed = zvkeyframe::valueTypeForKeypath(attribute.keypath());
    if (listed != ZVKeyframeValueTypeOther)
        return listed;
    ns::Value first = attribute.fromValue();
    if (first.isNil())
        first = attribute.toValue();
    if (first.isNumber())
        return ZVKeyframeValueTypeNumber;
    if (first.kind() == ns::ValueKind::Color)
        return ZVKeyframeValueTypeColor;
    return ZVKeyframeValueTypeOther;
}

// Once a non-zero type has been found it is kept, so later values don't change it.
ZVKeyframeValueType ZVKeyFrameAttribute::keyframeValueType() const {
    // 0 is worked out again on every read: the first value that arrives may decide it.
    if (keyframeValueType_ == 0)
        keyframeValueType_ = valueTypeForAttr(*this);
    return ZVKeyframeValueType(keyframeValueType_);
}

void ZVKeyFrameAttribute::setKeyframeValueType(std::int32_t v) {
    setProperty(keyframeValueType_, v, QStringLiteral("keyframeValueType"));
}

std::int32_t ZVKeyFrameAttribute::timelineKeypathType() const {
    auto timeline = ownerTimeline();
    return timeline ? timeline->timelineKeypathType() : 0;
}

bool ZVKeyFrameAttribute::isGradientAttribute() const { return timelineKeypathType() == ZVTimelineKeypathTypeGradient; }

// ---- Timing of the attribute ----

void ZVKeyFrameAttribute::setTimingFunction(std::int32_t code) {
    // An unknown code is replaced by the current one, so setUndoable gets no change to store.
    if (code < ZVTimingFunctionDefault || code > ZVTimingFunctionKeyframe)
        code = timingFunction_;
    if (setUndoable(timingFunction_, code, QStringLiteral("timingFunction"), &ZVKeyFrameAttribute::setTimingFunction)) {
        valueInKeyframeAttributeDidChanged();
        // The standard title is derived from the code, so observers of the title must be told when
        // the code changes.
        willChangeValueForKey(QStringLiteral("selectedTimingFunctionTitle"));
        didChangeValueForKey(QStringLiteral("selectedTimingFunctionTitle"));
    }
}

void ZVKeyFrameAttribute::setFirstTimingFunctionPoint(cg::Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        p = firstTimingFunctionPoint_;
    if (setUndoable(firstTimingFunctionPoint_, p, QStringLiteral("firstTimingFunctionPoint"),
                    &ZVKeyFrameAttribute::setFirstTimingFunctionPoint))
        valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setSecondTimingFunctionPoint(cg::Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        p = secondTimingFunctionPoint_;
    if (setUndoable(secondTimingFunctionPoint_, p, QStringLiteral("secondTimingFunctionPoint"),
                    &ZVKeyFrameAttribute::setSecondTimingFunctionPoint))
        valueInKeyframeAttributeDidChanged();
}

// "Custom" is built from the attribute's two control points; other codes are looked up by name and
// don't use the points.
ca::TimingFunctionRef ZVKeyFrameAttribute::timingFunctionForForFunctionName(std::int32_t code) const {
    if (code == ZVTimingFunctionCustom)
        return ca::MediaTimingFunction::functionWithControlPoints(
            float(firstTimingFunctionPoint_.x), float(firstTimingFunctionPoint_.y), float(secondTimingFunctionPoint_.x),
            float(secondTimingFunctionPoint_.y));
    return zvkeyframe::namedTimingFunction(code);
}

// Easing titles and standard titles have separate numberings, so a returned code means nothing
// without source. The easing list is searched first, so a title in both lists counts as easing. A
// null source is allowed.
std::int64_t ZVKeyFrameAttribute::timingFunctionForTitle(const QString& title, std::int32_t* source) {
    const std::int64_t easing = zvkeyframe::torvikEasingFunctionForTitle(title);
    if (easing != ns::NotFound) {
        if (source)
            *source = ZVTimingFunctionSourceEasing;
        return easing;
    }
    if (source)
        *source = ZVTimingFunctionSourceStandard;
    return zvkeyframe::timingFunctionForName(title);
}

QStringList ZVKeyFrameAttribute::timingFunctionList() const {
    auto layer = pathGroup();
    if (layer && layer->layerType() == 7)
        return zvkeyframe::viewTimingTitles();
    QStringList titles = zvkeyframe::standardTimingTitles();
    auto kc = keyframeCanvas();
    const std::int32_t type = keyframeValueType();
    if (kc && kc->useTorvikEasingFunction() && animationType_ == ZVKeyframeAnimationTypeBasic &&
        (type == ZVKeyframeValueTypeTransform || type == ZVKeyframeValueTypePoint))
        titles += zvkeyframe::torvikEasingList();
    return titles;
}

// An easing title has no code in timingFunction_, so the stored text is what identifies it here; a
// standard title is derived from the code on each read.
QString ZVKeyFrameAttribute::selectedTimingFunctionTitle() const {
    if (selectedTimingFunctionSource_ == ZVTimingFunctionSourceEasing)
        return selectedTimingFunctionTitle_;
    return nameForTimingFunction(timingFunction_);
}

void ZVKeyFrameAttribute::setSelectedTimingFunctionTitle(const QString& title) {
    auto announcement = announceChange(QStringLiteral("selectedTimingFunctionTitle"));
    if (title == selectedTimingFunctionTitle_)
        return;
    if (auto um = undoManager())
        um->registerUndoSetter(self(), &ZVKeyFrameAttribute::setSelectedTimingFunctionTitle, selectedTimingFunctionTitle_);
    selectedTimingFunctionTitle_ = title;
    std::int32_t source = ZVTimingFunctionSourceStandard;
    const std::int64_t code = timingFunctionForTitle(title, &source);
    // The source is set before the code because setTimingFunction announces this title again, and
    // its getter reads the source to decide which title to answer.
    setSelectedTimingFunctionSource(source);
    // An easing title leaves timingFunction_ as it was; its number must not be stored there as a
    // standard code.
    if (source == ZVTimingFunctionSourceStandard && code >= 0)
        setTimingFunction(std::int32_t(code));
    valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setSelectedTimingFunctionSource(std::int32_t v) {
    setProperty(selectedTimingFunctionSource_, v, QStringLiteral("selectedTimingFunctionSource"));
}

// Made on first read, so callers get an object even after setEasingFunction was given null.
std::shared_ptr<ZVEasingFunction> ZVKeyFrameAttribute::easingFunction() const {
    if (!easingFunction_)
        easingFunction_ = std::make_shared<ZVEasingFunction>();
    return easingFunction_;
}

void ZVKeyFrameAttribute::setEasingFunction(const std::shared_ptr<ZVEasingFunction>& f) {
    setProperty(easingFunction_, f, QStringLiteral("easingFunction"));
}

// ---- Timing of segments ----

ca::TimingFunctionRef ZVKeyFrameAttribute::segmentFunctionForCode(std::int32_t code,
                                                                  const ca::TimingFunctionRef& keep) const {
    // A segment's curve follows its code; "Custom" keeps the curve the segment has (the curve
    // editor sets it), anything without a function of its own plays linearly.
    if (code >= ZVTimingFunctionDefault && code <= ZVTimingFunctionEaseInEaseOut)
        return zvkeyframe::namedTimingFunction(code);
    if (code == ZVTimingFunctionCustom && keep)
        return keep;
    return zvkeyframe::linearTimingFunction();
}

void ZVKeyFrameAttribute::ensureTimingArrays() const {
    if (!keyframeTimingFunctions_) {
        // One code per segment between two keytimes, so 4 keytimes give 3 codes. With no keytimes,
        // max keeps n - 1 = -1 from turning into a huge size.
        const std::int64_t n = keytimeCount();
        keyframeTimingFunctions_ = std::vector<std::int32_t>(std::size_t(std::max<std::int64_t>(n - 1, 0)), timingFunction_);
    }
    if (!keyframeRealTimingFunctions_) {
        std::vector<ca::TimingFunctionRef> functions;
        for (std::int32_t code : *keyframeTimingFunctions_) {
            // The attribute's own curve is used for "Custom" here, unlike in the padding below,
            // where segmentFunctionForCode has no curve to keep and gives a linear one.
            ca::TimingFunctionRef f = code >= ZVTimingFunctionDefault && code <= ZVTimingFunctionCustom
                                          ? timingFunctionForForFunctionName(code)
                                          : nullptr;
            functions.push_back(f ? f : zvkeyframe::linearTimingFunction());
        }
        keyframeRealTimingFunctions_ = std::move(functions);
    }
    // The two arrays always pair up, entry for entry.
    std::vector<ca::TimingFunctionRef>& functions = *keyframeRealTimingFunctions_;
    // The codes decide the length: extra curves are cut and missing ones are made from their
    // codes.
    const std::vector<std::int32_t>& codes = *keyframeTimingFunctions_;
    if (functions.size() > codes.size())
        functions.resize(codes.size());
    while (functions.size() < codes.size())
        functions.push_back(segmentFunctionForCode(codes[functions.size()], nullptr));
    for (ca::TimingFunctionRef& f : functions)
        if (!f)
            f = zvkeyframe::linearTimingFunction();
}

std::vector<std::int32_t> ZVKeyFrameAttribute::keyframeTimingFunctions() const {
    ensureTimingArrays();
    if (animationType_ == ZVKeyframeAnimationTypeKeyframe) {
        // One entry per segment: a keytime count changed behind the arrays' back (a type
        // switch, new keytimes) is met by the attribute's own timing.
        const std::size_t segments = std::size_t(std::max<std::int64_t>(keytimeCount() - 1, 0));
        std::vector<std::int32_t>& codes = *keyframeTimingFunctions_;
        std::vector<ca::TimingFunctionRef>& functions = *keyframeRealTimingFunctions_;
        // With 5 keytimes and 2 codes there are 4 segments, so two entries are added to both
        // arrays; with 2 keytimes the second entry is cut. The attribute's curve is passed as the
        // one to keep, so added "Custom" segments follow it rather than being linear.
        while (codes.size() < segments) {
            codes.push_back(timingFunction_);
            functions.push_back(segmentFunctionForCode(timingFunction_, timingFunctionForForFunctionName(timingFunction_)));
        }
        codes.resize(segments);
        functions.resize(segments);
    }
    return *keyframeTimingFunctions_;
}

void ZVKeyFrameAttribute::setKeyframeTimingFunctions(const std::vector<std::int32_t>& codes) {
    auto announcement = announceChange(QStringLiteral("keyframeTimingFunctions"));
    keyframeTimingFunctions_ = codes;
    ensureTimingArrays();
}

std::vector<ca::TimingFunctionRef> ZVKeyFrameAttribute::keyframeRealTimingFunctions() const {
    // Called for its side effect: for keyframe animations it fits both arrays to the keytimes
    // before the curves are copied out.
    keyframeTimingFunctions();
    return *keyframeRealTimingFunctions_;
}

void ZVKeyFrameAttribute::setKeyframeRealTimingFunctions(const std::vector<ca::TimingFunctionRef>& functions) {
    auto announcement = announceChange(QStringLiteral("keyframeRealTimingFunctions"));
    // A null entry becomes linear, a list longer than the codes is cut and a shorter one is filled
    // up.
    keyframeRealTimingFunctions_ = functions;
    ensureTimingArrays();
}

// A title belongs to the segment that ends at the selected keytime: keytime 2 shows segment 1,
// between keytimes 1 and 2. Keytime 0 ends no segment and shows "-"; with nothing selected the
// title is empty. The result is stored as well because the setter compares against it.
QString ZVKeyFrameAttribute::currentKeytimeTimingFunctionTitle() const {
    if (selectedKeytimeIndex_ == 0) {
        currentKeytimeTimingFunctionTitle_ = QStringLiteral("-");
        return currentKeytimeTimingFunctionTitle_;
    }
    const std::vector<std::int32_t> codes = keyframeTimingFunctions();
    const std::int64_t segment = selectedKeytimeIndex_ - 1;
    currentKeytimeTimingFunctionTitle_ =
        segment >= 0 && segment < std::int64_t(codes.size()) ? nameForTimingFunction(codes[std::size_t(segment)]) : QString();
    return currentKeytimeTimingFunctionTitle_;
}

void ZVKeyFrameAttribute::setCurrentKeytimeTimingFunctionTitle(const QString& title) {
    auto announcement = announceChange(QStringLiteral("currentKeytimeTimingFunctionTitle"));
    if (title == currentKeytimeTimingFunctionTitle_)
        return;
    const std::int64_t keytime = selectedKeytimeIndex_;
    // Copies taken before the change, from which the undo step gets the old code and curve.
    const std::vector<std::int32_t> codes = keyframeTimingFunctions();
    const std::vector<ca::TimingFunctionRef> functions = keyframeRealTimingFunctions();
    const std::int64_t segment = keytime - 1;
    if (auto um = undoManager(); um && segment >= 0 && segment < std::int64_t(codes.size())) {
        // Undo gives the segment back its code and its curve, and the title shown before.
        um->registerUndo(self(), [title = currentKeytimeTimingFunctionTitle_, code = codes[std::size_t(segment)],
                                  curve = functions[std::size_t(segment)], keytime](ZVKeyFrameAttribute& a) {
            a.setCurrentKeytimeTimingFunctionTitle(title);
            // The order matters: updateKeyframeForTimingFunction works the curve out from the
            // code, so the saved curve has to be put back after it or it would be overwritten.
            a.updateKeyframeForTimingFunction(code, keytime);
            if (keytime - 1 < std::int64_t(a.keyframeRealTimingFunctions_->size()))
                (*a.keyframeRealTimingFunctions_)[std::size_t(keytime - 1)] = curve;
        });
    }
    currentKeytimeTimingFunctionTitle_ = title;
    std::int32_t source = ZVTimingFunctionSourceStandard;
    const std::int64_t code = timingFunctionForTitle(title, &source);
    setSelectedTimingFunctionSource(source);
    // For an easing title the segment keeps its code and curve.
    if (source == ZVTimingFunctionSourceStandard && code >= 0)
        updateKeyframeForTimingFunction(std::int32_t(code), keytime);
    valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setCurrentKeytimeTimingFunction(std::int32_t code) {
    updateKeyframeForTimingFunction(code, selectedKeytimeIndex_);
}

// keyframeTimingFunctions() is called first to build and fit the arrays, which the code below
// dereferences. A negative code, keytime 0 or an index past the last segment changes nothing.
void ZVKeyFrameAttribute::updateKeyframeForTimingFunction(std::int32_t code, std::int64_t keytimeIndex) {
    keyframeTimingFunctions();
    const std::int64_t segment = keytimeIndex - 1;
    if (code < 0 || segment < 0 || segment >= std::int64_t(keyframeTimingFunctions_->size()))
        return;
    // The code and the curve playback uses change together: a title chosen for a segment
    // reaches the preview and the saved document alike.
    (*keyframeTimingFunctions_)[std::size_t(segment)] = code;
    ca::TimingFunctionRef& curve = (*keyframeRealTimingFunctions_)[std::size_t(segment)];
    // The present curve is handed in as the one to keep, so choosing "Custom" starts from the
    // curve the segment already had.
    curve = segmentFunctionForCode(code, curve);
}

// Answers null for the first keytime, which no segment leads to, and when nothing is selected, so
// callers have to check.
ca::TimingFunctionRef ZVKeyFrameAttribute::currentKeytimeRealTimingFunction() const {
    const std::vector<ca::TimingFunctionRef> functions = keyframeRealTimingFunctions();
    const std::int64_t segment = selectedKeytimeIndex_ - 1;
    if (segment < 0 || segment >= std::int64_t(functions.size()))
        return nullptr;
    return functions[std::size_t(segment)];
}

// Replaces only the curve of the segment ending at the selected keytime; its code stays. Later
// calls of updateKeyframeForTimingFunction with "Custom" keep this curve, while a named code
// replaces it.
void ZVKeyFrameAttribute::updateCurrentKeyframeCustomTimingFunction(cg::Point p1, cg::Point p2) {
    keyframeTimingFunctions();
    const std::int64_t segment = selectedKeytimeIndex_ - 1;
    if (segment < 0 || segment >= std::int64_t(keyframeRealTimingFunctions_->size()))
        return;
    if (!std::isfinite(p1.x) || !std::isfinite(p1.y) || !std::isfinite(p2.x) || !std::isfinite(p2.y))
        return;
    (*keyframeRealTimingFunctions_)[std::size_t(segment)] =
        ca::MediaTimingFunction::functionWithControlPoints(float(p1.x), float(p1.y), float(p2.x), float(p2.y));
}

void ZVKeyFrameAttribute::insertTimingFunction(std::int32_t code, std::int64_t segment) {
    // ensureTimingArrays is used rather than keyframeTimingFunctions(), which for keyframe
    // animations would pad or cut the arrays to the keytime count before the insert.
    ensureTimingArrays();
    std::vector<std::int32_t>& codes = *keyframeTimingFunctions_;
    std::vector<ca::TimingFunctionRef>& functions = *keyframeRealTimingFunctions_;
    // An index equal to the size appends: with 3 entries, 7 becomes 3.
    segment = std::clamp<std::int64_t>(segment, 0, std::int64_t(codes.size()));
    codes.insert(codes.begin() + segment, code);
    functions.insert(functions.begin() + segment, segmentFunctionForCode(code, nullptr));
}

// Unlike in an insert, an index outside the range isn't clamped but ignored, since clamping would
// remove a segment nobody asked for. Each array is checked against its own size, and using the
// same index in both keeps codes and curves paired.
void ZVKeyFrameAttribute::removeTimingFunctionAtIndex(std::int64_t segment) {
    ensureTimingArrays();
    std::vector<std::int32_t>& codes = *keyframeTimingFunctions_;
    std::vector<ca::TimingFunctionRef>& functions = *keyframeRealTimingFunctions_;
    if (segment >= 0 && segment < std::int64_t(codes.size()))
        codes.erase(codes.begin() + segment);
    if (segment >= 0 && segment < std::int64_t(functions.size()))
        functions.erase(functions.begin() + segment);
}
