// AppKit names that generated macOS code uses (declaration stub for the syntax check).
#pragma once
#import <TargetConditionals.h>
#import "../../common/KelvaneFoundationStub.h"

// A view names its backing layer; the layer classes themselves are Core Animation's.
@class CALayer;

// Provides the AppKit classes that generated macOS code is compiled against, the counterpart of
// the UIKit set. The NS geometry names are aliases of the CG structs, so rectangles and points
// pass between AppKit and Core Graphics without conversion. Colours give a CGColor for layers,
// while paths are read element by element. CALayer is only forward-declared, so using its members
// requires importing QuartzCore. The drawing header comes last since its categories need the class
// interfaces above it.
typedef CGRect NSRect;
typedef CGPoint NSPoint;
typedef CGSize NSSize;
NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h);
CGFloat NSMinX(NSRect rect);
// Origin plus half the width: x 10 and width 300 give 160, while NSMaxX gives 310.
CGFloat NSMidX(NSRect rect);
CGFloat NSMaxX(NSRect rect);
CGFloat NSMinY(NSRect rect);
CGFloat NSMidY(NSRect rect);
CGFloat NSMaxY(NSRect rect);
CGFloat NSWidth(NSRect rect);
CGFloat NSHeight(NSRect rect);

@interface NSColor : NSObject
+ (NSColor *)colorWithRed:(CGFloat)red green:(CGFloat)green blue:(CGFloat)blue alpha:(CGFloat)alpha;
+ (NSColor *)colorWithWhite:(CGFloat)white alpha:(CGFloat)alpha;
+ (NSColor *)blackColor;
+ (NSColor *)whiteColor;
+ (NSColor *)grayColor;
+ (NSColor *)redColor;
+ (NSColor *)greenColor;
+ (NSColor *)blueColor;
+ (NSColor *)cyanColor;
+ (NSColor *)yellowColor;
+ (NSColor *)magentaColor;
+ (NSColor *)orangeColor;
+ (NSColor *)purpleColor;
+ (NSColor *)brownColor;
+ (NSColor *)clearColor;
- (NSColor *)colorWithAlphaComponent:(CGFloat)alpha;
// Bridges to layer properties, which take a CGColorRef and reject an NSColor.
@property(readonly) CGColorRef CGColor;
@end

@interface NSAffineTransform : NSObject <NSCopying>
+ (NSAffineTransform *)transform;
- (void)translateXBy:(CGFloat)deltaX yBy:(CGFloat)deltaY;
- (void)rotateByDegrees:(CGFloat)angle;
- (void)scaleXBy:(CGFloat)scaleX yBy:(CGFloat)scaleY;
@end

typedef enum NSBezierPathElement : NSUInteger {
    NSMoveToBezierPathElement,
    NSLineToBezierPathElement,
    // The one element with three points, two control points and then the end point, so the buffer
    // given to elementAtIndex:associatedPoints: needs room for three.
    NSCurveToBezierPathElement,
    NSClosePathBezierPathElement,
} NSBezierPathElement;

// Arc angles are in degrees here, whereas UIBezierPath takes radians: a half circle is 180 on one
// and about 3.1416 on the other. elementCount and elementAtIndex:associatedPoints: let code
// rebuild the outline as a Core Graphics path.
@interface NSBezierPath : NSObject <NSCopying>
+ (NSBezierPath *)bezierPath;
+ (NSBezierPath *)bezierPathWithRect:(NSRect)rect;
+ (NSBezierPath *)bezierPathWithOvalInRect:(NSRect)rect;
+ (NSBezierPath *)bezierPathWithRoundedRect:(NSRect)rect xRadius:(CGFloat)xRadius yRadius:(CGFloat)yRadius;
- (void)moveToPoint:(NSPoint)point;
- (void)lineToPoint:(NSPoint)point;
- (void)curveToPoint:(NSPoint)endPoint controlPoint1:(NSPoint)controlPoint1 controlPoint2:(NSPoint)controlPoint2;
- (void)closePath;
- (void)transformUsingAffineTransform:(NSAffineTransform *)transform;
- (void)appendBezierPathWithArcWithCenter:(NSPoint)center radius:(CGFloat)radius startAngle:(CGFloat)startAngle endAngle:(CGFloat)endAngle clockwise:(BOOL)clockwise;
- (NSBezierPath *)bezierPathByReversingPath;
@property(readonly) NSInteger elementCount;
- (NSBezierPathElement)elementAtIndex:(NSInteger)index associatedPoints:(NSPoint *)points;
@property(readonly) NSRect bounds;
@end

@class NSGraphicsContext;
// The Core Graphics image comes from a method with a proposed rectangle, not from a property as on
// UIImage.
@interface NSImage : NSObject
+ (NSImage *)imageNamed:(NSString *)name;
@property NSSize size;
- (CGImageRef)CGImageForProposedRect:(NSRect *)proposedDestRect context:(NSGraphicsContext *)referenceContext hints:(NSDictionary *)hints;
@end

@interface NSFont : NSObject
+ (NSFont *)fontWithName:(NSString *)fontName size:(CGFloat)fontSize;
+ (NSFont *)systemFontOfSize:(CGFloat)fontSize;
+ (NSFont *)systemFontOfSize:(CGFloat)fontSize weight:(CGFloat)weight;
@end
typedef CGFloat NSFontWeight;
// Same scheme as the UIKit weights: CGFloat values accepted by systemFontOfSize:weight:.
extern const NSFontWeight NSFontWeightUltraLight;
extern const NSFontWeight NSFontWeightThin;
extern const NSFontWeight NSFontWeightLight;
extern const NSFontWeight NSFontWeightRegular;
extern const NSFontWeight NSFontWeightMedium;
extern const NSFontWeight NSFontWeightSemibold;
extern const NSFontWeight NSFontWeightBold;
extern const NSFontWeight NSFontWeightHeavy;
extern const NSFontWeight NSFontWeightBlack;

@interface NSScreen : NSObject
+ (NSScreen *)mainScreen;
// Plays the role of UIScreen's scale, for instance as the contentsScale of a layer.
@property(readonly) CGFloat backingScaleFactor;
@end

@interface NSView : NSObject
- (instancetype)initWithFrame:(NSRect)frameRect;
- (instancetype)initWithCoder:(NSCoder *)coder;
@property NSRect frame;
@property NSRect bounds;
@property(strong) CALayer *layer;
// A view normally has no layer until this is YES, so set it before configuring layer; messages to
// a nil layer do nothing. The explicit setWantsLayer: below matches this property's setter.
@property BOOL wantsLayer;
// Degrees around the centre of the frame, not radians as in layer transforms.
@property CGFloat frameCenterRotation;
@property(getter=isHidden) BOOL hidden;
- (void)setWantsLayer:(BOOL)flag;
- (void)addSubview:(NSView *)view;
- (void)setNeedsDisplay:(BOOL)flag;
@end

@interface NSTextField : NSView
@property(copy) NSString *stringValue;
@property(copy) NSAttributedString *attributedStringValue;
@property(strong) NSFont *font;
@property(strong) NSColor *textColor;
@property NSTextAlignment alignment;
@property NSLineBreakMode lineBreakMode;
@property NSInteger maximumNumberOfLines;
- (void)setDrawsBackground:(BOOL)flag;
- (void)setBordered:(BOOL)flag;
- (void)setEditable:(BOOL)flag;
@end

@interface NSMutableAttributedString : NSAttributedString
- (void)setAttributedString:(NSAttributedString *)attrString;
@end
@interface NSTextStorage : NSMutableAttributedString
@end

@interface NSTextView : NSView
@property(copy) NSString *string;
@property(strong) NSFont *font;
@property(strong) NSColor *textColor;
@property NSTextAlignment alignment;
// The reference is read-only but its content is mutable: attributed text goes in through
// setAttributedString:.
@property(readonly, strong) NSTextStorage *textStorage;
- (void)setDrawsBackground:(BOOL)flag;
- (void)setEditable:(BOOL)flag;
@end

@interface NSValue (NSValueGeometryExtensions)
+ (NSValue *)valueWithPoint:(NSPoint)point;
+ (NSValue *)valueWithSize:(NSSize)size;
+ (NSValue *)valueWithRect:(NSRect)rect;
@end


@interface NSGradient : NSObject <NSCopying>
- (instancetype)initWithColorsAndLocations:(NSColor *)firstColor, ... __attribute__((sentinel));
- (instancetype)initWithStartingColor:(NSColor *)startingColor endingColor:(NSColor *)endingColor;
@end

#import "CocoaDrawing.h"
