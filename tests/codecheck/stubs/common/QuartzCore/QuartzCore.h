// Core Animation (QuartzCore) names that generated code uses (declaration stub for the syntax
// check). Neither UIKit nor AppKit stands in for it here: a generated file that uses these names
// must import the framework itself.
#pragma once
#import "../KelvaneFoundationStub.h"

// Declares the part of Core Animation that generated Objective-C is type-checked against. Layers
// form a tree through addSublayer: and mask, while animations name a property by key path, carry
// boxed values and reach a layer through addAnimation:forKey:. CALayer and CAAnimation both adopt
// CAMediaTiming, so begin time, speed and repetition mean the same on either. String constants
// share one underlying type with the plain NSString properties that receive them. Categories near
// the end widen emitter and text classes declared earlier, so they must stay below those
// interfaces.
CFTimeInterval CACurrentMediaTime(void);

// ---- Core Animation ----
typedef NSString *CAMediaTimingFillMode;
// An alias, not a distinct type: the compiler accepts any NSString * here, so passing a fill mode
// where a timing name belongs still compiles.
typedef NSString *CAMediaTimingFunctionName;
extern CAMediaTimingFillMode const kCAFillModeForwards;
extern CAMediaTimingFillMode const kCAFillModeBackwards;
extern CAMediaTimingFillMode const kCAFillModeBoth;
extern CAMediaTimingFillMode const kCAFillModeRemoved;
extern CAMediaTimingFunctionName const kCAMediaTimingFunctionLinear;
extern CAMediaTimingFunctionName const kCAMediaTimingFunctionEaseIn;
extern CAMediaTimingFunctionName const kCAMediaTimingFunctionEaseOut;
extern CAMediaTimingFunctionName const kCAMediaTimingFunctionEaseInEaseOut;
extern CAMediaTimingFunctionName const kCAMediaTimingFunctionDefault;
typedef NSString *CAShapeLayerLineCap;
typedef NSString *CAShapeLayerLineJoin;
typedef NSString *CAShapeLayerFillRule;
typedef NSString *CALayerContentsGravity;
typedef NSString *CAAnimationCalculationMode;
typedef NSString *CAAnimationRotationMode;
typedef NSString *CAGradientLayerType;
extern CAGradientLayerType const kCAGradientLayerAxial;
extern CAGradientLayerType const kCAGradientLayerRadial;
extern CAShapeLayerLineCap const kCALineCapButt;
extern CAShapeLayerLineCap const kCALineCapRound;
extern CAShapeLayerLineCap const kCALineCapSquare;
extern CAShapeLayerLineJoin const kCALineJoinMiter;
extern CAShapeLayerLineJoin const kCALineJoinRound;
extern CAShapeLayerLineJoin const kCALineJoinBevel;
extern CAShapeLayerFillRule const kCAFillRuleNonZero;
extern CAShapeLayerFillRule const kCAFillRuleEvenOdd;
extern CALayerContentsGravity const kCAGravityCenter;
extern CALayerContentsGravity const kCAGravityTop;
extern CALayerContentsGravity const kCAGravityBottom;
extern CALayerContentsGravity const kCAGravityLeft;
extern CALayerContentsGravity const kCAGravityRight;
extern CALayerContentsGravity const kCAGravityTopLeft;
extern CALayerContentsGravity const kCAGravityTopRight;
extern CALayerContentsGravity const kCAGravityBottomLeft;
extern CALayerContentsGravity const kCAGravityBottomRight;
extern CALayerContentsGravity const kCAGravityResize;
extern CALayerContentsGravity const kCAGravityResizeAspect;
extern CALayerContentsGravity const kCAGravityResizeAspectFill;
extern CAAnimationCalculationMode const kCAAnimationLinear;
extern CAAnimationCalculationMode const kCAAnimationDiscrete;
extern CAAnimationCalculationMode const kCAAnimationPaced;
extern CAAnimationCalculationMode const kCAAnimationCubic;
extern CAAnimationCalculationMode const kCAAnimationCubicPaced;
extern CAAnimationRotationMode const kCAAnimationRotateAuto;
extern CAAnimationRotationMode const kCAAnimationRotateAutoReverse;

typedef struct CATransform3D {
    // Row-major order with row vectors, so a translation sits in the fourth row: a move by (12, 0,
    // 0) puts 12 in m41. Perspective is set through m34.
    CGFloat m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44;
} CATransform3D;
// Ones in m11, m22, m33 and m44. A zero-filled struct is no substitute, since it collapses the
// layer.
extern const CATransform3D CATransform3DIdentity;
CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz);
CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz);
// The angle is in radians, so 90 degrees must arrive as about 1.5708; x, y and z give the axis.
CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
// The new step acts before t, in t's own coordinates: translating a scale of 2 by 10 moves the
// content 20, not 10.
CATransform3D CATransform3DTranslate(CATransform3D t, CGFloat tx, CGFloat ty, CGFloat tz);
CATransform3D CATransform3DScale(CATransform3D t, CGFloat sx, CGFloat sy, CGFloat sz);
CATransform3D CATransform3DRotate(CATransform3D t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
// Applies a first, then b. Moving by 10 and then scaling by 2 shifts the origin to 20; with the
// arguments swapped it lands at 10.
CATransform3D CATransform3DConcat(CATransform3D a, CATransform3D b);

// Breaks a cycle: the delegate protocol takes a CAAnimation, whose own interface names that
// protocol in its delegate property.
@class CAAnimation;
// Both callbacks are optional, so an adopting class may implement either one or neither. The
// finished flag is NO when the animation was removed before reaching its end.
@protocol CAAnimationDelegate <NSObject>
@optional
- (void)animationDidStart:(CAAnimation *)anim;
- (void)animationDidStop:(CAAnimation *)anim finished:(BOOL)flag;
@end

@protocol CAMediaTiming
@property CFTimeInterval beginTime;
@property CFTimeInterval duration;
// Scales local time against the parent's; at 0 the clock stands still at timeOffset, which lets
// progress be driven by hand.
@property float speed;
@property CFTimeInterval timeOffset;
// Fractions are allowed: 2.5 repeats of a 2 second animation run for 5 seconds and stop halfway
// through a pass.
@property float repeatCount;
@property CFTimeInterval repeatDuration;
// The way back adds to the length, so a 2 second duration takes 4 seconds per repeat.
@property BOOL autoreverses;
// Decides what shows outside the active time. Holding the last value with the forwards mode also
// needs removedOnCompletion set to NO, otherwise the animation is gone by then.
@property(copy) CAMediaTimingFillMode fillMode;
@end

@interface CAMediaTimingFunction : NSObject
+ (instancetype)functionWithName:(CAMediaTimingFunctionName)name;
+ (instancetype)functionWithControlPoints:(float)c1x :(float)c1y :(float)c2x :(float)c2y;
@end

@interface CALayer : NSObject <CAMediaTiming>
+ (instancetype)layer;
- (instancetype)initWithLayer:(id)layer;
+ (BOOL)needsDisplayForKey:(NSString *)key;
- (void)drawInContext:(CGContextRef)ctx;
- (instancetype)presentationLayer;
- (instancetype)modelLayer;
// Computed from bounds, position, anchorPoint and transform. It is meaningful only while the
// transform is the identity, so set the frame before applying a rotation or scale.
@property CGRect frame;
@property CGRect bounds;
@property CGPoint position;
@property CGFloat zPosition;
// A fraction of the bounds that position refers to. For a frame at (20, 20) sized 40 by 30, an
// anchor of (0.25, 0.75) means position (30, 42.5). Changing the anchor to (0.5, 0.5) afterwards
// keeps that position and moves the frame origin to (10, 27.5).
@property CGPoint anchorPoint;
@property CATransform3D transform;
// Affects the children and not this layer's own content, which makes it the usual place for a
// perspective shared by them.
@property CATransform3D sublayerTransform;
@property(getter=isHidden) BOOL hidden;
// Clipping also cuts off this layer's own shadow, because the shadow falls outside the bounds.
@property BOOL masksToBounds;
@property(strong) CALayer *mask;
@property(readonly) CALayer *superlayer;
@property(copy) NSArray<CALayer *> *sublayers;
@property(strong) id contents;
@property CGRect contentsRect;
@property CGRect contentsCenter;
@property(copy) NSString *contentsGravity;
// A layer created by hand starts at 1, so text and drawn content look blurred on a 2x screen
// unless this is raised.
@property CGFloat contentsScale;
// Takes a Core Graphics colour: a UIColor or NSColor has to go through its CGColor property first.
@property CGColorRef backgroundColor;
@property CGFloat cornerRadius;
@property CGFloat borderWidth;
@property CGColorRef borderColor;
@property float opacity;
@property CGColorRef shadowColor;
// Starts at 0, so a colour, radius and offset alone produce no visible shadow.
@property float shadowOpacity;
@property CGSize shadowOffset;
@property CGFloat shadowRadius;
@property CGPathRef shadowPath;
@property(copy) NSArray *filters;
@property(copy) NSArray *backgroundFilters;
@property(copy) NSString *name;
// Weak, unlike the strong delegate of CAAnimation: the layer does not keep this object alive.
@property(weak) id delegate;
- (void)addSublayer:(CALayer *)layer;
- (void)insertSublayer:(CALayer *)layer atIndex:(unsigned)idx;
- (void)removeFromSuperlayer;
- (void)addAnimation:(CAAnimation *)anim forKey:(NSString *)key;
- (void)removeAllAnimations;
- (void)removeAnimationForKey:(NSString *)key;
- (NSArray<NSString *> *)animationKeys;
- (CAAnimation *)animationForKey:(NSString *)key;
- (CGPoint)convertPoint:(CGPoint)p toLayer:(CALayer *)l;
- (CGRect)convertRect:(CGRect)r toLayer:(CALayer *)l;
- (void)setNeedsDisplay;
@end

@interface CAShapeLayer : CALayer
@property CGPathRef path;
@property CGColorRef fillColor;
// Matters for overlapping outlines: two nested rectangles drawn in the same direction fill solid
// under non-zero, but leave a hole under even-odd.
@property(copy) NSString *fillRule;
@property CGColorRef strokeColor;
@property CGFloat strokeStart;
// A fraction of the path length, paired with strokeStart: from 0 to 0.6, a path 200 long shows its
// first 120.
@property CGFloat strokeEnd;
@property CGFloat lineWidth;
@property CGFloat miterLimit;
@property(copy) NSString *lineCap;
@property(copy) NSString *lineJoin;
@property CGFloat lineDashPhase;
// Alternating painted and skipped lengths. With {4, 2} and a lineDashPhase of 1, the first dash
// shows only 3 units.
@property(copy) NSArray<NSNumber *> *lineDashPattern;
@end

@interface CAGradientLayer : CALayer
@property(copy) NSArray *colors;
// One stop per entry in colors, rising from 0 to 1; nil spreads the colours evenly.
@property(copy) NSArray<NSNumber *> *locations;
// Unit coordinates of the layer, not points: (0.5, 0) to (0.5, 1) runs straight along the height
// at any size.
@property CGPoint startPoint;
@property CGPoint endPoint;
@property(copy) NSString *type;
@end

@interface CATextLayer : CALayer
@property(copy) id string;
// Ignored when string holds an attributed string, which brings its own fonts.
@property CGFloat fontSize;
@property CGColorRef foregroundColor;
@property(getter=isWrapped) BOOL wrapped;
@property(copy) NSString *truncationMode;
@property(copy) NSString *alignmentMode;
@end

@interface CAReplicatorLayer : CALayer
@property NSInteger instanceCount;
@property BOOL preservesDepth;
// Accumulates per copy: with 5 copies and 0.25, the last one runs 1 second behind the first.
@property CFTimeInterval instanceDelay;
// Applied relative to the previous copy, so a shift of 12 places the fifth copy 48 away from the
// first.
@property CATransform3D instanceTransform;
@property CGColorRef instanceColor;
// Added once per copy: starting from red 1 with -0.1, the fifth copy has 0.6.
@property float instanceRedOffset;
@property float instanceGreenOffset;
@property float instanceBlueOffset;
@property float instanceAlphaOffset;
@end

@interface CATransformLayer : CALayer
@end

@interface CAEmitterCell : NSObject
+ (instancetype)emitterCell;
// Also addresses the cell in key paths such as emitterCells.spark.birthRate, so cells of one layer
// need different names to be told apart.
@property(copy) NSString *name;
@end

@interface CAEmitterLayer : CALayer
@property(copy) NSArray<CAEmitterCell *> *emitterCells;
@property CGPoint emitterPosition;
@property CGSize emitterSize;
@end

@interface NSValue (CATransform3DAdditions)
+ (NSValue *)valueWithCATransform3D:(CATransform3D)t;
@end

@interface CAAnimation : NSObject <CAMediaTiming, NSCopying>
+ (instancetype)animation;
@property(strong) CAMediaTimingFunction *timingFunction;
// Strong, so a delegate stays alive as long as an animation still refers to it.
@property(strong) id<CAAnimationDelegate> delegate;
// Defaults to YES: once the animation ends, the layer shows its model value again, and jumps back
// if that value was not updated.
@property(getter=isRemovedOnCompletion) BOOL removedOnCompletion;
@end

@interface CAPropertyAnimation : CAAnimation
+ (instancetype)animationWithKeyPath:(NSString *)path;
// Only a string to the compiler; a misspelt path still compiles.
@property(copy) NSString *keyPath;
@property(getter=isAdditive) BOOL additive;
@property(getter=isCumulative) BOOL cumulative;
@end

@interface CABasicAnimation : CAPropertyAnimation
@property(strong) id fromValue;
@property(strong) id toValue;
// A relative change, normally combined with one of the other two: from 10 by 5 ends at 15.
@property(strong) id byValue;
@end

@interface CAKeyframeAnimation : CAPropertyAnimation
@property(copy) NSArray *values;
// When set, it takes the place of values for point properties.
@property CGPathRef path;
// Fractions of the duration, one per value: {0, 0.25, 1} over 2 seconds reaches the middle value
// at 0.5 seconds.
@property(copy) NSArray<NSNumber *> *keyTimes;
// One per segment between values, hence one fewer than the values: three values need two
// functions.
@property(copy) NSArray<CAMediaTimingFunction *> *timingFunctions;
@property(copy) NSString *calculationMode;
@property(copy) NSString *rotationMode;
@end

@interface CAAnimationGroup : CAAnimation
@property(copy) NSArray<CAAnimation *> *animations;
@end

@interface CATransaction : NSObject
+ (void)begin;
+ (void)commit;
+ (void)setDisableActions:(BOOL)flag;
+ (void)setAnimationDuration:(CFTimeInterval)dur;
@end


extern NSString *const kCATruncationNone;
extern NSString *const kCATruncationStart;
extern NSString *const kCATruncationEnd;
extern NSString *const kCATruncationMiddle;
extern NSString *const kCAEmitterLayerPoint;
extern NSString *const kCAEmitterLayerLine;
extern NSString *const kCAEmitterLayerRectangle;
extern NSString *const kCAEmitterLayerCuboid;
extern NSString *const kCAEmitterLayerCircle;
extern NSString *const kCAEmitterLayerSphere;
extern NSString *const kCAEmitterLayerPoints;
extern NSString *const kCAEmitterLayerOutline;
extern NSString *const kCAEmitterLayerSurface;
extern NSString *const kCAEmitterLayerVolume;
extern NSString *const kCAEmitterLayerUnordered;
extern NSString *const kCAEmitterLayerOldestFirst;
extern NSString *const kCAEmitterLayerOldestLast;
extern NSString *const kCAEmitterLayerBackToFront;
extern NSString *const kCAEmitterLayerAdditive;
extern NSString *const kCAFilterNearest;
extern NSString *const kCAFilterLinear;
extern NSString *const kCAFilterTrilinear;
// A property declared in a category gets no automatic storage, which is enough for checking
// syntax, where nothing is linked or run.
@interface CAEmitterCell (KelvaneLayerStub)
@property(strong) id contents;
@property(getter=isEnabled) BOOL enabled;
// Particles per second; together with lifetime it sets the load: 20 per second living 3 seconds
// keeps about 60 alive.
@property float birthRate;
@property float lifetime;
@property float lifetimeRange;
@property CGFloat emissionLatitude;
@property CGFloat emissionLongitude;
@property CGFloat emissionRange;
@property CGFloat velocity;
@property CGFloat velocityRange;
@property CGFloat xAcceleration;
@property CGFloat yAcceleration;
@property CGFloat zAcceleration;
@property CGFloat scale;
@property CGFloat scaleRange;
@property CGFloat scaleSpeed;
@property CGFloat spin;
@property CGFloat spinRange;
@property CGColorRef color;
@property float redRange;
@property float greenRange;
@property float blueRange;
@property float alphaRange;
@property float redSpeed;
@property float greenSpeed;
@property float blueSpeed;
@property float alphaSpeed;
@property(copy) NSString *minificationFilter;
@property(copy) NSString *magnificationFilter;
@property float minificationFilterBias;
// Cells can emit further cells, so code walking them has to recurse.
@property(copy) NSArray<CAEmitterCell *> *emitterCells;
@end
@interface CAEmitterLayer (KelvaneLayerStub)
@property CGFloat emitterDepth;
@property(copy) NSString *emitterShape;
@property(copy) NSString *emitterMode;
@property(copy) NSString *renderMode;
@end

extern NSString *const kCALineCapButt;
// Repeats an earlier declaration under the plain NSString type. This is legal only because
// CAShapeLayerLineCap is an alias of NSString *; turning the alias into a distinct type would make
// the two conflict.
extern NSString *const kCALineCapRound;
extern NSString *const kCALineCapSquare;
extern NSString *const kCALineJoinMiter;
extern NSString *const kCALineJoinRound;
extern NSString *const kCALineJoinBevel;
extern NSString *const kCAAlignmentNatural;
extern NSString *const kCAAlignmentLeft;
extern NSString *const kCAAlignmentRight;
extern NSString *const kCAAlignmentCenter;
extern NSString *const kCAAlignmentJustified;
// The font is a CFTypeRef, so an Objective-C font object needs a bridge cast under ARC. Its size
// is not taken from here but from fontSize.
@interface CATextLayer (KelvaneDrawingStub)
@property CFTypeRef font;
@end
