// AppKit drawing names that generated drawing code uses (declaration stub for the syntax check).
#pragma once
#import "../../common/KelvaneDrawingStub.h"

// Extends the AppKit classes for drawing code: paths are styled, then filled, stroked or used as a
// clip, and gradients are painted between two points or circles. Colours, shadows and transforms
// change the current graphics context, so they have to be set before the drawing they affect.
// Saving and restoring the graphics state brackets such changes.
typedef NS_ENUM(NSUInteger, NSLineCapStyle) { NSButtLineCapStyle, NSRoundLineCapStyle, NSSquareLineCapStyle };
typedef NS_ENUM(NSUInteger, NSLineJoinStyle) { NSMiterLineJoinStyle, NSRoundLineJoinStyle, NSBevelLineJoinStyle };
typedef NS_ENUM(NSUInteger, NSWindingRule) { NSNonZeroWindingRule, NSEvenOddWindingRule };
typedef NS_ENUM(NSUInteger, NSGradientDrawingOptions) {
    // Separate bits, so 1 | 2 = 3 continues the end colours past both ends.
    NSGradientDrawsBeforeStartingLocation = 1,
    NSGradientDrawsAfterEndingLocation = 2
};

// Needs no members: it only types the result of TIFFRepresentation.
@interface NSData : NSObject
@end

@interface NSGraphicsContext : NSObject
+ (NSGraphicsContext *)currentContext;
+ (void)saveGraphicsState;
+ (void)restoreGraphicsState;
// An untyped pointer; cast it to CGContextRef before Core Graphics calls.
@property(readonly) void *graphicsPort;
@end

@interface NSBezierPath (KelvaneDrawingStub)
@property CGFloat lineWidth;
@property NSLineCapStyle lineCapStyle;
@property NSLineJoinStyle lineJoinStyle;
@property NSWindingRule windingRule;
- (void)fill;
- (void)stroke;
- (void)addClip;
- (void)setLineDash:(const CGFloat *)pattern count:(NSInteger)count phase:(CGFloat)phase;
- (void)appendBezierPath:(NSBezierPath *)path;
@end

@interface NSColor (KelvaneDrawingStub)
- (void)set;
- (void)setFill;
- (void)setStroke;
@end

@interface NSShadow : NSObject <NSCopying>
@property NSSize shadowOffset;
@property CGFloat shadowBlurRadius;
@property(copy) NSColor *shadowColor;
- (void)set;
@end

@interface NSAffineTransform (KelvaneDrawingStub)
- (NSBezierPath *)transformBezierPath:(NSBezierPath *)path;
- (void)concat;
@end

@class NSColorSpace;
// Colours and locations run in parallel, and the C array carries no length, so it must hold one
// location per colour.
@interface NSGradient (KelvaneDrawingStub)
- (instancetype)initWithColors:(NSArray *)colorArray atLocations:(const CGFloat *)locations colorSpace:(NSColorSpace *)colorSpace;
- (void)drawFromPoint:(NSPoint)startingPoint toPoint:(NSPoint)endingPoint options:(NSGradientDrawingOptions)options;
- (void)drawFromCenter:(NSPoint)startCenter radius:(CGFloat)startRadius toCenter:(NSPoint)endCenter
                radius:(CGFloat)endRadius options:(NSGradientDrawingOptions)options;
@end

@interface NSImage (KelvaneDrawingStub)
- (instancetype)initWithSize:(NSSize)size;
- (void)lockFocus;
- (void)unlockFocus;
@property(readonly) NSData *TIFFRepresentation;
@end

@interface NSString (KelvaneDrawingStub)
- (void)drawInRect:(NSRect)rect withAttributes:(NSDictionary *)attrs;
@end
