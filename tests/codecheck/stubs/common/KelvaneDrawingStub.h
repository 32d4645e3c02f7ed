// Declaration stubs of the Core Graphics and Core Animation names that drawing code uses
// (paths filled, stroked, clipped and shaded inside a view's drawing method, or given to
// shape and text layers), for the syntax check only.
#pragma once

// Lets a compiler type-check drawing calls through declarations alone, since no function here has
// a body. The geometry types, the color, context and gradient references and NS_ENUM are used but
// not declared here, so KelvaneFoundationStub.h has to be read first. The structs behind the
// references stay undefined, which lets calling code pass the pointers around but not look inside
// them.
typedef const struct __CFArray *CFArrayRef;
typedef const struct __CFData *CFDataRef;
typedef const struct __CFDictionary *CFDictionaryRef;
typedef struct CGImageSource *CGImageSourceRef;
typedef unsigned long size_t;

typedef NS_ENUM(int, CGLineCap) { kCGLineCapButt, kCGLineCapRound, kCGLineCapSquare };
typedef NS_ENUM(int, CGLineJoin) { kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel };
typedef NS_ENUM(int, CGTextDrawingMode) { kCGTextFill, kCGTextStroke, kCGTextFillStroke };
// The two values are separate bits, so they combine with OR: 1 | 2 = 3 extends the end colors past
// both ends of the gradient, and 0 past neither.
typedef NS_ENUM(unsigned int, CGGradientDrawingOptions) {
    kCGGradientDrawsBeforeStartLocation = 1,
    kCGGradientDrawsAfterEndLocation = 2
};

double round(double x);
double copysign(double x, double y);

CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy);
CGRect CGRectOffset(CGRect rect, CGFloat dx, CGFloat dy);
CGRect CGRectUnion(CGRect a, CGRect b);
// KelvaneFoundationStub.h declares this function too. C accepts the repeat only while both
// signatures agree, so change them together.
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy);

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
CGGradientRef CGGradientCreateWithColors(CGColorSpaceRef space, CFArrayRef colors, const CGFloat *locations);
// Clip, alpha, shadow and transform changes last until the matching CGContextRestoreGState, so
// saves and restores have to pair up.
void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextSetAlpha(CGContextRef c, CGFloat alpha);
void CGContextBeginTransparencyLayer(CGContextRef c, CFDictionaryRef auxiliaryInfo);
void CGContextEndTransparencyLayer(CGContextRef c);
void CGContextSetShadowWithColor(CGContextRef c, CGSize offset, CGFloat blur, CGColorRef color);
void CGContextClipToMask(CGContextRef c, CGRect rect, CGImageRef mask);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);
void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join);
void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode);
void CGContextDrawLinearGradient(CGContextRef c, CGGradientRef gradient, CGPoint startPoint, CGPoint endPoint,
                                 CGGradientDrawingOptions options);
void CGContextDrawRadialGradient(CGContextRef c, CGGradientRef gradient, CGPoint startCenter, CGFloat startRadius,
                                 CGPoint endCenter, CGFloat endRadius, CGGradientDrawingOptions options);
CGImageRef CGBitmapContextCreateImage(CGContextRef c);
CGImageSourceRef CGImageSourceCreateWithData(CFDataRef data, CFDictionaryRef options);
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef options);
