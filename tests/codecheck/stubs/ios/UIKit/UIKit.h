// UIKit names that generated iOS code uses (declaration stub for the syntax check).
#pragma once
#import <TargetConditionals.h>
#import "../../common/KelvaneFoundationStub.h"

// A view names its backing layer; the layer classes themselves are Core Animation's.
@class CALayer;

// Provides the UIKit classes that generated iOS code is compiled against. Colours and Bézier paths
// hand their CGColor and CGPath on to layers, and views are animated by blocks passed to UIView
// class methods. CALayer is only forward-declared, so code that touches a layer's members has to
// import QuartzCore itself. The drawing header is imported last because its categories extend
// UIBezierPath and UIColor, whose interfaces must already be known.
@interface UIColor : NSObject
+ (UIColor *)colorWithRed:(CGFloat)red green:(CGFloat)green blue:(CGFloat)blue alpha:(CGFloat)alpha;
+ (UIColor *)colorWithWhite:(CGFloat)white alpha:(CGFloat)alpha;
+ (UIColor *)blackColor;
+ (UIColor *)whiteColor;
+ (UIColor *)grayColor;
+ (UIColor *)redColor;
+ (UIColor *)greenColor;
+ (UIColor *)blueColor;
+ (UIColor *)cyanColor;
+ (UIColor *)yellowColor;
+ (UIColor *)magentaColor;
+ (UIColor *)orangeColor;
+ (UIColor *)purpleColor;
+ (UIColor *)brownColor;
+ (UIColor *)clearColor;
- (UIColor *)colorWithAlphaComponent:(CGFloat)alpha;
@property(readonly) CGColorRef CGColor;
@end

@interface UIBezierPath : NSObject <NSCopying>
+ (instancetype)bezierPath;
+ (instancetype)bezierPathWithRect:(CGRect)rect;
+ (instancetype)bezierPathWithOvalInRect:(CGRect)rect;
+ (instancetype)bezierPathWithRoundedRect:(CGRect)rect cornerRadius:(CGFloat)cornerRadius;
+ (instancetype)bezierPathWithArcCenter:(CGPoint)center radius:(CGFloat)radius startAngle:(CGFloat)startAngle endAngle:(CGFloat)endAngle clockwise:(BOOL)clockwise;
- (UIBezierPath *)bezierPathByReversingPath;
- (void)moveToPoint:(CGPoint)point;
- (void)addLineToPoint:(CGPoint)point;
- (void)addCurveToPoint:(CGPoint)endPoint controlPoint1:(CGPoint)controlPoint1 controlPoint2:(CGPoint)controlPoint2;
- (void)closePath;
- (void)applyTransform:(CGAffineTransform)transform;
// Owned by the path object; retain or copy it if it has to outlive that object.
@property(readonly) CGPathRef CGPath;
@property(readonly) CGRect bounds;
@end

@interface UIImage : NSObject
+ (UIImage *)imageNamed:(NSString *)name;
@property(readonly) CGImageRef CGImage;
@end

@interface UIFont : NSObject
+ (UIFont *)fontWithName:(NSString *)fontName size:(CGFloat)fontSize;
+ (UIFont *)systemFontOfSize:(CGFloat)fontSize;
+ (UIFont *)italicSystemFontOfSize:(CGFloat)fontSize;
+ (UIFont *)systemFontOfSize:(CGFloat)fontSize weight:(CGFloat)weight;
@end
typedef CGFloat UIFontWeight;
// The weights are plain CGFloat values, so they fit the weight parameter above, which is spelled
// CGFloat because the alias is declared only after the class.
extern const UIFontWeight UIFontWeightUltraLight;
extern const UIFontWeight UIFontWeightThin;
extern const UIFontWeight UIFontWeightLight;
extern const UIFontWeight UIFontWeightRegular;
extern const UIFontWeight UIFontWeightMedium;
extern const UIFontWeight UIFontWeightSemibold;
extern const UIFontWeight UIFontWeightBold;
extern const UIFontWeight UIFontWeightHeavy;
extern const UIFontWeight UIFontWeightBlack;

@interface UIScreen : NSObject
+ (UIScreen *)mainScreen;
@property(readonly) CGFloat scale;
@end

typedef NS_ENUM(NSUInteger, UIViewAnimationOptions) {
    // Flags to be combined with |, except the curves: those share a two-bit field starting at bit
    // 16. Ease-in | ease-out is 65536 + 131072 = 196608, which is the linear curve, so pass just
    // one of them.
    UIViewAnimationOptionRepeat = 1 << 3,
    UIViewAnimationOptionAutoreverse = 1 << 4,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
};
typedef NSUInteger UIViewKeyframeAnimationOptions;

// In the keyframe call, times are fractions of the whole: with a duration of 2, a relative start
// of 0.25 and length of 0.5 run from 0.5 to 1.5 seconds. addKeyframe belongs inside the animations
// block of that call.
@interface UIView : NSObject
- (instancetype)initWithFrame:(CGRect)frame;
- (instancetype)initWithCoder:(NSCoder *)coder;
// Not meaningful while transform differs from the identity; use center and bounds to move or
// resize then.
@property CGRect frame;
@property CGRect bounds;
@property CGPoint center;
// Read-only: the layer can be configured but not swapped, unlike the settable one of NSView.
@property(readonly) CALayer *layer;
@property(strong) UIColor *backgroundColor;
@property CGFloat alpha;
@property(getter=isHidden) BOOL hidden;
@property CGAffineTransform transform;
@property BOOL clipsToBounds;
- (void)addSubview:(UIView *)view;
- (void)setNeedsDisplay;
+ (void)animateWithDuration:(NSTimeInterval)duration animations:(void (^)(void))animations completion:(void (^)(BOOL finished))completion;
+ (void)animateWithDuration:(NSTimeInterval)duration delay:(NSTimeInterval)delay options:(UIViewAnimationOptions)options animations:(void (^)(void))animations completion:(void (^)(BOOL finished))completion;
+ (void)animateKeyframesWithDuration:(NSTimeInterval)duration delay:(NSTimeInterval)delay options:(UIViewKeyframeAnimationOptions)options animations:(void (^)(void))animations completion:(void (^)(BOOL finished))completion;
+ (void)addKeyframeWithRelativeStartTime:(double)frameStartTime relativeDuration:(double)frameDuration animations:(void (^)(void))animations;
@end

@interface UILabel : UIView
@property(copy) NSString *text;
@property(copy) NSAttributedString *attributedText;
@property(strong) UIFont *font;
@property(strong) UIColor *textColor;
@property NSTextAlignment textAlignment;
@property NSLineBreakMode lineBreakMode;
// Starts at 1, which cuts longer text to a single line; 0 removes the limit.
@property NSInteger numberOfLines;
@property(strong) UIColor *shadowColor;
@property CGSize shadowOffset;
@end

@interface UITextView : UIView
@property(copy) NSString *text;
@property(copy) NSAttributedString *attributedText;
@property(strong) UIFont *font;
@property(strong) UIColor *textColor;
@property NSTextAlignment textAlignment;
@end

@interface NSValue (UIGeometry)
+ (NSValue *)valueWithCGPoint:(CGPoint)point;
+ (NSValue *)valueWithCGSize:(CGSize)size;
+ (NSValue *)valueWithCGRect:(CGRect)rect;
@end


#import "UIKitDrawing.h"
