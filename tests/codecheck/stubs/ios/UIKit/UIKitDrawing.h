// UIKit drawing names that generated drawing code uses (declaration stub for the syntax check).
#pragma once
#import "../../common/KelvaneDrawingStub.h"

// Extends the UIKit classes with what drawing code needs: a path is styled and then filled,
// stroked or used as a clip in the current context, with colours set beforehand.
@interface UIBezierPath (KelvaneDrawingStub)
@property CGFloat lineWidth;
@property CGLineCap lineCapStyle;
@property CGLineJoin lineJoinStyle;
@property BOOL usesEvenOddFillRule;
- (void)fill;
- (void)stroke;
- (void)addClip;
- (void)setLineDash:(const CGFloat *)pattern count:(NSInteger)count phase:(CGFloat)phase;
- (void)appendPath:(UIBezierPath *)bezierPath;
@end

@interface UIColor (KelvaneDrawingStub)
- (void)set;
- (void)setFill;
- (void)setStroke;
@end

@interface NSString (KelvaneDrawingStub)
- (void)drawInRect:(CGRect)rect withAttributes:(NSDictionary *)attrs;
@end

CGContextRef UIGraphicsGetCurrentContext(void);
// Makes a new bitmap context current until the matching end call. A scale of 0 picks the screen's
// own scale.
void UIGraphicsBeginImageContextWithOptions(CGSize size, BOOL opaque, CGFloat scale);
void UIGraphicsEndImageContext(void);
