// The statements a keyframe attribute of a view layer writes into a UIKit block animation: the
// view property set to a value, and the animation options from the attribute's timing.
#include "codeemit/ZVKeyframeCode.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyframeTypes.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/StringHelpers.h"
#include "layers/ZV3DTransform.h"

using codegen::CodeText;

// Produces the text for UIKit block animations: the assignment of a view property at one key time,
// the options argument, and the duration and begin time. The assignment picks a value from the
// attribute, has it converted with the UIKit option switched on for that time only, and passes the
// text to the generator together with the key path. The other methods only read the attribute and
// the generator, so they may be called in any order.
CodeText ZVKeyframeCode::setViewAnimationAttributeStringWithVarname(const QString& var, std::int64_t keytimeIndex) {
    ns::Value value;
    // A negative index asks for the end value.
    if (keytimeIndex < 0) {
        value = a_.toValue();
    } else if (a_.animationType() == ZVKeyframeAnimationTypeBasic) {
        value = keytimeIndex == 0 ? a_.fromValue() : a_.toValue();
    } else {
        const ns::Array values = a_.values();
        // An index past the end leaves the value nil, and stringForValueType then returns no text.
        if (keytimeIndex < std::int64_t(values.size()))
            value = values[std::size_t(keytimeIndex)];
    }
    // View properties take bare points, rectangles, platform colours and numbers.
    g_.saveGlobalOptionsStateThenAddOption(ZVCodeAttributeUIKitTextAttributes, 0);
    CodeText text;
    if (const auto transform = value.toObjectOf<ZV3DTransform>()) {
        // A view's transform is affine.
        transform->setAlwaysUseFullTransformForCode(true);
        text = transformString(*transform, QString(), 0, 1, std::nullopt, {});
    } else {
        text = stringForValueType(a_.keyframeValueType(), value, std::nullopt, false, 0, keytimeIndex);
    }
    // Must run before the early return below, or the UIKit option would stay on for later code.
    g_.restoreGlobalOptionsState();
    if (!text)
        return std::nullopt;
    return g_.setWithVarName(var, a_.keypath(), text);
}

QString ZVKeyframeCode::UIViewAnimationOptionsStringAnimationType(int form) const {
    const bool language1 = g_.languageType() == ZVCodeLanguageSwift;
    const bool swiftFamily = g_.isSwiftLanguage();
    QStringList options;
    const auto add = [&](const char* objc, const char* swift) {
        options << (swiftFamily ? QString::fromLatin1(swift) : QString::fromLatin1(objc));
    };
    switch (a_.timingFunction()) {
    case ZVTimingFunctionLinear:
        // In the Swift family, form 4 leaves out the timing curves; repeat and autoreverse are
        // still added.
        if (!swiftFamily || form != 4)
            add("UIViewAnimationOptionCurveLinear", ".CurveLinear");
        break;
    case ZVTimingFunctionEaseIn:
        if (!swiftFamily || form != 4)
            add("UIViewAnimationOptionCurveEaseIn", ".CurveEaseIn");
        break;
    case ZVTimingFunctionEaseOut:
        if (!swiftFamily || form != 4)
            add("UIViewAnimationOptionCurveEaseOut", ".CurveEaseOut");
        break;
    default:
        break;
    }
    if (a_.repeatCountIsInfinity())
        add("UIViewAnimationOptionRepeat", ".Repeat");
    if (a_.autoReverse())
        add("UIViewAnimationOptionAutoreverse", ".Autoreverse");
    if (!language1) {
        if (options.isEmpty())
            return swiftFamily ? QStringLiteral("nil") : QStringLiteral("0");
        return options.join(QStringLiteral(" | "));
    }
    // The dot is taken off before lowering the first word and then put back, so ".Repeat" becomes
    // ".repeat".
    for (QString& option : options)
        option = u'.' + lowercaseStringFirstWord(option.mid(1));
    if (options.isEmpty())
        return QStringLiteral(".allowUserInteraction");
    // Only two or more options need an array literal, as in "[.repeat, .autoreverse]".
    if (options.size() == 1)
        return options.front();
    return u'[' + options.join(QStringLiteral(", ")) + u']';
}

QString ZVKeyframeCode::durationTextWithDuration(double seconds) const {
    return codegen::decimalText(seconds, int(g_.decimalPlace()));
}

CodeText ZVKeyframeCode::beginTimeTextWithValue(double seconds) const {
    // The attribute's own start time decides, not the argument: below 0.05 seconds no begin time
    // is written.
    if (a_.fromTime() < 0.05)
        return std::nullopt;
    return codegen::decimalText(seconds, int(g_.decimalPlace()));
}
