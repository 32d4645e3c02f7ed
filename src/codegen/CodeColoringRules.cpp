/*
 * Supplies the word patterns, palettes and rule sets that generated code is coloured with. A rule
 * pairs a compiled pattern with a role, and a palette turns the role into a colour. Pattern texts
 * pass through one cache, so rule sets that name the same text share one compiled pattern. The
 * sets are built on first request and handed out by reference for the rest of the process. The
 * appearance check at the end reads the application's palette and is independent of the rules.
 */
#include "codegen/CodeColoringRules.h"

#include "foundation/ColorHexString.h"

#include <QGuiApplication>
#include <QPalette>

#include <map>
#include <mutex>

namespace codegen {

namespace {

// The patterns as the platform's regular expressions read them: "\n" a line feed, "\W" a
// character that is not a word character, "." any character but a line end.
const char16_t* const kLayerKeywords = uR"re((id(?=\))|nil\W|instancetype|IBAction|id |__bridge|@IBDesignable|void|self\W|super\W|return|@dynamic|@implementation|@interface|@end|@property|nonatomic|strong|weak|__block|NULL|YES|NO|BOOL| in |func|[^#]import |override |required |var |let | as\W|\Wfor |@IBAction|class\W|if\W|else\W|true\W|false\W|extension\W|assign\W|didSet\W))re";
// The look-behind keeps digits inside names plain: the 3 in CATransform3D follows a letter and is
// refused. "12.5" is one match, since the dot belongs to the class. A class fixes no character, so
// this pattern gets no literal prefilter and is searched directly.
const char16_t* const kNumbers = uR"re((?<![A-Za-z0-9])[0-9.]+)re";
// Any prefix may stand before any ending. The first ending that fits wins, not the longest, so a
// name that begins another must come after it: ColorSpaceRef stands before Color, and ImageRef
// before Image.
const char16_t* const kLayerFrameworkNames = uR"re((NS|CG|UI|kCG|kCA)(GradientRef|AttributedString|Array|Value|ContextDrawLinearGradient|ContextDrawRadialGradient|GradientCreateWithColors|GraphicsGetCurrentContext|ColorSpaceRef|ColorSpaceCreateDeviceRGB|ContextSetShadowWithColor|ContextSaveGState|ContextRestoreGState|ContextRef|ContextBeginTransparencyLayer|ContextEndTransparencyLayer|Shadow|GraphicsContext|GradientDrawsBeforeStartingLocation|GradientDrawsAfterEndingLocation|MakePoint|PointMake|View|BezierPath|Color|RectInset|RectOffset|RectUnion|RectMake|Float|Point|SizeMake|EvenOddWindingRule|Path|Gradient|MutableParagraphStyle|Dictionary|FontAttributeName|ForegroundColorAttributeName|ParagraphStyleAttributeName|GraphicsBeginImageContextWithOptions|GraphicsEndImageContext|ImageRef|String|Font|ImageSourceCreateImageAtIndex|ImageSourceCreateWithData|Image|Rect|Size|AffineTransformMakeScale|AffineTransformMakeRotation|AffineTransformMakeTranslation|AffineTransformConcat|AffineTransform|LineCapRound|LineJoinRound|LineJoinMiter|LineJoinBevel|LineCapButt|LineCapSquare|FillModeBoth))re";
// The space before a word belongs to the match, and so does the character taken by \W: " fill]" is
// matched as six characters, while " fillColor" is left alone by that entry. The \W is what keeps
// a short word from matching the beginning of a longer one.
const char16_t* const kPieceA = uR"re(( )(translateXBy|yBy|transformBezierPath|copysign|copy|init|endingColor|appendPath|drawFromPoint|toPoint| addClip|options|setWindingRule|addAnimation|fill\W|setFill|setStroke|stroke\W|transform |layer\W|drawInRect|withAttributes|defaultParagraphStyle|setAlignment|lockFocus|unlockFocus|TIFFRepresentation|fontWithName|size|animation\W)| CFTypeRef|setValue\W| forKeyPath| forKey|shadowColor |shadowOpacity |shadowRadius | imageNamed|contentsScale |scale|contentsGravity|animateWithDuration| delay:| completion\W| usingSpringWithDamping:| initialSpringVelocity:|animateKeyframesWithDuration|addKeyframeWithRelativeStartTime| relativeDuration:|addSubview|borderWidth\W|cornerRadius\W|strokeStart\W|NSCoder|animationForKey\W|CGRectGetWidth|CGRectGetHeight|CGRectGetMinX|CGRectGetMinY|CGRectGetMaxX|CGRectGetMidY|closePath|superlayer|CFTimeInterval| removeAllAnimations| enumerateKeysAndObjectsUsingBlock)re";
// The first group takes one character of any kind but a line end, so a word at the very start of a
// line does not match. The words then lie at distance 1: in "[path moveToPoint" the word begins at
// 6 and ends before 17, and the prefilter tries 17 - 11 - 1 = 5, the space.
const char16_t* const kPieceB = uR"re((.| )(moveToPoint|lineToPoint|addLineToPoint|addCurveToPoint|controlPoint1|controlPoint2|curveToPoint|bezierPath|addSublayer\W|sublayers\W|whiteColor|grayColor|blackColor|redColor|greenColor|blueColor|cyanColor|yellowColor|magentaColor|orangeColor|purpleColor|brownColor|closePath|mutableCopy|appendBezierPath))re";
// An entry ending in a space matches "lineWidth = 2" but not "lineWidth;". The entries that begin
// with a dot need two characters before the word, one for the group and one for the dot, which is
// unescaped and so stands for any character.
const char16_t* const kPieceC = uR"re((.)(lineJoinStyle|lineCap|lineJoin|fromValue|toValue|duration|CGColor|usesEvenOddFillRule|animations|beginTime|width|height|bounds|lineWidth |strokeColor |fillColor |lineCapStyle |timingFunction|shadowBlurRadius|shadowOffset |repeatCount|autoreverses|anchorPoint |keyTimes |values |strokeStart\W |strokeEnd\W |lineDashPattern |lineDashPhase |frame |fillMode |removedOnCompletion |path |mask |colors |locations |startPoint |endPoint |fontSize |font |string |foregroundColor |instanceTransform |preservesDepth |instanceDelay |instanceCount |instanceColor |instanceRedOffset |instanceGreenOffset |instanceBlueOffset |name |.alignmentMode|.transform\W|center\W|alpha|backgroundColor |borderColor|hidden\W|contents|animationKeys\W|opacity\W|miterLimit\W))re";
// Longer names come before the shorter ones they begin with where the whole name is to be matched:
// AnimationGroup precedes Animation, and Transform3DMakeScale precedes Transform3D.
const char16_t* const kPieceD = uR"re((CA)(Transaction|Action|GradientLayer|ShapeLayer|TextLayer|ReplicatorLayer|EmitterLayer|Transform3DMakeScale|Transform3DMakeTranslation|Transform3DConcat|Transform3D|Transform3DIdentity|Transform3DMakeRotation|Layer|MediaTimingFunction|AnimationGroup|Animation|BasicAnimation|KeyframeAnimation))re";
// These start at the k, one character before the CA that the previous piece looks for. The
// leftmost match wins, so kCAMediaTimingFunctionLinear is taken whole here, wherever this piece
// stands in the joined pattern.
const char16_t* const kPieceE = uR"re((kCA)(FillModeForwards|MediaTimingFunctionLinear|MediaTimingFunctionDefault|MediaTimingFunctionEaseIn|MediaTimingFunctionEaseOut|MediaTimingFunctionEaseInEaseOut|AlignmentLeft|AlignmentRight|AlignmentCenter|KeyframeAnimation|BasicAnimation))re";
// In the raw string \n reaches the expression as an escape, so toCenter and options match here
// only at the start of a line, and the match includes the line feed before them.
const char16_t* const kPieceF = uR"re(NSMutableDictionary\W|NSMapTable\W|UIScreen mainScreen| drawFromCenter|\ntoCenter| radius|\noptions|( )(alloc|initWithColorsAndLocations|initWithStartingColor|initWithSize|initWithFrame|initWithCoder|valueWithPoint|valueWithCGPoint|valueWithCATransform3D|setShadowColor|setShadowOffset|setShadowBlurRadius|animationWithKeyPath|valueWithCGSize|arrayByAddingObject|bezierPathWithRect|bezierPathWithOvalInRect|bezierPathWithRoundedRect|setWantsLayer|functionWithName|functionWithControlPoints|colorWithRed|green|blue|alpha|isEqualToString))re";
// String and Dictionary need a non-word character on both sides, so NSString is left alone and ":
// String?" matches from the space through the question mark.
const char16_t* const kPieceG = uR"re(AnyObject|Bool\W|\WString\W|\WDictionary\W)re";
// The leading dots are unescaped: " emitterSize " matches as well as ".emitterSize ". The closing
// space tells ".velocity " from ".velocityRange ", so those two could stand in either order.
const char16_t* const kPieceH = uR"re(.emitterPosition |.emitterSize |.emitterDepth |.emitterShape|.emitterMode |.renderMode |kCAEmitterLayerPoint|kCAEmitterLayerLine|kCAEmitterLayerRectangle|kCAEmitterLayerCuboid|kCAEmitterLayerCircle|kCAEmitterLayerSphere|kCAEmitterLayerUnordered|kCAEmitterLayerOldestFirst|kCAEmitterLayerOldestLast|kCAEmitterLayerBackToFront|kCAEmitterLayerAdditive|kCAEmitterLayerVolume|kCAEmitterLayerSurface|kCAEmitterLayerOutline|kCAEmitterLayerPoints|.birthRate |.lifetime |.emissionRange |.velocity |.velocityRange |.scaleRange |.redRange |.greenRange |.blueRange |.minificationFilter |.magnificationFilter |.minificationFilterBias |CAEmitterCell|emitterCells|.lifetimeRange|.xAcceleration|.yAcceleration|.alphaRange|.alphaSpeed)re";
// None of these names begins another, so their order does not matter. Only colorWithHexString asks
// for a space before it.
const char16_t* const kLayerSupportNames = uR"re((ZTPointForRectAndAttributeWithFactor|kRectLowerLeft|kRectLowerRight|kRectUpperRight|kRectUpperLeft|kRectMiddleLeft|kRectMiddleDown|kRectMiddleUp|kRectMiddleRight|quartzPath| colorWithHexString|ZVMethod))re";
// The quoted forms are lazy and stop at the next quote on the line. The last form starts at the
// non-word character before "<" and runs greedily to the last ">" of the line; its look-behind
// demands that the match end in ">", so the optional line feed is never part of it. The prefilter
// looks for the opening quote, with or without @, and for "<" at distance 1.
const char16_t* const kLayerStrings = uR"re((@"(.*?"))|("(.*?"))|(?=\W<)(.*\n?)(?<=>))re";
// The closing line feed is part of the match, so a comment on a last line that lacks one is not
// matched.
const char16_t* const kComments = uR"re(/(/.*?\n))re";
// A directive must follow a line feed, which the match includes. M_PI_2 stands before M_PI, or
// only four of its six characters would be matched.
const char16_t* const kLayerDefines = uR"re(\n#(.*?\n)|M_PI_2|INFINITY|M_PI|IB_DESIGNABLE)re";
// No entry looks at its neighbours, so these words also match inside longer ones. "void" still
// comes out whole although it contains "id", because the search reaches the v first.
const char16_t* const kDrawingKeywords = uR"re((id|__bridge|void|self|super|return|@implementation|@interface|@end|@property|nonatomic|strong|weak|NULL|YES|NO))re";
// The bare Rect, Image and Font stand behind the names they begin. With Rect at the front,
// CGRectGetMidX would be matched for 6 of its 13 characters.
const char16_t* const kDrawingFrameworkNames = uR"re((NS|CG|UI|kCG)(GradientRef|Array|ContextSetLineWidth|ContextSetLineJoin|ContextSetTextDrawingMode|ContextDrawLinearGradient|ContextDrawRadialGradient|GradientCreateWithColors|GraphicsGetCurrentContext|ColorSpaceRef|ColorSpaceCreateDeviceRGB|ContextSetShadowWithColor|ContextSaveGState|ContextRestoreGState|AffineTransform|ContextRef|ContextBeginTransparencyLayer|ContextEndTransparencyLayer|Shadow|GraphicsContext|GradientDrawsBeforeStartingLocation|GradientDrawsAfterEndingLocation|MakePoint|PointMake|View|BezierPath|Color|RectInset|RectOffset|RectUnion|RectMake|Float|Point|SizeMake|EvenOddWindingRule|Path|RoundLineCapStyle|RoundLineJoinStyle|SquareLineCapStyle|BevelLineJoinStyle|LineCapRound|LineJoinRound|LineCapSquare|LineJoinBevel|GradientDrawsBeforeStartLocation|MutableDictionary|GradientDrawsAfterEndLocation|Gradient|RectGetMinX|RectGetMidX|RectGetMaxX|RectGetMinY|RectGetMidY|RectGetMaxY|MutableParagraphStyle|Dictionary|FontAttributeName|ForegroundColorAttributeName|ParagraphStyleAttributeName|GraphicsBeginImageContextWithOptions|GraphicsEndImageContext|ImageRef|ContextTranslateCTM|ContextScaleCTM|ContextClipToMask|ContextRotateCTM|BitmapContextCreateImage|String|Font|ImageSourceCreateImageAtIndex|ImageSourceCreateWithData|Image|Rect|Size))re";
// Entries starting with a space need that space, and those starting with a dot take any character
// but a line end there. " set" comes after the longer setters, so it only catches what they leave:
// " setNeedsDisplay" is matched as " set".
const char16_t* const kDrawingMethodWords = uR"re(( drawFromCenter|\ntoCenter| radius|\noptions| translateXBy| yBy| setValue| transformBezierPath| currentContext| setLineDash|.windingRule| graphicsPort| bezierPathWithOvalInRect| bezierPathWithRoundedRect|copysign| copy| alloc|-round| initWithColorsAndLocations| initWithStartingColor| initWithSize| init|.shadowBlurRadius|.shadowOffset| setShadowColor| setShadowOffset| setShadowBlurRadius| endingColor| appendPath| drawFromPoint| toPoint| addClip| options| bezierPathWithRect| appendBezierPath| setWindingRule|animationWithKeyPath| addAnimation| forKey| closePath| moveToPoint| lineToPoint| addLineToPoint| addCurveToPoint| controlPoint1| controlPoint2|curveToPoint|bezierPath| fill|. setFill| setStroke| stroke|.width|.height|.bounds|.lineWidth|.strokeColor|.fillColor|.lineCapStyle|.lineJoinStyle|.lineCap|.lineJoin|.layer|.fromValue|.toValue|.duration|.CGColor|.usesEvenOddFillRule| addSublayer| setWantsLayer| whiteColor| grayColor| blackColor| redColor| greenColor| blueColor| cyanColor| yellowColor| magentaColor| orangeColor| purpleColor| brownColor| colorWithRed| green| blue| alpha| transform| restoreGraphicsState| saveGraphicsState| layer|CFArrayRef| drawInRect| withAttributes| defaultParagraphStyle| mutableCopy| setAlignment| lockFocus| unlockFocus| set|CFDataRef| TIFFRepresentation| fontWithName| size|kCGTextStroke|kCGTextFill))re";
// Used by both the drawing rules and the highlighting storage rules, so a change here shows in
// both.
const char16_t* const kDrawingSupportNames = uR"re((ZTPointForRectAndAttributeWithFactor|kRectLowerLeft|kRectLowerRight|kRectUpperRight|kRectUpperLeft|kRectMiddleLeft|kRectMiddleDown|kRectMiddleUp|kRectMiddleRight|quartzPath))re";
// Greedy, unlike the layer strings: @"a", @"b" is one match of 10 characters, comma included,
// where the layer pattern finds two of 4. The look-aheads take no characters but still give the
// prefilter its literals, all at distance 0.
const char16_t* const kDrawingStrings = uR"re((?=@")(.*\n?)(?<=")|(?=")(.*\n?)(?<=")|(?=<)(.*\n?)(?<=>))re";
// The drawing keywords plus IBAction and assign.
const char16_t* const kStorageKeywords = uR"re((id|IBAction|__bridge|void|self|super|return|@implementation|@interface|@end|@property|nonatomic|strong|assign|weak|NULL|YES|NO))re";
// A shorter list than the drawing one. It has no RectGet names, for example, so CGRectGetMidX is
// matched only as CGRect.
const char16_t* const kStorageFrameworkNames = uR"re((NS|CG|UI|kCG)(GradientRef|Array|ContextDrawLinearGradient|ContextDrawRadialGradient|GradientCreateWithColors|GraphicsGetCurrentContext|ColorSpaceRef|ColorSpaceCreateDeviceRGB|ContextSetShadowWithColor|ContextSaveGState|ContextRestoreGState|AffineTransform|ContextRef|ContextBeginTransparencyLayer|ContextEndTransparencyLayer|Shadow|GraphicsContext|GradientDrawsBeforeStartingLocation|GradientDrawsAfterEndingLocation|MakePoint|PointMake|View|BezierPath|Color|RectInset|RectOffset|RectUnion|RectMake|Float|Point|SizeMake|EvenOddWindingRule|Path|RoundLineCapStyle|RoundLineJoinStyle|SquareLineCapStyle|BevelLineJoinStyle|LineCapRound|LineJoinRound|LineCapSquare|LineJoinBevel|GradientDrawsBeforeStartLocation|GradientDrawsAfterEndLocation|Gradient|MutableParagraphStyle|Dictionary|FontAttributeName|ForegroundColorAttributeName|ParagraphStyleAttributeName|GraphicsBeginImageContextWithOptions|GraphicsEndImageContext|ImageRef|ContextTranslateCTM|ContextScaleCTM|ContextClipToMask|BitmapContextCreateImage|String|Font|ImageSourceCreateImageAtIndex|ImageSourceCreateWithData|Image|Rect|Size))re";
// Order matters here too: with .font ahead of .fontSize, the match would stop after 5 of 9
// characters, and " initWithFrame" must likewise precede " init".
const char16_t* const kStorageMethodWords = uR"re(( drawFromCenter|\ntoCenter| radius|\noptions| translateXBy| yBy| transformBezierPath| currentContext| graphicsPort|copysign| copy| alloc|-round| initWithColorsAndLocations| initWithStartingColor| initWithSize| initWithFrame| init|.shadowBlurRadius|.shadowOffset| setShadowColor| setShadowOffset| setShadowBlurRadius| endingColor| appendPath| drawFromPoint| toPoint| addClip| options| bezierPathWithRect| appendBezierPath| setWindingRule|animationWithKeyPath| addAnimation| forKey| closePath| moveToPoint| lineToPoint| addLineToPoint| addCurveToPoint| controlPoint1| controlPoint2|curveToPoint|bezierPath| fill|. setFill| setStroke| stroke|.width|.height|.bounds|.lineWidth|.strokeColor|.fillColor|.lineCapStyle|.lineJoinStyle|.lineCap|.lineJoin|.layer|.fromValue|.toValue|.duration|.CGColor|.usesEvenOddFillRule| addSublayer| setWantsLayer| whiteColor| grayColor| blackColor| redColor| greenColor| blueColor| cyanColor| yellowColor| magentaColor| orangeColor| purpleColor| brownColor| colorWithRed| green| blue| alpha| transform| restoreGraphicsState| saveGraphicsState| layer|CFArrayRef| drawInRect| withAttributes| defaultParagraphStyle| mutableCopy| setAlignment| lockFocus| unlockFocus|CFDataRef| TIFFRepresentation| fontWithName| size|CAShapeLayer|CATextLayer|kCAAlignmentLeft|kCAAlignmentRight|kCAAlignmentCenter|.alignmentMode|CFTypeRef|.frame|.fontSize|.font|.string|.foregroundColor))re";

// The result is dereferenced unchecked, so pass only text that colorWithHexString can read.
cg::Color hex(const char* text) { return *colorWithHexString(QString::fromLatin1(text)); }

// The key is the pattern's text, so a joined pattern and a constant are cached alike. Entries are
// never removed.
std::shared_ptr<const CodeColorPattern> compiled(const QString& pattern) {
    // Patterns are shared by every rule set that uses them, compiled on first use.
    static std::map<QString, std::shared_ptr<const CodeColorPattern>> cache;
    // Held while compiling as well, so two threads asking for the same pattern cannot both build
    // it.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // A new key starts as a null pointer, which marks it as not compiled. If the constructor
    // throws, the null stays and the next call tries again.
    auto& slot = cache[pattern];
    if (!slot)
        slot = std::make_shared<const CodeColorPattern>(pattern);
    return slot;
}

std::shared_ptr<const CodeColorPattern> compiled(const char16_t* pattern) {
    return compiled(QString::fromUtf16(pattern));
}

} // namespace

// The reference points into this palette and lives no longer than it. With no default label,
// compilers that check enum switches can report a role added later; until it has a case it gets
// the define colour, as None does.
const cg::Color& CodeColorPalette::colorForRole(CodeColorRole role) const {
    switch (role) {
    case CodeColorRole::System: return system;
    case CodeColorRole::Digit: return digit;
    case CodeColorRole::Method: return method;
    case CodeColorRole::User: return user;
    case CodeColorRole::String: return string;
    case CodeColorRole::Comment: return comment;
    case CodeColorRole::Define:
    case CodeColorRole::None: break;
    }
    return define;
}

// Colours are given by position, one per role, and a swapped pair would still compile. Built on
// the first call and then shared.
const CodeColorPalette& CodeColorPalette::light() {
    static const CodeColorPalette palette{hex("#A90D91"), hex("#1C00CE"), hex("#5B2599"), hex("#3E6D74"),
                                          hex("#C41A15"), hex("#007400"), hex("#63381F")};
    return palette;
}

// Must list its colours in the same role order as light().
const CodeColorPalette& CodeColorPalette::dark() {
    static const CodeColorPalette palette{hex("#FC5FA3"), hex("#9686F5"), hex("#7AC8B6"), hex("#91D462"),
                                          hex("#FC6A5D"), hex("#6C7986"), hex("#FD8F3F")};
    return palette;
}

// Joins the pieces into one alternation. Where two pieces match at the same character the earlier
// one wins, so reordering them changes which characters are coloured. Language 0 uses six pieces;
// language 1 puts G first and leaves out F; any other value uses A alone.
QString layerCodeMethodWordPattern(std::int32_t language, bool hasEmitterLayer) {
    QStringList pieces;
    auto piece = [](const char16_t* p) { return QString::fromUtf16(p); };
    if (language == 0)
        pieces = {piece(kPieceB), piece(kPieceA), piece(kPieceD), piece(kPieceC), piece(kPieceE), piece(kPieceF)};
    else if (language == 1)
        pieces = {piece(kPieceG), piece(kPieceB), piece(kPieceA), piece(kPieceD), piece(kPieceC), piece(kPieceE)};
    else
        pieces = {piece(kPieceA)};
    // Last, so it yields to the other pieces at a shared start. An earlier start still wins:
    // kCAEmitterLayerLine is found here at its k, before piece D can match from the C.
    if (hasEmitterLayer)
        pieces.push_back(piece(kPieceH));
    return pieces.join(u'|');
}

// Safe to keep the returned reference: a std::map does not move its elements when others are
// inserted, and a filled set is not changed again.
const CodeColorRules& layerCodeColorRules(std::int32_t language, bool hasEmitterLayer) {
    // One compiled set per language and emitter flag; languages beyond Swift share one.
    static std::map<std::pair<std::int32_t, bool>, CodeColorRules> sets;
    static std::mutex mutex;
    // compiled() takes its own lock while this one is held. It never calls back into this
    // function, so the two are always taken in the same order.
    const std::lock_guard lock(mutex);
    // Folding other languages onto 2 matches the last branch of layerCodeMethodWordPattern and
    // limits the map to six sets.
    const std::int32_t key = language == 0 || language == 1 ? language : 2;
    CodeColorRules& rules = sets[{key, hasEmitterLayer}];
    // Empty means not built yet. The list is complete before it is assigned, so a pattern that
    // throws leaves the set empty for another attempt.
    if (rules.empty())
        rules = {
            {compiled(kLayerKeywords), CodeColorRole::System},
            {compiled(kNumbers), CodeColorRole::Digit},
            {compiled(kLayerFrameworkNames), CodeColorRole::Method},
            {compiled(layerCodeMethodWordPattern(key, hasEmitterLayer)), CodeColorRole::Method},
            {compiled(kLayerSupportNames), CodeColorRole::User},
            {compiled(kLayerStrings), CodeColorRole::String},
            {compiled(kComments), CodeColorRole::Comment},
            {compiled(kLayerDefines), CodeColorRole::Define},
        };
    return rules;
}

// One fixed set, so a local static is enough: the language lets one thread build it while others
// wait. Unlike the layer rules it has no Define entry.
const CodeColorRules& drawingCodeColorRules() {
    static const CodeColorRules rules = {
        {compiled(kDrawingKeywords), CodeColorRole::System},
        {compiled(kNumbers), CodeColorRole::Digit},
        {compiled(kDrawingFrameworkNames), CodeColorRole::Method},
        {compiled(kDrawingMethodWords), CodeColorRole::Method},
        {compiled(kDrawingSupportNames), CodeColorRole::User},
        {compiled(kDrawingStrings), CodeColorRole::String},
        {compiled(kComments), CodeColorRole::Comment},
    };
    return rules;
}

// Once the drawing rules exist, only the keywords, framework names and method words are compiled
// anew; the other four come from the cache.
const CodeColorRules& highlightingStorageColorRules() {
    // Support names and strings are the drawing code's.
    static const CodeColorRules rules = {
        {compiled(kStorageKeywords), CodeColorRole::System},
        {compiled(kNumbers), CodeColorRole::Digit},
        {compiled(kStorageFrameworkNames), CodeColorRole::Method},
        {compiled(kStorageMethodWords), CodeColorRole::Method},
        {compiled(kDrawingSupportNames), CodeColorRole::User},
        {compiled(kDrawingStrings), CodeColorRole::String},
        {compiled(kComments), CodeColorRole::Comment},
    };
    return rules;
}

bool systemPrefersDarkAppearance() {
    // The cast also gives null when there is no application object or only a non-GUI one; the
    // answer is then light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Fetched on each call, so a later palette change is seen. Text lighter than its window means
    // dark: lightness 255 on 30 gives true, equal values give false.
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

} // namespace codegen
