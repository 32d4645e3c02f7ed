/*
 * Writes the text of a UIKit view-animation call for a layer's timelines, in Objective-C or in one
 * of two Swift spellings. The timelines are reduced to their first keyframe attributes, and the
 * number, kinds and times of these decide the form: none, plain, delayed or keyframes.
 * ZVKeyframeCode supplies the lines that set the properties, and the chosen form decides which
 * call is wrapped around them. UIViewAnimationString drops disabled timelines and settles the
 * variable name before handing over. The generator is shared state: its option mask and prefix
 * type are changed while a text is built and put back afterwards.
 */
#include "codeemit/ZVViewAnimationCode.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyframeTypes.h"
#include "codeemit/ZVKeyframeCode.h"
#include "codeemit/ZVLayerCode.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVPathGroup.h"

#include <algorithm>

using codegen::CodeText;
using codegen::fill;

namespace {

// Null timelines and those without a first attribute are skipped, so an index into the result need
// not match one into the timelines. Enabled flags are not looked at here.
std::vector<std::shared_ptr<ZVKeyFrameAttribute>> firstAttributes(const ZVViewAnimationCode::Timelines& timelines) {
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> out;
    for (const auto& entry : timelines)
        if (entry.timeline)
            if (auto a = entry.timeline->firstKeyframeAttribute())
                out.push_back(a);
    return out;
}

// True when the largest and smallest value differ by strictly less than the limit. With limit
// 0.01, times 0, 0.004 and 0.008 pass (0.008), while 0 and 0.02 do not. The member pointer lets
// one function serve start and end times.
bool spreadBelow(const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& attributes, double (ZVKeyFrameAttribute::*time)() const,
                 double limit) {
    // An empty list has no spread, and front() below needs an element.
    if (attributes.empty())
        return true;
    double lo = ((*attributes.front()).*time)(), hi = lo;
    for (const auto& a : attributes) {
        lo = std::min(lo, ((*a).*time)());
        hi = std::max(hi, ((*a).*time)());
    }
    return hi - lo < limit;
}

// Restores the generator's option mask when a view animation text is done, however it ends.
class MaskScope {
public:
    explicit MaskScope(ZVCodeGenerator& g) : g_(g), saved_(g.globalAttributeOption()) {
        // Only the set-statement bit is cleared; the other options stay in force.
        g.setGlobalAttributeOption(saved_ & ~std::uint32_t(ZVCodeAttributeSetStatement));
    }
    ~MaskScope() { g_.setGlobalAttributeOption(saved_); }

private:
    ZVCodeGenerator& g_;
    std::uint32_t saved_;
};

} // namespace

// The group may be null; the timing options then come from the first attribute instead.
ZVViewAnimationCode::ZVViewAnimationCode(ZVCodeGenerator& generator, ZVPathGroup& layer,
                                         std::shared_ptr<ZVKeyFrameAttribute> group)
    : g_(generator), layer_(layer), group_(std::move(group)) {}

int ZVViewAnimationCode::viewAnimationTypeBasedFromTimelines(const Timelines& timelines) {
    const auto attributes = firstAttributes(timelines);
    if (attributes.empty())
        return FormNone;
    // A lone attribute needs keyframes only with more than two key times, since a simple call
    // knows just a start and an end.
    if (attributes.size() == 1) {
        const ZVKeyFrameAttribute& k = *attributes.front();
        if (k.keytimeCount() > 2)
            return FormKeyframes;
        // The plain call has no place for a curve or a delay, so it is chosen only for these two
        // timings and a start below 0.01. Ease-in-ease-out from 0.005 is plain, from 0.5 delayed;
        // a linear one is delayed even from 0.
        const int timing = k.timingFunction();
        if ((timing == ZVTimingFunctionEaseInEaseOut || timing == ZVTimingFunctionCustom) && k.fromTime() < 0.01)
            return FormPlain;
        return FormDelayed;
    }
    // Among several attributes, one of keyframe type is enough to force the keyframes form, even
    // if all the times agree.
    const bool keyframes = std::any_of(attributes.begin(), attributes.end(), [](const auto& a) {
        return a->animationType() == ZVKeyframeAnimationTypeKeyframe;
    });
    if (keyframes)
        return FormKeyframes;
    // A single call has one delay and one duration for all its properties, so both starts and ends
    // must agree. Starts 0.5 and 0.505 with equal ends give the delayed form; starts 0 and 0.5
    // give keyframes.
    if (spreadBelow(attributes, &ZVKeyFrameAttribute::fromTime, 0.01) &&
        spreadBelow(attributes, &ZVKeyFrameAttribute::toTime, 0.01)) {
        double least = attributes.front()->fromTime();
        for (const auto& a : attributes)
            least = std::min(least, a->fromTime());
        return least < 0.01 ? FormPlain : FormDelayed;
    }
    return FormKeyframes;
}

CodeText ZVViewAnimationCode::UIViewAnimationStringForTimelines(const Timelines& timelines) {
    return UIViewAnimationStringForTimelines(timelines, ZVLayerCode(g_, layer_).varMethodName());
}

CodeText ZVViewAnimationCode::UIViewAnimationStringForTimelines(const Timelines& timelines, const QString& var) {
    // Stays in scope to the end of the method, so each use of the generator below, early return
    // included, runs without the set-statement bit.
    MaskScope mask(g_);
    const auto attributes = firstAttributes(timelines);
    const int form = viewAnimationTypeBasedFromTimelines(timelines);
    // This form arises exactly when there are no attributes, so past this point front() has an
    // element.
    if (form == FormNone)
        return std::nullopt;
    ZVKeyFrameAttribute& first = *attributes.front();
    ZVKeyframeCode firstCode(g_, first, layer_);
    const QString duration = firstCode.durationTextWithDuration(first.duration());

    if (form == FormPlain || form == FormDelayed) {
        QStringList body;
        // An attribute that yields no text adds no blank line. If none yields any, the call is
        // still written, with an empty body.
        for (const auto& a : attributes)
            if (const CodeText line = ZVKeyframeCode(g_, *a, layer_).setViewAnimationAttributeStringWithVarname(var))
                body.append(*line);
        if (form == FormPlain)
            return animateWithDuration(duration, body.join(u'\n'), QString());
        // The call needs a delay argument, so a missing text becomes 0.
        const QString delay = firstCode.beginTimeTextWithValue(first.fromTime()).value_or(QStringLiteral("0"));
        ZVKeyframeCode timing(g_, group_ ? *group_ : first, layer_);
        return animateWithDurationDelayOptions(duration, delay, timing.UIViewAnimationOptionsStringAnimationType(FormDelayed),
                                               body.join(u'\n'), QString());
    }

    // Keyframes: relative positions within the span of every attribute.
    double s0 = double(float(attributes.front()->fromTime()));
    double s1 = double(float(attributes.front()->toTime()));
    // The span covers the disabled attributes too, though the loop below writes no keyframe for
    // them. Its ends pass through float like the key times further down, so a key time of fraction
    // 0 on the earliest attribute maps to exactly 0.
    for (const auto& a : attributes) {
        s0 = std::min(s0, double(float(a->fromTime())));
        s1 = std::max(s1, double(float(a->toTime())));
    }
    const double span = s1 - s0;
    // Maps seconds to a share of the span: in a span from 1 to 3, time 2 gives 0.5. A span of no
    // length gives 0 instead of a division by zero.
    const auto relative = [&](double t) { return span > 0 ? (t - s0) / span : 0.0; };
    ZVKeyFrameAttribute& groupAttribute = group_ ? *group_ : first;
    ZVKeyframeCode groupCode(g_, groupAttribute, layer_);
    const QString totalDuration = groupCode.durationTextWithDuration(span);
    // The wait before the span becomes the delay, so relative time 0 falls on the earliest start.
    const QString delay = groupCode.beginTimeTextWithValue(s0).value_or(QStringLiteral("0"));
    const QString options = groupCode.UIViewAnimationOptionsStringAnimationType(FormKeyframes);
    const auto number = [](double v) { return codegen::decimalText(v, 2); };

    QStringList keyframes;
    // Walks the timelines rather than the attributes, because the enabled flags are needed here.
    for (std::size_t i = 0; i < timelines.size(); ++i) {
        const auto& entry = timelines[i];
        const auto a = entry.timeline ? entry.timeline->firstKeyframeAttribute() : nullptr;
        // The test of the attribute must come first: it also catches a null timeline, which the
        // last test would dereference.
        if (!a || !entry.enabled || !entry.timeline->enabled())
            continue;
        ZVKeyframeCode code(g_, *a, layer_);
        // A basic animation is one keyframe towards its end value, hence index 1. Running from 1
        // to 2 in a span from 0 to 4, it gets start 0.25 and duration 0.25.
        if (a->animationType() == ZVKeyframeAnimationTypeBasic) {
            const double start = relative(a->fromTime());
            const CodeText line = code.setViewAnimationAttributeStringWithVarname(var, 1);
            keyframes.append(addKeyframeWithRelativeStartTime(number(start), number(relative(a->toTime()) - start),
                                                              line.value_or(QString())));
            continue;
        }
        // Fewer than two key times make no segment.
        const std::int64_t count = a->keytimeCount();
        if (count <= 1)
            continue;
        // The keytimes in seconds, read now (the attribute's cached list may lag an edit).
        const std::vector<double> fractions = a->keytimes();
        std::vector<double> times;
        // Key times are fractions of the attribute's own duration: start 1, duration 2 and
        // fraction 0.5 give 2 seconds.
        for (double f : fractions)
            times.push_back(double(float(a->fromTime() + a->duration() * f)));
        // Each pair of neighbouring key times makes one keyframe, which sets the value of the
        // later one. Fractions 0, 0.5 and 1 over the whole span give two, starting at 0 and 0.5,
        // each 0.5 long. The second bound guards against a list shorter than the count.
        for (std::int64_t k = 0; k + 1 < count && std::size_t(k + 1) < times.size(); ++k) {
            const double start = relative(times[std::size_t(k)]);
            const CodeText line = code.setViewAnimationAttributeStringWithVarname(var, k + 1);
            keyframes.append(addKeyframeWithRelativeStartTime(
                number(start), number(relative(times[std::size_t(k + 1)]) - start), line.value_or(QString())));
        }
    }
    return animateKeyframesWithDuration(totalDuration, delay, options, keyframes.join(u'\n'), QString());
}

CodeText ZVViewAnimationCode::UIViewAnimationString(const Timelines& all) {
    Timelines timelines;
    // If no entry passes, the form is none and the result is empty.
    for (const auto& entry : all)
        if (entry.enabled && entry.timeline && entry.timeline->enabled() && entry.timeline->firstKeyframeAttribute())
            timelines.push_back(entry);
    ZVLayerCode code(g_, layer_);
    CodeText declaration;
    if ((g_.prefixVarnameType() == 1 || g_.prefixVarnameType() == 2) && code.needAddToVarDeclaration())
        declaration = g_.declareStringWithClassName(
            (g_.codeType() == ZVCodeTypeMacOS ? QStringLiteral("NSView") : QStringLiteral("UIView")) + QStringLiteral("* "),
            code.varMethodName(), code.varName());
    if (g_.isSwiftLanguage() && !(g_.globalAttributeOption() & ZVCodeAttributeDeclareKeptVariable)) {
        const std::int32_t saved = g_.prefixVarnameType();
        // The name passed below is computed while type 2 is set. No scope object restores the
        // type, so a return added before the restoring call must put it back itself.
        g_.setPrefixVarnameType(2);
        const CodeText text = UIViewAnimationStringForTimelines(timelines, code.selfPrefixVarName());
        g_.setPrefixVarnameType(saved);
        return text;
    }
    const CodeText text = UIViewAnimationStringForTimelines(timelines);
    // The declaration goes out only in front of an animation text, never alone.
    if (declaration && text)
        return *declaration + u'\n' + *text;
    return text;
}

// ---- UIKit call texts ----

QString ZVViewAnimationCode::animateWithDuration(const QString& duration, const QString& animations,
                                                 const QString& completion) const {
    // The values are listed in the order of the "%@" marks, which is the same in all three
    // spellings, so a change to one template must keep that order.
    if (!g_.isSwiftLanguage())
        return fill(QStringLiteral("[UIView animateWithDuration:%@ animations:^{\n%@\n} completion:^(BOOL finished) {%@\n}];"),
                    {duration, animations, completion});
    if (g_.useSwift4())
        return fill(QStringLiteral("UIView.animate(withDuration:%@, animations:{\n%@\n}, completion: {finished in %@\n})"),
                    {duration, animations, completion});
    return fill(QStringLiteral("UIView.animateWithDuration(%@, animations:{\n%@\n}, completion: {finished in %@\n})"),
                {duration, animations, completion});
}

QString ZVViewAnimationCode::animateWithDurationDelayOptions(const QString& duration, const QString& delay,
                                                             const QString& options, const QString& animations,
                                                             const QString& completion) const {
    if (!g_.isSwiftLanguage())
        return fill(QStringLiteral("[UIView animateWithDuration:%@ delay:%@ options:%@ animations:^{\n%@\n} "
                                   "completion:^(BOOL finished) {%@\n}];"),
                    {duration, delay, options, animations, completion});
    if (g_.useSwift4())
        return fill(QStringLiteral("UIView.animate(withDuration:%@, delay:%@, options:%@, animations:{\n%@\n}, "
                                   "completion: {finished in %@\n})"),
                    {duration, delay, options, animations, completion});
    return fill(QStringLiteral("UIView.animateWithDuration(%@, delay:%@, options:%@, animations:{\n%@\n}, "
                               "completion: {finished in %@\n})"),
                {duration, delay, options, animations, completion});
}

// The animations text is meant to hold addKeyframe calls, whose times are shares of the duration
// given here.
QString ZVViewAnimationCode::animateKeyframesWithDuration(const QString& duration, const QString& delay,
                                                          const QString& options, const QString& animations,
                                                          const QString& completion) const {
    if (!g_.isSwiftLanguage())
        return fill(QStringLiteral("[UIView animateKeyframesWithDuration:%@ delay:%@ options:%@ animations:^{\n%@\n} "
                                   "completion:^(BOOL finished) {%@\n}];"),
                    {duration, delay, options, animations, completion});
    if (g_.useSwift4())
        return fill(QStringLiteral("UIView.animateKeyframes(withDuration:%@, delay:%@, options:%@, animations:{\n%@\n}, "
                                   "completion: {finished in %@\n})"),
                    {duration, delay, options, animations, completion});
    return fill(QStringLiteral("UIView.animateKeyframesWithDuration(%@, delay:%@, options:%@, animations:{\n%@\n}, "
                               "completion: {finished in %@\n})"),
                {duration, delay, options, animations, completion});
}

// Start and duration are fractions of the enclosing keyframe call, not seconds, so this text
// belongs inside that call's animations block.
QString ZVViewAnimationCode::addKeyframeWithRelativeStartTime(const QString& start, const QString& duration,
                                                              const QString& animations) const {
    if (!g_.isSwiftLanguage())
        return fill(QStringLiteral("[UIView addKeyframeWithRelativeStartTime:%@ relativeDuration:%@ animations:^{\n%@\n}];"),
                    {start, duration, animations});
    if (g_.useSwift4())
        return fill(QStringLiteral("UIView.addKeyframe(withRelativeStartTime:%@, relativeDuration:%@, animations:{\n%@\n})"),
                    {start, duration, animations});
    // A class method of the view class: a bare call inside the closure would go to the view
    // being generated.
    return fill(QStringLiteral("UIView.addKeyframeWithRelativeStartTime(%@, relativeDuration:%@, animations:{\n%@\n})"),
                {start, duration, animations});
}
