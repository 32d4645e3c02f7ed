#pragma once
// Keyed forms of the platform value classes, shared by the archiver and the unarchiver.
//
// Strings, numbers and data are "$objects" entries of their own and need no form. Public
// forms are used where the platform documents or long-standing archives show them:
//   NSArray / NSMutableArray, NSSet, NSOrderedSet  "NS.objects": [UID…]
//   NSDictionary                                   "NS.keys": [UID…], "NS.objects": [UID…]
//   NSNull                                         no fields
//   NSDate                                         "NS.time": seconds since 2001 (real)
//   NSValue                                        "NS.special": 1 point, 2 size, 3 rect,
//       4 range; "NS.pointval" / "NS.sizeval" / "NS.rectval" text forms;
//       "NS.rangeval.location" / "NS.rangeval.length" integers
//   NSColor                                        "NSColorSpace": 1 calibrated RGB,
//       2 device RGB, 3 calibrated white, 4 device white; "NSRGB" bytes "r g b[ a]\0" or
//       "NSWhite" bytes "w[ a]\0" (alpha left out when 1)
//   NSIndexPath                                    "NSIndexPathLength" integer, and
//       "NSIndexPathValue" (one index) or "NSIndexPathData" (indexes as LEB128 varints)
//   NSIndexSet                                     "NSRangeCount", then "NSLocation" and
//       "NSLength" for one range, or "NSRangeData": (location, length) varint pairs
// Forms of ours (the platform's are not public), written down here:
//   NSColor in sRGB      as device RGB plus "KVColorSpaceSRGB": YES
//   NSValue 3D transform "NS.special" 13, "KVTransform3D": 16 little-endian doubles, m11…m44
//   NSValue affine       "NS.special" 12, "KVAffineTransform": 6 little-endian doubles,
//                        a, b, c, d, tx, ty
//   NSBezierPath and the other drawing objects: see GraphicsCoding.cpp.
#include "platform/ns/Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

namespace cg {
class Image;
}

namespace ns {

class KeyedArchiver;
class KeyedUnarchiver;

namespace coding {

// A value class as the archive names it: its "$classname" and "$classes".
struct ValueClass {
    QString name;
    QStringList chain;
};

// Writes the fields of `value` (neither nil, a string, number or data, nor a model object)
// into the archiver's current dictionary and answers its class; null for kinds that cannot
// be archived.
const ValueClass* encodeValueFields(KeyedArchiver& coder, const Value& value);
// The class encodeValueFields answers for an array.
const ValueClass& arrayClass();

// Reads a value class's fields from the unarchiver's current dictionary. False with an
// error set on the coder when the fields are malformed.
using ValueDecoder = bool (*)(KeyedUnarchiver& coder, Value* out);
// Null when `className` is no value class we decode.
ValueDecoder valueDecoder(const QString& className);

// Drawing objects (paths, images, gradients, shadows, fonts, attributed strings).
const ValueClass* encodeGraphicsFields(KeyedArchiver& coder, const Value& value);
ValueDecoder graphicsDecoder(const QString& className);

// A picture an archive holds as PNG or TIFF bytes: its pixels charged to the archive's image
// allowance, decoded once per archive for all who share the bytes, and decoded aside while a
// progress scope runs (the windows go on while a large picture of a document is read). Null
// with `why` set when the bytes are no picture we keep or cannot be read; null with the coder
// failed when the allowance is spent.
std::shared_ptr<cg::Image> decodeArchivedPicture(KeyedUnarchiver& coder, const QByteArray& data, QString* why);
// How archived pictures are decoded (a test puts in one that waits); null restores the
// platform's decoder.
using ArchivedPictureDecoder =
    std::function<std::optional<cg::Image>(const QByteArray& data, QString* why, std::stop_token stop)>;
void setArchivedPictureDecoder(ArchivedPictureDecoder decoder);

// "{x, y}"-style text: numbers in their shortest exact form.
// The same texts written into `out` (room for kMaxGeometryText characters); their length.
constexpr int kMaxGeometryText = 128;
int writePointText(cg::Point p, char* out);
int writeRectText(cg::Rect r, char* out);
QString textFromPoint(cg::Point p);
QString textFromSize(cg::Size s);
QString textFromRect(cg::Rect r);
// Strict readers: false for text that is not in the form.
bool pointFromText(const QString& text, cg::Point* out);
bool sizeFromText(const QString& text, cg::Size* out);
bool rectFromText(const QString& text, cg::Rect* out);
// The same for Latin-1 text as it lies (a property list's ASCII string), without a copy.
bool pointFromText(std::string_view text, cg::Point* out);
bool sizeFromText(std::string_view text, cg::Size* out);
bool rectFromText(std::string_view text, cg::Rect* out);

} // namespace coding
} // namespace ns
