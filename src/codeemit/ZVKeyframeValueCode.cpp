// The one converter every keyframe value passes on its way into code, and the transform
// expressions of 3D transform values.
#include "codeemit/ZVKeyframeCode.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"

#include <cmath>

using codegen::CodeText;
using codegen::fill;

// Turns keyframe values into the source text that generated Core Animation or UIKit code assigns.
// stringForValueType picks a converter by value type: points go through pointValueText, paths
// through pathValueText and 3D transforms through transformText, while the simpler types are
// formatted in place. The target language, the platform and the attribute options are read from
// the shared generator, so the same value can yield different text under different settings.
// Coordinates are flipped and made relative before formatting, since afterwards they are only
// text. A value with no code form ends as no text at all, which callers must treat as "write
// nothing".
std::shared_ptr<ZVPathGroup> ZVKeyframeCode::canvasLayer(const QString& uniqueId) const {
    if (uniqueId == QStringLiteral("self") || uniqueId == owner_.uniqueIdentifier())
        return std::static_pointer_cast<ZVPathGroup>(owner_.shared_from_this());
    // An id other than the owner's is looked up on the canvas; without a canvas the result is
    // null, which pathValueText handles.
    const auto canvas = g_.pathView();
    return canvas ? canvas->pathGroupWithUniqueId(uniqueId) : nullptr;
}

QString ZVKeyframeCode::superlayerBoundsText() const {
    return code_.frameSpaceBoundsText();
}

// Returns the bare expression, or a whole assignment when a sender variable is given, skip is
// false and the set-statement option is on. keytimeIndex is used only to find a bound property for
// a colour; transformOptions matters only to transforms.
CodeText ZVKeyframeCode::stringForValueType(int type, const ns::Value& value, const CodeText& senderVarname, bool skip,
                                            std::uint32_t transformOptions, std::int64_t keytimeIndex) {
    // Nil is refused before the switch, so the cases below never have to convert a missing value.
    if (value.isNilOrNull())
        return std::nullopt;
    const ZVCodeValueText values = code_.valueText();
    // With the UIKit option on, colours, numbers, points and rectangles stay unwrapped; otherwise
    // they take the form a layer animation stores. pointValueText reads the same bit for itself,
    // so the option has to be set before the call and stay set throughout.
    const bool bare = (g_.attributeOptions() & ZVCodeAttributeUIKitTextAttributes) != 0;
    QString text;
    switch (type) {
    case ZVKeyframeValueTypePoint:
        text = pointValueText(value);
        break;
    case ZVKeyframeValueTypeColor: {
        // A colour bound to a property is written as that property, and the literal colour of the
        // keyframe is then ignored.
        if (const CodeText bound = g_.propertyStringFromBindPropertyOwner(&a_, a_.keypath(), keytimeIndex, ZTCodeOptionCGColor)) {
            text = *bound;
            break;
        }
        const QString color = values.stringFromColor(value.toColor()).value_or(QString());
        if (bare)
            text = color;
        else
            text = isSwift() ? values.stringCGFromColorWithoutId(color) : values.stringCGFromColor(color);
        break;
    }
    case ZVKeyframeValueTypeNumber:
    case ZVKeyframeValueTypeFraction:
    case ZVKeyframeValueTypeInteger:
        text = bare ? codegen::floatDecimalText(value.toDouble(), 3) : code_.stringFromNumber(value.toDouble());
        break;
    case ZVKeyframeValueTypeBool:
        text = stringForBool(value.toBool(), true);
        break;
    case ZVKeyframeValueTypePath:
        text = pathValueText(value.toString(), isIOS());
        break;
    case ZVKeyframeValueTypeTransform: {
        const auto transform = value.toObjectOf<ZV3DTransform>();
        if (!transform)
            return std::nullopt;
        // View animations take an affine transform with plain lengths: class type 1, and no
        // relative frame.
        if (a_.isUIViewAnimation()) {
            text = transformString(*transform, QString(), transformOptions, 1, std::nullopt, {});
            break;
        }
        CodeText frameText;
        cg::Rect frame;
        // If relative frames are wanted but there is no frame space, the frame stays empty. The
        // width and height tests in transformText then fall back to plain lengths, so there is no
        // division by zero.
        if (code_.needUseRelativeFrame()) {
            const auto superlayer = code_.frameSpace();
            frame = superlayer ? superlayer->bounds() : cg::Rect{};
            frameText = superlayerBoundsText();
        }
        text = transformString(*transform, a_.transfromKeypathFromValues(), transformOptions, 0, frameText, frame);
        break;
    }
    case ZVKeyframeValueTypeRect: {
        cg::Rect r = value.toRect();
        const auto superlayer = code_.frameSpace();
        // Only the "frame" key path is flipped for UIKit coordinates. The flip must come before
        // the rectangle is expressed relative to the superlayer, because that step already
        // produces text.
        if (a_.keypath() == QStringLiteral("frame"))
            r = code_.flipRectIfIsCodeTypeUI(r, superlayer);
        if (code_.needUseRelativeFrame() && superlayer)
            text = values.stringFromRectMakeRelativeToFrame(
                r, superlayer->bounds(),
                superlayerBoundsText());
        else
            text = values.stringFromRectWithDecimal(r, 0);
        if (!bare)
            text = values.stringFromRectString(text, true);
        break;
    }
    case ZVKeyframeValueTypeLineDash: {
        // A dash pattern animates as a list of lengths.
        std::vector<double> lengths;
        for (const ns::Value& n : value.toArray())
            lengths.push_back(n.toDouble());
        text = code_.stringFromNumbersInArray(lengths);
        break;
    }
    default:
        // No code form: no statement rather than one with nothing after " = ".
        return std::nullopt;
    }
    // Converters signal "nothing to write" with an empty string. It becomes nullopt here, so no
    // assignment with an empty right side is built below.
    if (text.isEmpty())
        return std::nullopt;
    if (senderVarname && !skip && (g_.attributeOptions() & ZVCodeAttributeSetStatement))
        return fill(QStringLiteral("%@ = %@;"), {*senderVarname, text});
    return text;
}

// An empty result means the value does not fit the key path, and stringForValueType then writes
// nothing. The key path decides which coordinate space the point is in, and so how it is converted
// and flipped.
QString ZVKeyframeCode::pointValueText(const ns::Value& value) {
    const ZVCodeValueText values = code_.valueText();
    const bool bare = (g_.attributeOptions() & ZVCodeAttributeUIKitTextAttributes) != 0;
    const QString& key = a_.keypath();
    const auto box = [&](const QString& point) { return bare ? point : values.stringFromPointString(point, true); };
    // In this mode the value is not a point but the id of a path layer to follow, so anything
    // other than a string is refused. The path is written without bottom alignment.
    if (a_.positionType() == 1) {
        if (value.kind() != ns::ValueKind::String)
            return {};
        return pathValueText(value.toString(), false);
    }
    // A shadow's offset is a size, read from the layer as one.
    if (key == QStringLiteral("shadowOffset") &&
        (value.kind() == ns::ValueKind::Size || value.kind() == ns::ValueKind::Point)) {
        // The offset may be stored as a size or as a point; a point's x and y are taken as width
        // and height so that both give the same text.
        const cg::Size size = value.kind() == ns::ValueKind::Size ? value.toSize()
                                                                   : cg::Size{value.toPoint().x, value.toPoint().y};
        return values.stringFromSizeValueInvertIfIOS(size).value_or(QString());
    }
    if (value.kind() != ns::ValueKind::Point)
        return {};
    cg::Point p = value.toPoint();
    if (key == QStringLiteral("anchorPoint")) {
        // Anchor points are fractions of the layer, so the flip is against 1 and not a height: y
        // 0.25 becomes 0.75.
        if (isIOS() && !g_.alwaysUseBottomLeftCoordinate())
            p.y = 1 - p.y;
        return box(values.stringFromPointMake(p));
    }
    const bool canvasPoint = key == QStringLiteral("position") || key == QStringLiteral("center") ||
                             key == QStringLiteral("emitterPosition") || key == QStringLiteral("Mask Position") ||
                             (a_.isParentAnimForEffectLayer() && a_.parentAnimKeypath() == QStringLiteral("position"));
    if (canvasPoint) {
        const auto canvas = g_.pathView();
        const auto root = canvas ? canvas->rootLayer() : nullptr;
        const auto live = owner_.layer();
        // Emitter and mask positions are measured inside the layer itself, while position and
        // center are measured in its superlayer. This picks both the conversion target here and
        // the flip height below.
        const bool intoLayer = key == QStringLiteral("emitterPosition") || key == QStringLiteral("Mask Position");
        const auto target = intoLayer ? live : live ? live->superlayer() : nullptr;
        // Without a target or a root layer the point is left in the coordinates it came in.
        if (target && root)
            p = target->convertPoint(p, root.get());
        // A mask has no superlayer: its values are kept, and played, in the coordinates of the
        // layer it masks, which stands in for one (as it does for the mask's frame).
        const auto space = code_.frameSpace();
        // The height must belong to the space the point is now in: the layer's own for inner
        // points, the frame space's when there is a parent layer, and the canvas height otherwise.
        // In a space 200 high, y 30 becomes 170.
        if (isIOS() && !g_.alwaysUseBottomLeftCoordinate()) {
            double height = canvas ? canvas->pathViewHeight() : 0;
            if (intoLayer && live)
                height = live->bounds().size.height;
            else if (space && code_.parentLayer())
                height = space->bounds().size.height;
            p.y = height - p.y;
        }
        // Done after the flip, so that the fraction of the superlayer's bounds is taken from the
        // final y.
        if (code_.needUseRelativeFrame() && space)
            return box(values.stringFromPointMakeRelativeToFrame(p, space->bounds(), superlayerBoundsText()));
        return box(values.stringFromPointMake(p));
    }
    // Gradient ends are unit coordinates, so they too flip against 1 on iOS (0.2 becomes 0.8) and
    // are written with two decimals.
    if (key == QStringLiteral("gradient") || key.endsWith(QStringLiteral("startPoint")) ||
        key.endsWith(QStringLiteral("endPoint")))
        return box(values.stringFromPointWithDecimal({p.x, isIOS() ? 1 - p.y : p.y}, 2));
    return box(values.stringFromPointMake(p));
}

// Writes the expression for another layer's path and, where needed, registers the method that
// builds it. With no usable path the answer depends on the language: Objective-C gets "nil", which
// is still assigned, while Swift gets an empty string, which makes stringForValueType drop the
// statement.
QString ZVKeyframeCode::pathValueText(const QString& uniqueId, bool alignBottom) {
    const auto layer = canvasLayer(uniqueId);
    // Only shape and mask layers are accepted as path sources; an unknown id ends here as well.
    if (!layer || (layer->layerType() != ZVLayerKindShape && layer->layerType() != ZVLayerKindMask))
        return isSwift() ? QString() : QStringLiteral("nil");
    ZVLayerCode target(g_, *layer);
    const std::uint32_t saved = g_.globalAttributeOption();
    // The options live in the shared generator, so they are changed only around the call and put
    // back at once. Set statements are turned off because the path is needed here as an expression
    // inside a larger one.
    g_.setGlobalAttributeOption((saved | ZVCodeAttributePathFromMethod) & ~std::uint32_t(ZVCodeAttributeSetStatement));
    QString text = target.bezierPathString().value_or(QString());
    g_.setGlobalAttributeOption(saved);
    // The path method is written into the class unless the layer's own set-up writes it.
    if (!g_.usePathFromMethodIfSuitable() || !target.pathGroupCodeNeedGeneration()) {
        // The method body, unlike the expression above, consists of full statements, so the
        // set-statement option is switched on while it is generated. The restore afterwards keeps
        // that setting from leaking into the code written next.
        g_.setGlobalAttributeOption(saved | ZVCodeAttributeSetStatement);
        g_.addToBezierPathsEnclosedMethodStrings(target.bezierPathStringEnclosedInMethodBracket());
        g_.setGlobalAttributeOption(saved);
    }
    if (text.isEmpty())
        return isSwift() ? QString() : QStringLiteral("nil");
    // The path is wrapped in a call to the align-bottom helper, which also receives the layer. In
    // Swift the layer read from the dictionary is optional and has to be unwrapped with "!" first.
    if (alignBottom) {
        QString layerRead = code_.layerVarStringFromDict(0);
        if (g_.languageType() == ZVCodeLanguageSwift)
            layerRead += u'!';
        text = g_.methodCallingForTemplateName(QStringLiteral("ZVCodeAlignBottom"),
                                               {text, layerRead}, QStringLiteral("self"),
                                               std::nullopt, false);
    }
    // Objective-C needs the (id) cast because a CGPath is not an object type, while animation
    // values are objects.
    return isSwift() ? text + code_.pathSuffix() : QStringLiteral("(id)") + text + code_.pathSuffix();
}

// ---- Transforms ----

namespace {

// The key path kinds of a transform animation.
int transformKeypathType(const QString& keyPath) {
    const QString sub = keyPath.section(u'.', 1);
    if (sub == QStringLiteral("scale"))
        return 1;
    if (sub == QStringLiteral("scale.x"))
        return 2;
    if (sub == QStringLiteral("scale.y"))
        return 3;
    if (sub == QStringLiteral("scale.z"))
        return 4;
    if (sub == QStringLiteral("translation"))
        return 5;
    if (sub == QStringLiteral("translation.x"))
        return 6;
    if (sub == QStringLiteral("translation.y"))
        return 7;
    if (sub == QStringLiteral("translation.z"))
        return 8;
    if (sub == QStringLiteral("rotation") || sub == QStringLiteral("rotation.z"))
        return 10;
    if (sub == QStringLiteral("rotation.x"))
        return 11;
    if (sub == QStringLiteral("rotation.y"))
        return 12;
    return 13;
}

// 360, 180, 90 and 45 degrees have names of their own.
int piType(double degrees) {
    if (degrees == 360)
        return 1;
    if (degrees == 180)
        return 2;
    if (degrees == 90)
        return 3;
    if (degrees == 45)
        return 4;
    return 0;
}

// The inverse of piType. The order here must match both piType and the name tables in
// transformText, and the index must be from 0 to 4, as it is not checked.
double piTypeDegrees(int type) {
    static const double degrees[] = {0, 360, 180, 90, 45};
    return degrees[type];
}

} // namespace

QString ZVKeyframeCode::transformString(ZV3DTransform& t, const QString& keyPath, std::uint32_t options, int classType,
                                        const CodeText& relativeFrameText, const cg::Rect& relativeFrame) const {
    return transformText(g_, code_, t, keyPath, options, classType, relativeFrameText, relativeFrame);
}

// Works from its arguments alone, without the keyframe attribute. A narrow key path returns early
// with one number or size; otherwise the parts that differ from identity are built and
// concatenated. Class type 1 selects CGAffineTransform, anything else CATransform3D.
QString ZVKeyframeCode::transformText(ZVCodeGenerator& g, const ZVLayerCode& code, ZV3DTransform& t, const QString& keyPath,
                                      std::uint32_t options, int classType, const CodeText& relativeFrameText,
                                      const cg::Rect& relativeFrame) {
    const bool swift = g.isSwiftLanguage();
    const bool objc = g.languageType() == ZVCodeLanguageObjC;
    const bool newerSwift = g.useSwift4();
    const bool ios = (g.codeType() == ZVCodeTypeIOS);
    const bool affine = classType == 1;
    // An empty key path counts as the whole transform, which is what the view animation calls
    // pass.
    const int keyType = keyPath.isEmpty() ? 13 : transformKeypathType(keyPath);
    const bool full = keyType == 13;

    const auto number3 = [](double v) { return codegen::gText(v, 3); };
    // Lengths keep their digits (a translation of 123456.7 stays one).
    const auto length = [&](double v) { return codegen::decimalText(v, int(g.decimalPlace())); };
    // Objective-C needs a number boxed as an object to use it as an animation value; Swift gets
    // the plain expression.
    const auto withAt = [&](const QString& text) { return objc ? fill(QStringLiteral("@(%@)"), {text}) : text; };
    // This and the next two builders take all three components, but the affine forms drop what a
    // flat transform cannot hold: the z scale, the z translation and the rotation axis.
    const auto makeScale = [&](const QString& x, const QString& y, const QString& z) {
        if (!affine)
            return fill(QStringLiteral("CATransform3DMakeScale(%@, %@, %@)"), {x, y, z});
        return newerSwift ? fill(QStringLiteral("CGAffineTransform(scaleX:%@, y:%@)"), {x, y})
                          : fill(QStringLiteral("CGAffineTransformMakeScale(%@, %@)"), {x, y});
    };
    const auto makeTranslation = [&](const QString& x, const QString& y, const QString& z) {
        if (!affine)
            return fill(QStringLiteral("CATransform3DMakeTranslation(%@, %@, %@)"), {x, y, z});
        return newerSwift ? fill(QStringLiteral("CGAffineTransform(translationX:%@, y:%@)"), {x, y})
                          : fill(QStringLiteral("CGAffineTransformMakeTranslation(%@, %@)"), {x, y});
    };
    const auto makeRotation = [&](const QString& angle, const QString& x, const QString& y, const QString& z) {
        if (!affine)
            return fill(QStringLiteral("CATransform3DMakeRotation(%@, %@, %@, %@)"), {angle, x, y, z});
        return newerSwift ? fill(QStringLiteral("CGAffineTransform(rotationAngle: %@)"), {angle})
                          : fill(QStringLiteral("CGAffineTransformMakeRotation(%@)"), {angle});
    };
    // The order of the operands matters: the left one is applied first, in the function forms as
    // well as in Swift's concatenating.
    const auto concat = [&](const QString& a, const QString& b) {
        if (!affine)
            return fill(QStringLiteral("CATransform3DConcat(%@, %@)"), {a, b});
        return newerSwift ? fill(QStringLiteral("%@.concatenating(%@)"), {a, b})
                          : fill(QStringLiteral("CGAffineTransformConcat(%@, %@)"), {a, b});
    };
    // Only 3D transforms are wrapped in an NSValue, and only on request. The Objective-C form ends
    // in a semicolon unless the option bit against it is set, so callers that embed the text in a
    // longer expression need that bit.
    const auto box = [&](const QString& expression) {
        if (affine || !(options & ZVTransformCodeBox))
            return expression;
        if (swift)
            return fill(newerSwift ? QStringLiteral("NSValue(caTransform3D: %@)") : QStringLiteral("NSValue(CATransform3D: %@)"),
                        {expression});
        return fill((options & ZVTransformCodeBoxWithoutSemicolon) ? QStringLiteral("[NSValue valueWithCATransform3D:%@]")
                                                                  : QStringLiteral("[NSValue valueWithCATransform3D:%@];"),
                    {expression});
    };
    const auto radians = [&](double degrees) { return g.stringFromDegreeToRadian(degrees); };
    // Type 0 has no name and yields an empty string, so callers test the type before using this.
    const auto piString = [&](int type) {
        static const char* const objcNames[] = {"", "2 * M_PI", "M_PI", "M_PI_2", "M_PI_4"};
        static const char* const swiftNames[] = {"", "2 * CGFloat.pi", "CGFloat.pi", "CGFloat.pi/2", "CGFloat.pi/4"};
        return QString::fromLatin1(swift ? swiftNames[type] : objcNames[type]);
    };
    // With a relative frame the distance becomes a fraction of the width: 50 in a frame 200 wide
    // is written as 0.25 times the width expression. A zero distance or an empty frame falls back
    // to a plain length.
    const auto xTranslation = [&]() {
        if (relativeFrameText && t.xTranslation() != 0 && relativeFrame.size.width > 0)
            return codegen::gText(t.xTranslation() / relativeFrame.size.width, 5) + QStringLiteral(" * ") +
                   code.valueText().rectGetString(ZVCodeValueText::RectPart::Width, *relativeFrameText);
        return length(t.xTranslation());
    };
    // Flips the sign on iOS unless bottom-left coordinates are kept, then scales like x: 30 in a
    // frame 120 high becomes -0.25 times the height. Zero is not negated, which keeps "-0" out of
    // the code.
    const auto yTranslationInverted = [&]() {
        double y = t.yTranslation();
        if (ios && !g.alwaysUseBottomLeftCoordinate() && y != 0)
            y = -y;
        if (relativeFrameText && y != 0 && relativeFrame.size.height > 0)
            return codegen::gText(y / relativeFrame.size.height, 5) + QStringLiteral(" * ") +
                   code.valueText().rectGetString(ZVCodeValueText::RectPart::Height, *relativeFrameText);
        return length(y);
    };

    // Identity is 1 for scales and 0 for the other two; a part at identity is left out of the
    // expression altogether.
    const bool hasScale = t.xScale() != 1 || t.yScale() != 1 || t.zScale() != 1;
    const bool hasTranslation = t.xTranslation() != 0 || t.yTranslation() != 0 || t.zTranslation() != 0;
    const bool hasRotation = t.xRotation() != 0 || t.yRotation() != 0 || t.zRotation() != 0;

    // Narrow key paths animate one number (or one size).
    if (!full && keyType >= 1 && keyType <= 4) {
        // The uniform "scale" key path has a single number to give and takes it from the x scale.
        const double scale = keyType == 3 ? t.yScale() : keyType == 4 ? t.zScale() : t.xScale();
        return withAt(number3(scale));
    }
    if (!full && keyType == 5) {
        const QString size = newerSwift ? fill(QStringLiteral("CGSize(width: %@, height: %@)"), {xTranslation(), yTranslationInverted()})
                                        : fill(QStringLiteral("CGSizeMake(%@, %@)"), {xTranslation(), yTranslationInverted()});
        // The NSValue constructor is named differently on each platform: valueWithCGSize on iOS,
        // valueWithSize elsewhere. The Swift line below assembles its label the same way, from
        // "cgS", "CGS" or "s" followed by "ize".
        if (objc)
            return fill(QStringLiteral("[NSValue valueWith%@Size:%@]"), {ios ? QStringLiteral("CG") : QString(), size});
        return fill(QStringLiteral("NSValue(%@ize:%@)"),
                    {ios ? (newerSwift ? QStringLiteral("cgS") : QStringLiteral("CGS")) : QStringLiteral("s"), size});
    }
    if (!full && keyType >= 6 && keyType <= 8) {
        const QString value = keyType == 6 ? xTranslation() : keyType == 7 ? length(t.yTranslation()) : length(t.zTranslation());
        return withAt(value);
    }
    if (!full && keyType == 10) {
        // Rotation about z turns the other way when the y axis points down, hence the negated
        // angle on iOS.
        return withAt(radians(ios ? -t.zRotation() : t.zRotation()));
    }
    if (!full && (keyType == 11 || keyType == 12)) {
        const double angle = keyType == 11 ? t.xRotation() : t.yRotation();
        const int pi = piType(angle);
        return withAt(pi ? piString(pi) : radians(angle));
    }

    // The whole transform: Concat(Concat(scale, translation), rotation) of the parts present.
    QStringList parts;
    if (hasScale)
        parts.append(makeScale(number3(t.xScale()), number3(t.yScale()), number3(t.zScale())));
    if (hasTranslation)
        parts.append(makeTranslation(xTranslation(), yTranslationInverted(), length(t.zTranslation())));
    // One rotation call carries all three angles: one of them becomes the angle, and the axis
    // holds each angle divided by it. A named angle is preferred, with z tried before y and y
    // before x. For x 45 and z 90 the angle is the name for 90 degrees, with 0.5 as the axis x and
    // 1 as the axis z.
    if (hasRotation) {
        const double x = t.xRotation(), y = t.yRotation(), z = t.zRotation();
        QString angle;
        QString ax, ay, az;
        const int px = piType(x), py = piType(y), pz = piType(z);
        if (pz) {
            const double unit = piTypeDegrees(pz);
            angle = piString(pz);
            ax = codegen::gText(x / unit, 3);
            ay = codegen::gText(y / unit, 3);
            az = QStringLiteral("1");
        } else if (py) {
            const double unit = piTypeDegrees(py);
            angle = piString(py);
            ax = codegen::gText(x / unit, 3);
            ay = QStringLiteral("1");
            az = codegen::gText(z / unit, 3);
        } else if (px) {
            const double unit = piTypeDegrees(px);
            angle = piString(px);
            ax = QStringLiteral("1");
            ay = codegen::gText(y / unit, 3);
            az = codegen::gText(z / unit, 3);
        } else {
            // No angle has a name, so the first non-zero one in the order z, y, x is the unit.
            // hasRotation guarantees that there is one, so the divisions below cannot be by zero.
            const double unit = z != 0 ? z : y != 0 ? y : x;
            angle = radians(unit);
            ax = codegen::gText((ios ? -x : x) / unit, 3);
            ay = codegen::gText(y / unit, 3);
            az = codegen::gText(z / unit, 3);
        }
        // The angle is already text, possibly a constant's name, so its sign is switched by adding
        // or removing a leading minus: "M_PI_2" becomes "-M_PI_2".
        if (ios)
            angle = angle.startsWith(u'-') ? angle.mid(1) : QStringLiteral("-") + angle;
        parts.append(makeRotation(angle, ax, ay, az));
    }
    // The parts were appended in a fixed order, so with one missing the others keep their places:
    // scale and rotation alone give Concat(scale, rotation). With no parts the identity constant
    // is written, so the expression is never empty.
    QString expression;
    if (parts.isEmpty())
        expression = !affine ? QStringLiteral("CATransform3DIdentity")
                             : newerSwift ? QStringLiteral("CGAffineTransform.identity") : QStringLiteral("CGAffineTransformIdentity");
    else if (parts.size() == 1)
        expression = parts[0];
    else if (parts.size() == 2)
        expression = concat(parts[0], parts[1]);
    else
        expression = concat(concat(parts[0], parts[1]), parts[2]);
    return box(expression);
}
