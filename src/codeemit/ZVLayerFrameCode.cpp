// What every layer kind shares (frame, hidden state, clipping, opacity) and the blocks of plain
// layers and views (background, border, corner radius, rotation, contents image).
#include "codeemit/ZVLayerCode.h"

#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/ImageHelpers.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/cg/Image.h"

#include <array>

using codegen::CodeText;
using codegen::fill;

namespace {

// Contents gravity codes 0…11 (9, resize, is the default and never written).
constexpr std::array<const char*, 12> kGravities = {
    "kCAGravityCenter",   "kCAGravityTop",        "kCAGravityBottom",      "kCAGravityLeft",
    "kCAGravityRight",    "kCAGravityTopLeft",    "kCAGravityTopRight",    "kCAGravityBottomLeft",
    "kCAGravityBottomRight", "kCAGravityResize",  "kCAGravityResizeAspect", "kCAGravityResizeAspectFill",
};

} // namespace

// A colour without text gives an empty string rather than nothing, so callers can insert the
// result directly.
QString ZVLayerCode::colorText(const cg::Color& color) const { return valueText().stringFromColor(color).value_or(QString()); }

// In newer Swift kCAGravityResizeAspect with the prefix kCAGravity becomes .resizeAspect. Other
// languages, constants with another prefix, and a constant that is nothing but the prefix come
// back unchanged.
QString ZVLayerCode::constantName(const QString& constant, const QString& prefix) const {
    if (!useSwift4() || !constant.startsWith(prefix))
        return constant;
    const QString rest = constant.mid(prefix.size());
    return rest.isEmpty() ? constant : QStringLiteral(".") + rest.left(1).toLower() + rest.mid(1);
}

cg::Rect ZVLayerCode::liveFrame() const {
    const auto layer = live();
    if (!layer)
        return {};
    const cg::Size size = layer->bounds().size;
    const cg::Point position = layer->position();
    const cg::Point anchor = l_.anchorPoint();
    // Position is where the anchor sits, so the origin lies back from it by the anchor's share of
    // the size: position (100, 80), size 40 by 20 and anchor (0.5, 0.5) give origin (80, 70). The
    // anchor comes from the model and no transform enters, so a rotated layer yields its unrotated
    // frame, unlike Core Animation's own frame property.
    return {{position.x - size.width * anchor.x, position.y - size.height * anchor.y}, size};
}

// The order decides: a selection copy gets absolute frames whatever else is set, then a layer
// without a parent is exempted if the generator asks for that, and only then does the general
// setting count.
bool ZVLayerCode::needUseRelativeFrame() const {
    if (g_.isSelectionCopy())
        return false;
    if (!parentLayer() && g_.ifUseRelativeFrameAllExceptRoot())
        return false;
    return g_.useRelativeFrame();
}

std::shared_ptr<ca::Layer> ZVLayerCode::frameSpace() const {
    const auto layer = live();
    if (!layer)
        return nullptr;
    if (auto superlayer = layer->superlayer())
        return superlayer;
    // May still be null, for a layer that is neither in a tree nor used as a mask; frameString and
    // the rectangle flip both handle that case.
    return layer->maskedLayer();
}

QString ZVLayerCode::frameSpaceBoundsText(bool maskedLayerDeclared) const {
    // A mask has no superlayer in the generated code either: its frame is in the coordinates
    // of the layer it masks, which is its parent. Only the set-up method declares that layer
    // under its variable before the mask; the frame, reset and animation methods declare the
    // layers they set one by one (or none), so they read it from the layers dictionary, which
    // holds a view's backing layer.
    if (kind() == 10)
        if (const auto parent = parentLayer()) {
            const ZVLayerCode masked(g_, *parent);
            if (!maskedLayerDeclared) {
                const QString read = masked.layerVarStringFromDict(0);
                // The read was made without the forced cast, so Swift has to unwrap the
                // dictionary's optional here before it can ask for bounds.
                return isSwift() ? read + QStringLiteral("!.bounds") : fill(QStringLiteral("[%@ bounds]"), {read});
            }
            QString var = masked.varName();
            // Through its variable a view is reached as a view, so its backing layer has to be
            // named, with an unwrap on macOS where that layer is optional.
            if (parent->layerType() == 7)
                var += isSwift() && !isIOS() ? QStringLiteral(".layer!") : QStringLiteral(".layer");
            return var + QStringLiteral(".bounds");
        }
    QString var = varName();
    if (kind() == 7)
        var += isSwift() && !isIOS() ? QStringLiteral(".layer!") : QStringLiteral(".layer");
    // This text works only once the layer has been added to its superlayer. Run earlier, the Swift
    // unwrap would trap, and Objective-C would read an empty rectangle from nil. A mask without a
    // parent also ends up here.
    return var + (isSwift() ? QStringLiteral(".superlayer!.bounds") : QStringLiteral(".superlayer.bounds"));
}

CodeText ZVLayerCode::frameString(bool maskedLayerDeclared) const {
    const auto space = frameSpace();
    // The same surrounding layer serves for the flip, the relative bounds and, through
    // frameSpaceBoundsText, the generated expression; mixing them would give fractions that do not
    // match the bounds they multiply.
    const cg::Rect frame = flipRectIfIsCodeTypeUI(liveFrame(), space);
    QString value;
    if (needUseRelativeFrame()) {
        // Without a surrounding layer a 1 by 1 rectangle stands in, so the relative form still has
        // a non-empty size to measure against.
        const cg::Rect bounds = space ? space->bounds() : cg::Rect{{0, 0}, {1, 1}};
        value = valueText().stringFromRectMakeRelativeToFrame(frame, bounds, frameSpaceBoundsText(maskedLayerDeclared));
    } else {
        value = valueText().stringFromRectWithDecimal(frame, g_.roundGeneratedFrame() ? 0 : 2);
    }
    return statementForm() ? setPropertyString(QStringLiteral("frame"), value) : CodeText(value);
}

CodeText ZVLayerCode::hiddenString() const {
    // An effect layer can be marked to stay hidden until its animation starts, so it gets the line
    // even when the model itself is visible.
    const bool hideBeforeAnimation = kind() == 6 && l_.hideEffectLayerBeforeAnim();
    if (!l_.hidden() && !hideBeforeAnimation)
        return std::nullopt;
    return setPropertyString(useSwift4() ? QStringLiteral("isHidden") : QStringLiteral("hidden"), boolString(true));
}

QString ZVLayerCode::hiddenStringWithBOOL(bool flag) const {
    return setPropertyString(QStringLiteral("hidden"), boolString(flag)).value_or(QString());
}

CodeText ZVLayerCode::maskToBoundsString() const {
    if (!l_.clipToBounds())
        return std::nullopt;
    // An AppKit view clips through its backing layer.
    if (kind() == 7 && !isIOS())
        return setPropertyWithLayerPrefixIfNeededString(QStringLiteral("masksToBounds"), boolString(true));
    // UIView has a clipping property of its own, so an iOS view takes clipsToBounds directly,
    // while plain layers use the Core Animation name.
    return setPropertyString(kind() == 7 ? QStringLiteral("clipsToBounds") : QStringLiteral("masksToBounds"),
                             boolString(true));
}

CodeText ZVLayerCode::opacityString() const {
    const double opacity = l_.fillColorOpacity();
    if (opacity == 1)
        return std::nullopt;
    const QString value = codegen::decimalText(opacity, 2);
    // The layer prefix makes a view set the opacity of its backing layer, not its own alpha.
    return statementForm() ? setPropertyWithLayerPrefixIfNeededString(QStringLiteral("opacity"), value) : CodeText(value);
}

CodeText ZVLayerCode::backgroundCGColorString() const {
    // This local hides the codegen::fill helper inside the method, so text cannot be formatted
    // with the short name here; backgroundColorString does the same.
    const auto fill = l_.storedFillColor();
    if (!fill)
        return std::nullopt;
    const QString value = valueText().stringCGFromColorWithoutId(colorText(*fill));
    return statementForm() ? setPropertyString(QStringLiteral("backgroundColor"), value) : CodeText(value);
}

CodeText ZVLayerCode::backgroundColorString() const {
    const auto fill = l_.storedFillColor();
    if (!fill)
        return std::nullopt;
    // An AppKit view has no background colour of its own: its backing layer takes it.
    if (!isIOS()) {
        const QString value = valueText().stringCGFromColorWithoutId(colorText(*fill));
        return layerPropertyOrValue(QStringLiteral("backgroundColor"), value);
    }
    // UIView takes a platform colour object, so the CGColor conversion used for backing layers is
    // left out.
    const QString value = colorText(*fill);
    return statementForm() ? setPropertyString(QStringLiteral("backgroundColor"), value) : CodeText(value);
}

CodeText ZVLayerCode::borderColorString() const {
    // A border of no width draws nothing, so its colour is dropped together with the width line.
    if (l_.borderWidth() == 0)
        return std::nullopt;
    QString value;
    // A bound property takes precedence over the stored colour. Its text names a colour object, so
    // the CGColor member is appended by hand.
    if (const CodeText bound = g_.propertyStringFromBindPropertyOwner(&l_, QStringLiteral("borderColor")))
        value = *bound + u'.' + cgColorSuffix();
    else
        value = valueText().stringCGFromColorWithoutId(colorText(l_.borderColor()));
    return layerPropertyOrValue(QStringLiteral("borderColor"), value);
}

CodeText ZVLayerCode::borderWidthString() const {
    if (l_.borderWidth() == 0)
        return std::nullopt;
    const QString value = codegen::decimalText(l_.borderWidth(), 2);
    return layerPropertyOrValue(QStringLiteral("borderWidth"), value);
}

CodeText ZVLayerCode::cornerRadiusCALayerString() const {
    if (l_.cornerRadius() == 0)
        return std::nullopt;
    const QString value = codegen::decimalText(l_.cornerRadius(), 1);
    return layerPropertyOrValue(QStringLiteral("cornerRadius"), value);
}

CodeText ZVLayerCode::contentsString() const {
    const auto& image = l_.contentsImage();
    if (!image)
        return std::nullopt;
    QString name = l_.contentsImageName().isEmpty() ? QStringLiteral("image") : l_.contentsImageName();
    // UIKit finds a PNG by its bare name, but other formats need their extension in the name.
    if (imageTypePNGOrJPEG(*image) == 3)
        name += QStringLiteral(".jpg");
    // As a bare value the answer is the image's name, not the expression that loads it.
    if (!statementForm())
        return name;
    QString expression = g_.imageNamed(name);
    // On iOS a layer's contents must be a CGImage, while macOS accepts the image object itself.
    // The Swift forms chain through an optional because loading an image by name can fail;
    // Objective-C needs the id cast because a CGImage is not an object type there.
    if (isIOS()) {
        if (!isSwift())
            expression = fill(QStringLiteral("(id)%@.CGImage"), {expression});
        else
            expression += useSwift4() ? QStringLiteral("?.cgImage") : QStringLiteral("?.CGImage");
    }
    return setPropertyWithLayerPrefixIfNeededString(QStringLiteral("contents"), expression);
}

CodeText ZVLayerCode::contentsCenterString() const {
    const cg::Rect center = l_.contentsCenter();
    // The unit rectangle is Core Animation's default and stretches the whole image, so no line is
    // needed.
    if (center == cg::Rect{{0, 0}, {1, 1}})
        return std::nullopt;
    const QString value = valueText().stringFromRectMake(center);
    return layerPropertyOrValue(QStringLiteral("contentsCenter"), value);
}

CodeText ZVLayerCode::contentsGravityString() const {
    const auto gravity = l_.contentsGravity();
    // The range test also guards the table access below. Code 10, for example, picks
    // kCAGravityResizeAspect, which newer Swift writes as .resizeAspect.
    if (gravity == 9 || gravity < 0 || gravity >= static_cast<int>(kGravities.size()))
        return std::nullopt;
    const QString value = constantName(QString::fromLatin1(kGravities[std::size_t(gravity)]), QStringLiteral("kCAGravity"));
    return layerPropertyOrValue(QStringLiteral("contentsGravity"), value);
}

CodeText ZVLayerCode::UIViewRotationTransformString() const {
    const double rotation = l_.rotation();
    if (rotation == 0)
        return std::nullopt;
    if (!isIOS()) {
        // An AppKit view turns about its centre by degrees (counter-clockwise, y up).
        const QString degrees = codegen::decimalText(rotation, 2);
        return statementForm() ? setPropertyString(QStringLiteral("frameCenterRotation"), degrees) : CodeText(degrees);
    }
    // The sign turns because the stored angle runs counter-clockwise with y up, while on iOS y
    // points down and a positive angle turns clockwise: 30 degrees is passed on as -30.
    const QString angle = g_.stringFromDegreeToRadian(-rotation);
    const QString value = fill(useSwift4() ? QStringLiteral("CGAffineTransform(rotationAngle: %@)")
                                           : QStringLiteral("CGAffineTransformMakeRotation(%@)"),
                               {angle});
    return statementForm() ? setPropertyString(QStringLiteral("transform"), value) : CodeText(value);
}

// Adds the contents lines when the layer shows an image of its own, joins the lines that are
// not nil and gives the global attribute option back the value it had before the lines were made.
CodeText ZVLayerCode::joinedWithContents(std::vector<CodeText> lines, std::uint32_t savedOption) const {
    if (!l_.contentImageAsPrototype() && l_.contentsImage()) {
        lines.push_back(contentsString());
        lines.push_back(contentsCenterString());
        lines.push_back(contentsGravityString());
    }
    const QStringList out = g_.createStringArrayWithouNil(lines);
    // Comes after the last emitter has run but before the test for empty output, so the option is
    // restored on both ways out.
    g_.setGlobalAttributeOption(savedOption);
    if (out.isEmpty())
        return std::nullopt;
    return out.join(u'\n');
}

CodeText ZVLayerCode::CALayerString() const {
    // Has to be read before the list below is built, since building it runs the emitters.
    const std::uint32_t saved = g_.globalAttributeOption();
    // A braced list is evaluated from left to right, so the emitters run in the order their lines
    // appear, which matters while they share the generator's options. Opacity and rotation are not
    // part of this block, unlike the one for views.
    std::vector<CodeText> lines{backgroundCGColorString(), borderColorString(), borderWidthString(),
                                cornerRadiusCALayerString(), shadowString()};
    return joinedWithContents(std::move(lines), saved);
}

CodeText ZVLayerCode::UIViewLayerString() const {
    const std::uint32_t saved = g_.globalAttributeOption();
    std::vector<CodeText> lines{backgroundColorString(), opacityString(),  borderColorString(),
                                borderWidthString(),     cornerRadiusCALayerString(), UIViewRotationTransformString(),
                                shadowString()};
    return joinedWithContents(std::move(lines), saved);
}

QString ZVLayerCode::UIViewInitWithFrameDeclare() const {
    // Uses the same frame and flip as frameString but writes whole numbers, so the creation frame
    // can differ from a later frame line by a fraction.
    const cg::Rect frame = flipRectIfIsCodeTypeUI(liveFrame(), frameSpace());
    return UIViewInitWithFrame(valueText().stringFromRectWithDecimal(frame, 0));
}

QString ZVLayerCode::UIViewInitWithFrame(const QString& frame) const {
    const QString cls = isIOS() ? QStringLiteral("UIView") : QStringLiteral("NSView");
    // For a Swift run on iOS this gives UIView(frame:...), and for Objective-C on macOS [[NSView
    // alloc] initWithFrame:...].
    const QString creation = fill(isSwift() ? QStringLiteral("%@(frame:%@)") : QStringLiteral("[[%@ alloc] initWithFrame:%@]"),
                                  {cls, frame});
    // An AppKit view has a layer only once it asks for one.
    const QString wantsLayer =
        isIOS() ? QString() : u'\n' + g_.setWithVarName(varName(), QStringLiteral("wantsLayer"), boolString(true)).value_or(QString());
    if (!isSwift()) {
        // With these prefixes the variable is one the class already has, so the class name is left
        // out and the line becomes an assignment; a declaration would create a local instead.
        const bool assignOnly = (g_.prefixVarnameType() == 1 || g_.prefixVarnameType() == 2) && needAddToVarDeclaration();
        return g_.declareStringWithClassName(assignOnly ? CodeText() : CodeText(cls + QStringLiteral("*")), varName(),
                                             creation) +
               wantsLayer;
    }
    // Swift looks at the declaration need and one attribute bit, not at the prefix type. A kept
    // view is assigned without var, so that no local shadows the property, unless the bit asks for
    // the declaration.
    if (needAddToVarDeclaration() && !(g_.attributeOptions() & ZVCodeAttributeDeclareKeptVariable))
        return fill(QStringLiteral("%@ = %@"), {varName(), creation}) + wantsLayer;
    return fill(QStringLiteral("var %@ = %@"), {varName(), creation}) + wantsLayer;
}

QString ZVLayerCode::UIViewStartAnimationMethodName() const {
    // The animation key can hold characters a method name cannot, so it passes through the
    // identifier table under its own role before it is capitalized: spin gives startSpin.
    return QStringLiteral("start") + capitalizedStringFirstWord(g_.identifierForObject(
                                         &l_, QStringLiteral("animationKey"), animationName(), QStringLiteral("animation")));
}

CodeText ZVLayerCode::rootViewBackgroundColorString(ZVCodeGenerator& g) {
    const auto canvas = g.pathView();
    const auto color = canvas ? canvas->rootLayerBackgroundColor() : std::nullopt;
    // No canvas, no colour, full transparency and white all mean no line.
    if (!color || color->alpha == 0 || color->isEquivalentTo(cg::Color::whiteColor()))
        return std::nullopt;
    const ZVCodeValueText values = g.valueText(true);
    const QString text = values.stringFromColor(*color).value_or(QString());
    if (text.isEmpty())
        return std::nullopt;
    if (!(g.attributeOptions() & ZVCodeAttributeSetStatement))
        return text;
    if (g.codeType() == ZVCodeTypeIOS)
        return g.setWithVarName(QStringLiteral("self"), QStringLiteral("backgroundColor"), text);
    // macOS sets the colour on the backing layer as a CGColor. The Swift unwrap requires the view
    // to have its layer by then, so wantsLayer has to come first.
    return g.setWithVarName(g.isSwiftLanguage() ? QStringLiteral("self.layer!") : QStringLiteral("self.layer"),
                            QStringLiteral("backgroundColor"), values.stringCGFromColorWithoutId(text));
}
