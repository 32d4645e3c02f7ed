// Declaration stubs of the Foundation, Core Graphics and text-attribute names that generated
// code uses (Core Animation and Core Text have stubs of their own, which a file imports itself), written for a syntax check only: they declare what the generated
// files call, with the types the calls need, and nothing of how the platform implements them.
// Add a name here when the generator starts to write it.
#pragma once

// ---- Objective-C basics ----
typedef signed char BOOL;
// The cast gives the constant the type BOOL instead of int, so a boxed @YES goes through
// numberWithBool: and not numberWithInt:.
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil ((void *)0)
#define NULL ((void *)0)
#define NS_ASSUME_NONNULL_BEGIN
#define NS_ASSUME_NONNULL_END
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double NSTimeInterval;
typedef unsigned short unichar;
// The largest 64-bit signed value, so it cannot be mistaken for a real index. Test for it before
// using an index that a search returned.
#define NSNotFound ((NSInteger)0x7fffffffffffffffL)
// Turns into the plain return type, so an action method reads as one returning void. The empty IB
// macros around it simply vanish from the declarations they mark.
#define IBAction void
#define IBOutlet
#define IB_DESIGNABLE
// Written after typedef, this names the type first and then opens its body: typedef NS_ENUM(int,
// X) { A }; becomes typedef enum X : int X; enum X : int { A };. The fixed underlying type sets
// the size and sign of the values.
#define NS_ENUM(_type, _name) enum _name : _type _name; enum _name : _type
#define IBInspectable

// ---- Core Graphics ----
typedef double CGFloat;
typedef struct CGPoint { CGFloat x; CGFloat y; } CGPoint;
typedef struct CGSize { CGFloat width; CGFloat height; } CGSize;
typedef struct CGRect { CGPoint origin; CGSize size; } CGRect;
typedef struct CGAffineTransform { CGFloat a, b, c, d, tx, ty; } CGAffineTransform;
// This and the reference types below point to structs that are never defined here, so code can
// hold and pass them but cannot read a field or take their size.
typedef struct CGColor *CGColorRef;
typedef struct CGPath *CGPathRef;
// Points to the same struct as CGPathRef, so a path built with the mutable calls can be passed
// where a CGPathRef is expected without a cast.
typedef struct CGPath *CGMutablePathRef;
typedef struct CGImage *CGImageRef;
typedef struct CGContext *CGContextRef;
typedef struct CGColorSpace *CGColorSpaceRef;
typedef struct CGGradient *CGGradientRef;
// Being static, the zero constants give each source file its own copy, so they need no definition
// elsewhere.
static const CGPoint CGPointZero = {0, 0};
static const CGSize CGSizeZero = {0, 0};
static const CGRect CGRectZero = {{0, 0}, {0, 0}};
CGPoint CGPointMake(CGFloat x, CGFloat y);
CGSize CGSizeMake(CGFloat width, CGFloat height);
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height);
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
CGMutablePathRef CGPathCreateMutable(void);
// The transform m is applied to the coordinates before they are added; NULL leaves them as they
// are. A path needs a starting point from this call before lines or curves are added.
void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform *m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform *m, CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform *m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathCloseSubpath(CGMutablePathRef path);
typedef const void *CFTypeRef;
// Takes over the caller's ownership and releases the object later, so the caller must not release
// it as well. The result is a const void pointer, so it takes a cast to get back to a type such as
// CGPathRef.
CFTypeRef CFAutorelease(CFTypeRef arg);
CGFloat CGRectGetMinX(CGRect rect);
CGFloat CGRectGetMidX(CGRect rect);
CGFloat CGRectGetMaxX(CGRect rect);
CGFloat CGRectGetMinY(CGRect rect);
CGFloat CGRectGetMidY(CGRect rect);
CGFloat CGRectGetMaxY(CGRect rect);
CGFloat CGRectGetWidth(CGRect rect);
CGFloat CGRectGetHeight(CGRect rect);
BOOL CGRectEqualToRect(CGRect a, CGRect b);
#define INFINITY __builtin_inff()
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);
// The scale acts on points before t does. With t a translation by 10 and a scale of 2, x = 1
// becomes 1 * 2 + 10 = 12.
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy);
// Applies t1 first and then t2, so the order matters: a translation by 10 followed by a scale of 2
// takes x = 1 to (1 + 10) * 2 = 22.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2);
extern const CGAffineTransform CGAffineTransformIdentity;
#define M_PI 3.14159265358979323846
#define M_PI_2 1.57079632679489661923
#define M_PI_4 0.78539816339744830962
typedef double CFTimeInterval;

// ---- Foundation ----
@class NSString, NSArray, NSDictionary, NSCoder;

// The empty protocols make conformance lists valid but require no methods, so a class that adopts
// NSCopying or NSCoding is not checked for implementing them.
@protocol NSObject
@end
@protocol NSCopying
@end
@protocol NSCoding
@end
typedef struct {
    unsigned long state;
    // Points to the current batch of objects. The ownership qualifier is spelled out because the
    // enumeration does not retain them.
    __unsafe_unretained id *itemsPtr;
    unsigned long *mutationsPtr;
    unsigned long extra[5];
} NSFastEnumerationState;
// The compiler accepts for (x in collection) on a class type only if it finds this method there,
// which is why NSArray and NSDictionary adopt the protocol.
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState *)state
                                  objects:(__unsafe_unretained id[])buffer
                                    count:(NSUInteger)len;
@end

@interface NSObject <NSObject>
+ (instancetype)alloc;
+ (instancetype)new;
- (instancetype)init;
- (id)copy;
- (id)mutableCopy;
- (BOOL)isKindOfClass:(Class)aClass;
- (BOOL)isEqual:(id)object;
- (id)valueForKey:(NSString *)key;
- (id)valueForKeyPath:(NSString *)keyPath;
- (void)setValue:(id)value forKey:(NSString *)key;
- (void)setValue:(id)value forKeyPath:(NSString *)keyPath;
+ (Class)class;
@end

@interface NSString : NSObject <NSCopying>
- (BOOL)isEqualToString:(NSString *)aString;
- (BOOL)hasPrefix:(NSString *)prefix;
- (unichar)characterAtIndex:(NSUInteger)index;
- (NSUInteger)length;
@end
@interface NSMutableString : NSString
@end

@interface NSNumber : NSObject <NSCopying>
+ (NSNumber *)numberWithBool:(BOOL)value;
+ (NSNumber *)numberWithDouble:(double)value;
+ (NSNumber *)numberWithFloat:(float)value;
+ (NSNumber *)numberWithInteger:(NSInteger)value;
+ (NSNumber *)numberWithInt:(int)value;
+ (NSNumber *)numberWithLong:(long)value;
+ (NSNumber *)numberWithLongLong:(long long)value;
+ (NSNumber *)numberWithChar:(char)value;
- (BOOL)boolValue;
- (double)doubleValue;
- (float)floatValue;
- (NSInteger)integerValue;
@end

@interface NSValue : NSObject <NSCopying>
@end

@interface NSArray<ObjectType> : NSObject <NSCopying, NSFastEnumeration>
+ (instancetype)array;
+ (instancetype)arrayWithObjects:(const ObjectType[])objects count:(NSUInteger)cnt;
+ (instancetype)arrayWithArray:(NSArray<ObjectType> *)array;
- (NSUInteger)count;
- (ObjectType)objectAtIndex:(NSUInteger)index;
- (ObjectType)objectAtIndexedSubscript:(NSUInteger)index;
- (ObjectType)firstObject;
- (ObjectType)lastObject;
- (BOOL)containsObject:(ObjectType)anObject;
- (NSArray<ObjectType> *)arrayByAddingObject:(ObjectType)anObject;
- (NSArray<ObjectType> *)arrayByAddingObjectsFromArray:(NSArray<ObjectType> *)otherArray;
- (NSArray *)valueForKey:(NSString *)key;
- (void)makeObjectsPerformSelector:(SEL)aSelector;
- (void)enumerateObjectsUsingBlock:(void (^)(ObjectType obj, NSUInteger idx, BOOL *stop))block;
@end
@interface NSMutableArray<ObjectType> : NSArray<ObjectType>
- (void)addObject:(ObjectType)anObject;
- (void)insertObject:(ObjectType)anObject atIndex:(NSUInteger)index;
- (void)addObjectsFromArray:(NSArray<ObjectType> *)otherArray;
- (void)removeObject:(ObjectType)anObject;
- (void)removeAllObjects;
@end

@interface NSDictionary<KeyType, ObjectType> : NSObject <NSCopying, NSFastEnumeration>
+ (instancetype)dictionary;
+ (instancetype)dictionaryWithObjects:(const ObjectType[])objects forKeys:(const KeyType[])keys count:(NSUInteger)cnt;
- (NSUInteger)count;
- (ObjectType)objectForKey:(KeyType)aKey;
- (ObjectType)objectForKeyedSubscript:(KeyType)key;
- (NSArray<KeyType> *)allKeys;
- (NSArray<ObjectType> *)allValues;
- (void)enumerateKeysAndObjectsUsingBlock:(void (^)(KeyType key, ObjectType obj, BOOL *stop))block;
@end
@interface NSMutableDictionary<KeyType, ObjectType> : NSDictionary<KeyType, ObjectType>
- (void)setObject:(ObjectType)anObject forKey:(KeyType)aKey;
- (void)setObject:(ObjectType)obj forKeyedSubscript:(KeyType)key;
- (void)removeObjectForKey:(KeyType)aKey;
- (void)removeAllObjects;
@end

typedef NSUInteger NSPointerFunctionsOptions;
// Memory choices sit in the low bits and personalities start at bit 8, so one of each combines
// with OR. Weak memory with object personality is 5 | 0 = 5; strong memory with it is 0, the
// default.
enum {
    NSPointerFunctionsStrongMemory = 0,
    NSPointerFunctionsOpaqueMemory = (2UL << 0),
    NSPointerFunctionsWeakMemory = (5UL << 0),
    NSPointerFunctionsObjectPointerPersonality = (0UL << 8),
};
// Keys and values take separate options, so a table can hold one side weakly and the other
// strongly. No subscript methods are declared, so table[key] does not compile and callers use
// objectForKey: and setObject:forKey:.
@interface NSMapTable<KeyType, ObjectType> : NSObject
+ (NSMapTable<KeyType, ObjectType> *)mapTableWithKeyOptions:(NSPointerFunctionsOptions)keyOptions
                                               valueOptions:(NSPointerFunctionsOptions)valueOptions;
+ (NSMapTable<KeyType, ObjectType> *)strongToStrongObjectsMapTable;
- (ObjectType)objectForKey:(KeyType)aKey;
- (void)setObject:(ObjectType)anObject forKey:(KeyType)aKey;
- (void)removeObjectForKey:(KeyType)aKey;
- (void)removeAllObjects;
- (NSUInteger)count;
@end

@interface NSCoder : NSObject
@end

// ---- Text attributes (the platform's text framework; alignment values differ by platform) ----
#if TARGET_OS_IPHONE
typedef NS_ENUM(NSInteger, NSTextAlignment) {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};
#else
// Taken when TARGET_OS_IPHONE is undefined or 0. Names and numbers both differ from the branch
// above: center is 2 here and 1 there, right is 1 here and 2 there. Code has to use the names of
// its own platform, never bare numbers.
typedef NS_ENUM(NSUInteger, NSTextAlignment) {
    NSLeftTextAlignment = 0,
    NSRightTextAlignment = 1,
    NSCenterTextAlignment = 2,
    NSJustifiedTextAlignment = 3,
    NSNaturalTextAlignment = 4,
};
#endif

// Only the mutable subclass has an alignment to set, so code creates that one, sets it up and then
// stores it as an attribute value.
@interface NSParagraphStyle : NSObject <NSCopying>
+ (NSParagraphStyle *)defaultParagraphStyle;
@end
@interface NSMutableParagraphStyle : NSParagraphStyle
@property NSTextAlignment alignment;
@end
extern NSString *const NSFontAttributeName;
extern NSString *const NSForegroundColorAttributeName;
extern NSString *const NSParagraphStyleAttributeName;

// ---- Attributed text ----
typedef const struct __attribute__((objc_bridge(NSString))) __CFString *CFStringRef;
// The value is a percentage of the font size, and its sign picks the mode: at size 20, 3 draws a
// 0.6 point outline only, while -3 draws the same outline and fills the glyphs too.
extern NSString *const NSStrokeWidthAttributeName;
extern NSString *const NSStrokeColorAttributeName;
extern NSString *const NSUnderlineStyleAttributeName;
extern NSString *const NSUnderlineColorAttributeName;
extern NSString *const NSKernAttributeName;
extern NSString *const NSLigatureAttributeName;
// Its value is an array of numbers, each a writing direction combined by OR with an
// NSTextWritingDirection: right to left with override is 1 | 2 = 3.
extern NSString *const NSWritingDirectionAttributeName;
// The line style uses the low byte and the pattern the bits from 0x0100 up, so the two combine
// with OR: a single dashed line is 0x01 | 0x0200 = 0x0201. A pattern with no style draws no line.
typedef NS_ENUM(NSInteger, NSUnderlineStyle) {
    NSUnderlineStyleNone = 0x00,
    NSUnderlineStyleSingle = 0x01,
    NSUnderlineStyleThick = 0x02,
    NSUnderlineStyleDouble = 0x09,
    NSUnderlinePatternSolid = 0x0000,
    NSUnderlinePatternDot = 0x0100,
    NSUnderlinePatternDash = 0x0200,
    NSUnderlinePatternDashDot = 0x0300,
    NSUnderlinePatternDashDotDot = 0x0400,
};
typedef NS_ENUM(NSInteger, NSWritingDirection) {
    // Needs the signed underlying type. With all bits set, it cannot be combined with the override
    // flag, since -1 | 2 is still -1.
    NSWritingDirectionNatural = -1,
    NSWritingDirectionLeftToRight = 0,
    NSWritingDirectionRightToLeft = 1,
};
typedef NS_ENUM(NSInteger, NSTextWritingDirection) {
    // Shifted by one to leave bit 0 free for the direction, 0 or 1.
    NSTextWritingDirectionEmbedding = (0 << 1),
    NSTextWritingDirectionOverride = (1 << 1),
};
// Entries after the first count up by one, to 5 for the middle truncation. Their order therefore
// fixes their values, and a new entry in between would renumber those after it.
typedef NS_ENUM(NSInteger, NSLineBreakMode) {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping,
    NSLineBreakByClipping,
    NSLineBreakByTruncatingHead,
    NSLineBreakByTruncatingTail,
    NSLineBreakByTruncatingMiddle,
};
// The attributes are given once, at creation, and cover the whole string. The dictionary has no
// key or value types, so the compiler does not notice a value of the wrong class for its key.
@interface NSAttributedString : NSObject <NSCopying>
- (instancetype)initWithString:(NSString *)str attributes:(NSDictionary *)attrs;
@property(readonly, copy) NSString *string;
@end
