// AppKit names that generated macOS code uses (declaration stub for the syntax check).
#pragma once
#import "../../common/KelvaneFoundationStub.h"

typedef CGRect NSRect;
typedef CGPoint NSPoint;
typedef CGSize NSSize;
CGFloat NSMinX(NSRect rect);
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
@property(readonly) CGColorRef CGColor;
@end

@interface NSBezierPath : NSObject <NSCopying>
+ (NSBezierPath *)bezierPath;
+ (NSBezierPath *)bezierPathWithRect:(NSRect)rect;
+ (NSBezierPath *)bezierPathWithOvalInRect:(NSRect)rect;
+ (NSBezierPath *)bezierPathWithRoundedRect:(NSRect)rect xRadius:(CGFloat)xRadius yRadius:(CGFloat)yRadius;
- (void)moveToPoint:(NSPoint)point;
- (void)lineToPoint:(NSPoint)point;
- (void)curveToPoint:(NSPoint)endPoint controlPoint1:(NSPoint)controlPoint1 controlPoint2:(NSPoint)controlPoint2;
- (void)closePath;
@property(readonly) NSRect bounds;
@end

@interface NSImage : NSObject
+ (NSImage *)imageNamed:(NSString *)name;
@end

@interface NSFont : NSObject
+ (NSFont *)fontWithName:(NSString *)fontName size:(CGFloat)fontSize;
+ (NSFont *)systemFontOfSize:(CGFloat)fontSize;
@end

@interface NSView : NSObject
- (instancetype)initWithFrame:(NSRect)frameRect;
- (instancetype)initWithCoder:(NSCoder *)coder;
@property NSRect frame;
@property NSRect bounds;
@property(strong) CALayer *layer;
@property BOOL wantsLayer;
@property(getter=isHidden) BOOL hidden;
- (void)setWantsLayer:(BOOL)flag;
- (void)addSubview:(NSView *)view;
- (void)setNeedsDisplay:(BOOL)flag;
@end
