// Keyed forms of the drawing objects. The platform's own forms are private, so these are
// ours; numbers are little-endian doubles where they travel in bulk.
//
// NSBezierPath
//   "KVPathElements"  data: per element one kind byte (0 move, 1 line, 2 curve, 3 close)
//                     followed by its points as (x, y) doubles: 1 for move and line,
//                     3 for a curve (cp1, cp2, end), none for a close
//   "NSLineWidth", "NSMiterLimit", "NSFlatness", "NSLineDashPhase"  reals
//   "NSLineCapStyle", "NSLineJoinStyle", "NSWindingRule"            integers
//   "NSLineDash"      data: the dash pattern as doubles (absent without a dash)
//
// NSGradient
//   "NSColors"        [UID…] of colours, "NSLocations" data: their locations as doubles,
//   "KVColorSpace"    integer: the gradient's colour space (cg::ColorSpace order)
// NSShadow (the platform's public keys)
//   "NSShadowHoriz", "NSShadowVert", "NSShadowBlurRadius" reals, "NSShadowColor" colour
// NSFont
//   "NSName" string, "NSSize" real; "KVSystemFontWeight" integer (cg::FontWeight order) for
//   the system font of a weight
// NSImage
//   "KVImageData"     data: PNG (or the TIFF / PNG bytes the image was read from)
//   "KVImageSize"     size text, in points
// NSAttributedString
//   "NSString"        string object
//   "KVRunLengths"    [UID…] of integers: the runs' lengths, in order, from the start
//   "NSAttributes"    [UID…] of dictionaries: each run's attributes by name. Fonts, colours
//                     and shadows are objects; numbers are numbers; the writing direction
//                     is an array of integers; the paragraph style is a dictionary of its
//                     fields by name ("alignment", "lineSpacing"…)
#include "platform/ns/ValueCoding.h"

#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/Image.h"
#include "platform/cg/Shadow.h"
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <unordered_map>

namespace ns::coding {

namespace {

// Each constant pairs a class name with its ancestry, the class itself first and NSObject last.
// encodeGraphicsFields returns pointers to these, so they must stay at namespace scope, where they
// live as long as the program.
const ValueClass kBezierPath{QStringLiteral("NSBezierPath"), {QStringLiteral("NSBezierPath"), QStringLiteral("NSObject")}};
const ValueClass kGradient{QStringLiteral("NSGradient"), {QStringLiteral("NSGradient"), QStringLiteral("NSObject")}};
const ValueClass kShadow{QStringLiteral("NSShadow"), {QStringLiteral("NSShadow"), QStringLiteral("NSObject")}};
const ValueClass kFont{QStringLiteral("NSFont"), {QStringLiteral("NSFont"), QStringLiteral("NSObject")}};
const ValueClass kImage{QStringLiteral("NSImage"), {QStringLiteral("NSImage"), QStringLiteral("NSObject")}};
const ValueClass kAttributedString{QStringLiteral("NSAttributedString"),
                                   {QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")}};

// Upper bounds the decoders hold stored lists to, 65536 stops and 1048576 runs, tested before the
// loops that build a value from them.
constexpr int kMaxGradientStops = 1 << 16;
constexpr int kMaxAttributeRuns = 1 << 20;

// Records the failure on the coder and returns false, so that a decoder can report and leave in
// one return statement.
bool malformed(KeyedUnarchiver& coder, const QString& what) {
    coder.failWithError(KeyedUnarchiver::CorruptArchive, what);
    return false;
}

// The byte order is fixed here and in readDouble, so the bytes mean the same on any host. Both
// must change together.
void appendDouble(QByteArray* out, double v) {
    char bytes[8];
    qToLittleEndian(v, bytes);
    out->append(bytes, 8);
}

// Takes eight bytes at any alignment: in a path the doubles follow a single kind byte and so
// rarely sit on an eight-byte boundary. The caller must have made sure that eight bytes remain.
double readDouble(const char* p) {
    return qFromLittleEndian<double>(p);
}

// The kind byte is the enumerator's own number, so the order of cg::BezierPathElement is part of
// the stored form: decodePath switches on 0 to 3, and reordering the enumerators would make
// existing archives read as other shapes.
void encodePath(KeyedArchiver& coder, const cg::BezierPath& path) {
    QByteArray elements;
    // 17 bytes is one kind byte and one point of two doubles, the exact size of a move or a line.
    // A curve takes 49 and a close 1, so this is only a starting size and the array grows where
    // curves need it.
    elements.reserve(path.elementCount() * 17);
    for (int i = 0; i < path.elementCount(); ++i) {
        cg::Point pts[3];
        const cg::BezierPathElement kind = path.elementAtIndex(i, pts);
        elements.append(char(kind));
        const int n = kind == cg::BezierPathElement::CurveTo ? 3 : kind == cg::BezierPathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < n; ++k) {
            appendDouble(&elements, pts[k].x);
            appendDouble(&elements, pts[k].y);
        }
    }
    coder.encodeBytes(elements, QStringLiteral("KVPathElements"));
    coder.encodeDouble(path.lineWidth(), QStringLiteral("NSLineWidth"));
    coder.encodeDouble(path.miterLimit(), QStringLiteral("NSMiterLimit"));
    coder.encodeDouble(path.flatness(), QStringLiteral("NSFlatness"));
    coder.encodeInteger(int(path.lineCapStyle()), QStringLiteral("NSLineCapStyle"));
    coder.encodeInteger(int(path.lineJoinStyle()), QStringLiteral("NSLineJoinStyle"));
    coder.encodeInteger(int(path.windingRule()), QStringLiteral("NSWindingRule"));
    // The phase is written only along with a pattern, because decodePath reads it only when the
    // pattern's bytes are not empty.
    if (!path.lineDash().empty()) {
        QByteArray dash;
        for (double d : path.lineDash())
            appendDouble(&dash, d);
        coder.encodeBytes(dash, QStringLiteral("NSLineDash"));
        coder.encodeDouble(path.lineDashPhase(), QStringLiteral("NSLineDashPhase"));
    }
}

// Pays for the path first, then walks the element bytes, then applies the style. Malformed
// elements or a malformed dash end the decoding, while a style number out of range is replaced.
// One line element of 17 bytes costs 34 on top of the fixed 64.
bool decodePath(KeyedUnarchiver& coder, Value* out) {
    auto path = std::make_shared<cg::BezierPath>();
    const QByteArray elements = coder.decodeBytes(QStringLiteral("KVPathElements"));
    // Each element byte becomes a kind, each point two doubles.
    if (!coder.chargeBudget(DecodeBudget::kValue + 2 * std::uint64_t(elements.size())))
        return false;
    // The cursor points into elements, which must therefore outlive the loop. Both the loop and
    // point() move it forward.
    const char* p = elements.constData();
    const char* end = p + elements.size();
    // Reads one point and advances by its 16 bytes. With fewer than 16 left it returns false
    // before touching them, so truncated data is never read past its end.
    auto point = [&](cg::Point* pt) {
        if (end - p < 16)
            return false;
        pt->x = readDouble(p);
        pt->y = readDouble(p + 8);
        p += 16;
        return true;
    };
    while (p < end) {
        // Read as unsigned so that a byte of 128 or more stays a large positive kind and falls to
        // the default case, which refuses it.
        const auto kind = static_cast<unsigned char>(*p++);
        cg::Point a, b, c;
        bool ok = true;
        switch (kind) {
        case 0: ok = point(&a); if (ok) path->moveToPoint(a); break;
        case 1: ok = point(&a); if (ok) path->lineToPoint(a); break;
        // The points are stored as first control point, second control point, end, but
        // curveToPoint takes the end first, hence c, a, b. The && chain keeps the reads in stored
        // order and stops at the first one that is cut short.
        case 2: ok = point(&a) && point(&b) && point(&c); if (ok) path->curveToPoint(c, a, b); break;
        case 3: path->closePath(); break;
        default: ok = false;
        }
        if (!ok) {
            return malformed(coder, QStringLiteral("A bezier path's elements are malformed."));
        }
    }
    // Gives an enumerator's number, or 0 when the stored one is outside 0 to max, so the casts
    // below get only numbers in range. A stored cap style of 7 with a max of 2 becomes 0 and the
    // path still opens.
    auto style = [&](const char* key, std::int64_t max) {
        const std::int64_t v = coder.decodeInteger(QString::fromLatin1(key));
        return (v < 0 || v > max) ? 0 : v;
    };
    // These three are set only when their key is present, so an archive without them keeps the
    // values a new BezierPath starts with.
    if (coder.containsValueForKey(QStringLiteral("NSLineWidth")))
        path->setLineWidth(coder.decodeDouble(QStringLiteral("NSLineWidth")));
    if (coder.containsValueForKey(QStringLiteral("NSMiterLimit")))
        path->setMiterLimit(coder.decodeDouble(QStringLiteral("NSMiterLimit")));
    if (coder.containsValueForKey(QStringLiteral("NSFlatness")))
        path->setFlatness(coder.decodeDouble(QStringLiteral("NSFlatness")));
    path->setLineCapStyle(cg::LineCapStyle(style("NSLineCapStyle", 2)));
    path->setLineJoinStyle(cg::LineJoinStyle(style("NSLineJoinStyle", 2)));
    path->setWindingRule(cg::WindingRule(style("NSWindingRule", 1)));
    const QByteArray dash = coder.decodeBytes(QStringLiteral("NSLineDash"));
    if (!dash.isEmpty()) {
        // Both tests must come before the copy below: the pattern goes into an array of
        // kMaxDashCount doubles, and each takes eight bytes. 24 bytes give three lengths, while 20
        // bytes are refused as no whole number of doubles.
        if (dash.size() % 8 != 0 || dash.size() / 8 > cg::BezierPath::kMaxDashCount) {
            return malformed(coder, QStringLiteral("A bezier path's dash is malformed."));
        }
        double pattern[cg::BezierPath::kMaxDashCount];
        const int count = int(dash.size() / 8);
        for (int i = 0; i < count; ++i)
            pattern[i] = readDouble(dash.constData() + 8 * i);
        path->setLineDash(pattern, count, coder.decodeDouble(QStringLiteral("NSLineDashPhase")));
    }
    *out = Value(std::move(path));
    // The single reads above are not checked one by one; a failure in any that marks the coder is
    // caught here. The path is already in *out by then, so callers must go by the result and not
    // by *out.
    return !coder.hasFailed();
}


// ---- Gradient ----

void encodeGradient(KeyedArchiver& coder, const cg::Gradient& g) {
    // Colours and locations are parallel lists: stop i has entry i of the array and the eight
    // bytes from 8 * i, which is how decodeGradient pairs them again.
    Array colors;
    QByteArray locations;
    for (const cg::GradientStop& stop : g.stops()) {
        colors.emplace_back(stop.color);
        appendDouble(&locations, stop.location);
    }
    coder.encodeArrayOfObjects(colors, QStringLiteral("NSColors"));
    coder.encodeBytes(locations, QStringLiteral("NSLocations"));
    coder.encodeInteger(int(g.colorSpace()), QStringLiteral("KVColorSpace"));
}

bool decodeGradient(KeyedUnarchiver& coder, Value* out) {
    Array colors;
    if (!coder.decodeArrayOfObjects(QStringLiteral("NSColors"), &colors))
        return false;
    const QByteArray locationBytes = coder.decodeBytes(QStringLiteral("NSLocations"));
    const std::int64_t space = coder.decodeInteger(QStringLiteral("KVColorSpace"));
    if (coder.hasFailed())
        return false;
    // Requiring exactly eight location bytes per colour is what keeps readDouble in bounds in the
    // loop below: three colours need 24 bytes. The count is limited first, so the multiplication
    // stays small. DeviceWhite is the highest colour space accepted; an enumerator added after it
    // needs this bound moved.
    if (colors.size() > std::size_t(kMaxGradientStops) || locationBytes.size() != qsizetype(colors.size() * 8) ||
        space < 0 || space > int(cg::ColorSpace::DeviceWhite))
        return malformed(coder, QStringLiteral("A gradient's stops are malformed."));
    std::vector<cg::Color> stopColors;
    std::vector<double> locations;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // The kind is tested before toColor, since the array comes from the archive and may hold
        // any kind of value.
        if (colors[i].kind() != ValueKind::Color)
            return malformed(coder, QStringLiteral("A gradient stop is not a colour."));
        stopColors.push_back(colors[i].toColor());
        locations.push_back(readDouble(locationBytes.constData() + 8 * i));
    }
    *out = Value(std::make_shared<cg::Gradient>(stopColors, locations, cg::ColorSpace(space)));
    return true;
}

// ---- Shadow ----

void encodeShadow(KeyedArchiver& coder, const cg::Shadow& shadow) {
    coder.encodeDouble(shadow.shadowOffset().width, QStringLiteral("NSShadowHoriz"));
    coder.encodeDouble(shadow.shadowOffset().height, QStringLiteral("NSShadowVert"));
    coder.encodeDouble(shadow.shadowBlurRadius(), QStringLiteral("NSShadowBlurRadius"));
    coder.encodeObject(Value(shadow.shadowColor()), QStringLiteral("NSShadowColor"));
}

bool decodeShadow(KeyedUnarchiver& coder, Value* out) {
    auto shadow = std::make_shared<cg::Shadow>();
    shadow->setShadowOffset({coder.decodeDouble(QStringLiteral("NSShadowHoriz")), coder.decodeDouble(QStringLiteral("NSShadowVert"))});
    shadow->setShadowBlurRadius(coder.decodeDouble(QStringLiteral("NSShadowBlurRadius")));
    // A nil colour leaves the one a new Shadow starts with, and a value of another kind is an
    // error. The number reads above are covered by the hasFailed test at the end.
    const Value color = coder.decodeObject(QStringLiteral("NSShadowColor"));
    if (color.kind() == ValueKind::Color)
        shadow->setShadowColor(color.toColor());
    else if (!color.isNil())
        return malformed(coder, QStringLiteral("A shadow's colour is not a colour."));
    *out = Value(std::move(shadow));
    return !coder.hasFailed();
}

// ---- Font ----

void encodeFont(KeyedArchiver& coder, const cg::Font& font) {
    // The name is written for system fonts too, but decodeFont goes by the weight whenever that
    // key is present and does not use the name then.
    coder.encodeObject(Value(font.fontName()), QStringLiteral("NSName"));
    coder.encodeDouble(font.pointSize(), QStringLiteral("NSSize"));
    if (font.isSystemFont())
        coder.encodeInteger(int(font.weight()), QStringLiteral("KVSystemFontWeight"));
}

bool decodeFont(KeyedUnarchiver& coder, Value* out) {
    const QString name = coder.decodeString(QStringLiteral("NSName"));
    const double size = coder.decodeDouble(QStringLiteral("NSSize"));
    if (coder.hasFailed())
        return false;
    // The presence of the key, not its value, marks a system font, because weight 0 is itself in
    // range. The range is tested before the number is cast to the enumeration.
    if (coder.containsValueForKey(QStringLiteral("KVSystemFontWeight"))) {
        const std::int64_t weight = coder.decodeInteger(QStringLiteral("KVSystemFontWeight"));
        if (weight < 0 || weight > int(cg::FontWeight::Black))
            return malformed(coder, QStringLiteral("A system font's weight is out of range."));
        *out = Value(std::make_shared<cg::Font>(cg::Font::systemFontOfSize(size, cg::FontWeight(weight))));
        return !coder.hasFailed();
    }
    // An empty name is not looked up at all; it ends in the same error as a lookup that yields no
    // font.
    std::optional<cg::Font> font = !name.isEmpty() ? cg::Font::fontWithName(name, size) : std::nullopt;
    if (!font)
        return malformed(coder, QStringLiteral("A font has no name."));
    *out = Value(std::make_shared<cg::Font>(*font));
    return true;
}

// ---- Image ----

ArchivedPictureDecoder& pictureDecoderSlot() {
    // Holds the decoder given to setArchivedPictureDecoder. As a local static it exists from the
    // first call on, so it can be set or read without depending on the initialisation order of
    // other files.
    static ArchivedPictureDecoder decoder;
    return decoder;
}


// PNG and TIFF bytes are stored as they were read, which avoids compressing again. Other types are
// converted to PNG, because decodeArchivedPicture accepts only these two.
void encodeImage(KeyedArchiver& coder, const cg::Image& image) {
    const cg::ImageDataType type = image.encodedType();
    QByteArray data = (type == cg::ImageDataType::PNG || type == cg::ImageDataType::TIFF)
                          ? image.encodedData()
                          : image.storedImage().representationUsingType(cg::BitmapImageFileType::PNG);
    coder.encodeBytes(data, QStringLiteral("KVImageData"));
    // The size in points is stored apart from the data, since it can be set independently of the
    // pixels; decodeImage puts it back.
    coder.encodeSize(image.size(), QStringLiteral("KVImageSize"));
}

// The pixels `data` decodes to, from its header; 0 when it does not say.
std::uint64_t declaredPixelBytes(const QByteArray& data) {
    // QBuffer wants a pointer to a non-const array. The copy shares its bytes with data, so
    // nothing large is duplicated.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    // Counts four bytes a pixel: 1000 by 500 gives 2000000. Widening before the multiplication
    // matters, as 50000 by 50000 already exceeds a 32-bit int.
    return size.isValid() ? std::uint64_t(size.width()) * std::uint64_t(size.height()) * 4 : 0;
}

bool decodeImage(KeyedUnarchiver& coder, Value* out) {
    const QByteArray data = coder.decodeBytes(QStringLiteral("KVImageData"));
    const cg::Size size = coder.decodeSize(QStringLiteral("KVImageSize"));
    if (coder.hasFailed())
        return false;
    QString why;
    std::shared_ptr<cg::Image> decoded = decodeArchivedPicture(coder, data, &why);
    // No picture means one of two things: the coder has already failed and its own error must
    // stand, or the reason is in why and is reported here.
    if (!decoded)
        return coder.hasFailed() ? false : malformed(coder, why);
    // The decoded picture may be shared by other images with the same data, so the size is set on
    // a copy; setting it on the shared one would resize them all. A size that is not positive in
    // both directions leaves the decoded picture's own.
    auto image = std::make_shared<cg::Image>(*decoded);
    if (size.width > 0 && size.height > 0)
        image->setSize(size);
    *out = Value(std::move(image));
    return true;
}

// ---- Attributed string ----

Value paragraphStyleValue(const cg::ParagraphStyle& p) {
    // The names must match those paragraphStyleFrom looks up: a name changed on one side alone
    // would not fail but leave that field at its default.
    return Value(Dictionary{
        {QStringLiteral("alignment"), Value(int(p.alignment))},
        {QStringLiteral("lineBreakMode"), Value(int(p.lineBreakMode))},
        {QStringLiteral("baseWritingDirection"), Value(int(p.baseWritingDirection))},
        {QStringLiteral("lineSpacing"), Value(p.lineSpacing)},
        {QStringLiteral("paragraphSpacing"), Value(p.paragraphSpacing)},
        {QStringLiteral("paragraphSpacingBefore"), Value(p.paragraphSpacingBefore)},
        {QStringLiteral("firstLineHeadIndent"), Value(p.firstLineHeadIndent)},
        {QStringLiteral("headIndent"), Value(p.headIndent)},
        {QStringLiteral("tailIndent"), Value(p.tailIndent)},
        {QStringLiteral("minimumLineHeight"), Value(p.minimumLineHeight)},
        {QStringLiteral("maximumLineHeight"), Value(p.maximumLineHeight)},
        {QStringLiteral("lineHeightMultiple"), Value(p.lineHeightMultiple)},
    });
}

// Fills *p field by field; a field that is missing or not a number keeps what *p already holds.
// attributeFrom passes a fresh style, so the fallbacks are the style's defaults. Only a value that
// is no dictionary is refused.
bool paragraphStyleFrom(const Value& v, cg::ParagraphStyle* p) {
    if (v.kind() != ValueKind::Dictionary)
        return false;
    const Dictionary& d = v.toDictionary();
    auto number = [&d](const char* key, double fallback) {
        auto it = d.find(QString::fromLatin1(key));
        return it != d.end() && it->second.isNumber() ? it->second.toDouble() : fallback;
    };
    // Despite the name, a number out of range gives the fallback, not the nearest bound: an
    // alignment of 9 keeps the default instead of becoming 4. The comparison is made on the
    // double, before the conversion to int, so huge numbers are never converted, and NaN fails
    // both comparisons and falls back too.
    auto clampedEnum = [&](const char* key, int lo, int hi, int fallback) {
        const double v = number(key, fallback);
        return (v >= lo && v <= hi) ? int(v) : fallback;
    };
    p->alignment = cg::TextAlignment(clampedEnum("alignment", 0, 4, int(p->alignment)));
    p->lineBreakMode = cg::LineBreakMode(clampedEnum("lineBreakMode", 0, 5, int(p->lineBreakMode)));
    p->baseWritingDirection = cg::WritingDirection(clampedEnum("baseWritingDirection", -1, 1, int(p->baseWritingDirection)));
    p->lineSpacing = number("lineSpacing", p->lineSpacing);
    p->paragraphSpacing = number("paragraphSpacing", p->paragraphSpacing);
    p->paragraphSpacingBefore = number("paragraphSpacingBefore", p->paragraphSpacingBefore);
    p->firstLineHeadIndent = number("firstLineHeadIndent", p->firstLineHeadIndent);
    p->headIndent = number("headIndent", p->headIndent);
    p->tailIndent = number("tailIndent", p->tailIndent);
    p->minimumLineHeight = number("minimumLineHeight", p->minimumLineHeight);
    p->maximumLineHeight = number("maximumLineHeight", p->maximumLineHeight);
    p->lineHeightMultiple = number("lineHeightMultiple", p->lineHeightMultiple);
    return true;
}

Value attributeValue(const cg::TextAttributeValue& value) {
    // The final else takes the one remaining alternative, a list of integers. A new alternative in
    // the variant needs a branch of its own here and a matching case in attributeFrom.
    return std::visit(
        [](const auto& v) -> Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>)
                return Value(v);
            else if constexpr (std::is_same_v<T, cg::Font>)
                return Value(std::make_shared<cg::Font>(v));
            else if constexpr (std::is_same_v<T, cg::Color>)
                return Value(v);
            else if constexpr (std::is_same_v<T, cg::ParagraphStyle>)
                return paragraphStyleValue(v);
            else if constexpr (std::is_same_v<T, cg::Shadow>)
                return Value(std::make_shared<cg::Shadow>(v));
            else {
                Array numbers;
                for (std::int64_t n : v)
                    numbers.emplace_back(static_cast<long long>(n));
                return Value(std::move(numbers));
            }
        },
        value);
}

// The paragraph style is recognised by its name, because it is stored as a plain dictionary. The
// other attributes are told apart by the kind of the stored value, and all four number kinds
// become a double.
bool attributeFrom(const QString& name, const Value& v, cg::TextAttributeValue* out) {
    if (name == cg::attr::kParagraphStyle) {
        cg::ParagraphStyle style;
        if (!paragraphStyleFrom(v, &style))
            return false;
        *out = style;
        return true;
    }
    switch (v.kind()) {
    case ValueKind::Bool:
    case ValueKind::Integer:
    case ValueKind::Float:
    case ValueKind::Double: *out = v.toDouble(); return true;
    case ValueKind::Color: *out = v.toColor(); return true;
    case ValueKind::Font: *out = *v.toFont(); return true;
    case ValueKind::Shadow: *out = *v.toShadow(); return true;
    case ValueKind::Array: {
        std::vector<std::int64_t> numbers;
        for (const Value& e : v.toArray()) {
            // One entry that is not a number refuses the whole list, and *out is left untouched.
            if (!e.isNumber())
                return false;
            numbers.push_back(e.toInteger());
        }
        *out = std::move(numbers);
        return true;
    }
    default: return false;
    }
}

void encodeAttributedString(KeyedArchiver& coder, const cg::AttributedString& text) {
    coder.encodeObject(Value(text.string()), QStringLiteral("NSString"));
    Array lengths, attributes;
    // Runs that share one dictionary share it in the archive too.
    std::unordered_map<const void*, Value> written;
    for (const cg::AttributeRun& run : text.runs()) {
        // Only lengths are stored. The runs follow one another from the start of the text, so
        // decodeAttributedString recovers each location by adding up the lengths before it.
        lengths.emplace_back(static_cast<long long>(run.range.length));
        // Looking up an identity for the first time inserts a nil value, which is the sign that
        // the dictionary has yet to be built. Runs with attributes A, B, A build two dictionaries
        // and append three entries, the first and third being the same value.
        Value& dictionary = written[run.attributes.identity()];
        if (dictionary.isNil()) {
            Dictionary d;
            for (const auto& [name, value] : run.attributes)
                d.emplace(name, attributeValue(value));
            dictionary = Value(std::move(d));
        }
        attributes.push_back(dictionary);
    }
    coder.encodeArrayOfObjects(lengths, QStringLiteral("KVRunLengths"));
    coder.encodeArrayOfObjects(attributes, QStringLiteral("NSAttributes"));
}

// Works in three passes: find the distinct dictionaries, convert each once, then lay the runs over
// the text. Each pass relies on the checks of the one before, so their order matters.
bool decodeAttributedString(KeyedUnarchiver& coder, Value* out) {
    const QString string = coder.decodeString(QStringLiteral("NSString"));
    Array lengths, attributes;
    if (!coder.decodeArrayOfObjects(QStringLiteral("KVRunLengths"), &lengths) ||
        !coder.decodeArrayOfObjects(QStringLiteral("NSAttributes"), &attributes))
        return false;
    // The lists must be equally long because the last loop uses one index for both.
    if (lengths.size() != attributes.size() || lengths.size() > std::size_t(kMaxAttributeRuns))
        return malformed(coder, QStringLiteral("An attributed string is malformed."));
    // One text dictionary per distinct dictionary of the archive: runs that refer to one
    // stored dictionary, or to equal ones, share it (and are joined when neighbours).
    std::unordered_map<const void*, std::size_t> distinctIndex;
    Array distinct;
    std::vector<std::size_t> runDictionary(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].kind() != ValueKind::Dictionary)
            return malformed(coder, QStringLiteral("An attributed string's runs are malformed."));
        // emplace keeps the existing index when the identity is known. Attributes A, B, A give
        // distinct = A, B and runDictionary = 0, 1, 0. The identities stay valid as keys because
        // attributes holds the values throughout.
        auto [it, added] = distinctIndex.emplace(attributes[i].identity(), distinct.size());
        if (added)
            distinct.push_back(attributes[i]);
        runDictionary[i] = it->second;
    }
    // Catches dictionaries stored separately but equal in content. The loop below copies from
    // converted[firstEqual[d]], which works only because the first equal entry comes earlier and
    // is already converted.
    const std::vector<std::size_t> firstEqual = Value::firstEqualIndexes(distinct);
    std::vector<cg::RunAttributes> converted(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d) {
        if (firstEqual[d] != d) {
            converted[d] = converted[firstEqual[d]];
            continue;
        }
        const Dictionary& entries = distinct[d].toDictionary();
        // Charged per distinct dictionary and before its entries are converted: three entries cost
        // 384, however many runs refer to them.
        if (!coder.chargeBudget(entries.size() * DecodeBudget::kEntry))
            return false;
        cg::TextAttributes run;
        for (const auto& [name, value] : entries) {
            cg::TextAttributeValue attribute;
            if (!attributeFrom(name, value, &attribute))
                return malformed(coder, QStringLiteral("The text attribute %1 is malformed.").arg(name));
            run.emplace(name, std::move(attribute));
        }
        converted[d] = cg::RunAttributes(std::move(run));
    }
    std::vector<std::pair<std::uint64_t, cg::RunAttributes>> runs;
    runs.reserve(lengths.size());
    std::uint64_t location = 0;
    const std::uint64_t textLength = std::uint64_t(string.size());
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::int64_t length = lengths[i].toInteger();
        // Compares with what is left of the text instead of adding, so a huge length cannot
        // overflow the sum. The subtraction cannot go below zero, since each accepted length was
        // at most the remainder. For 10 UTF-16 units, lengths 4 and 6 pass, while 4 and 7 fail
        // because only 6 remain.
        if (!lengths[i].isNumber() || length < 0 || std::uint64_t(length) > textLength - location)
            return malformed(coder, QStringLiteral("An attributed string's runs are malformed."));
        runs.emplace_back(std::uint64_t(length), converted[runDictionary[i]]);
        location += std::uint64_t(length);
    }
    *out = Value(std::make_shared<cg::AttributedString>(cg::AttributedString::withRuns(string, runs)));
    return !coder.hasFailed();
}

} // namespace

// Writes the fields of a drawing object and returns the class to record for it. For any other kind
// it writes nothing and returns nullptr, which tells the caller that the value does not belong
// here.
const ValueClass* encodeGraphicsFields(KeyedArchiver& coder, const Value& value) {
    switch (value.kind()) {
    case ValueKind::Path: encodePath(coder, *value.toPath()); return &kBezierPath;
    case ValueKind::Gradient: encodeGradient(coder, *value.toGradient()); return &kGradient;
    case ValueKind::Shadow: encodeShadow(coder, *value.toShadow()); return &kShadow;
    case ValueKind::Font: encodeFont(coder, *value.toFont()); return &kFont;
    case ValueKind::Image: encodeImage(coder, *value.toImage()); return &kImage;
    case ValueKind::AttributedString: encodeAttributedString(coder, *value.toAttributedString()); return &kAttributedString;
    default: return nullptr;
    }
}

// Returns the picture for PNG or TIFF bytes, or nullptr with the reason in *why or as a failure of
// the coder. The order is deliberate: look for an earlier result, charge the pixels, and only then
// decode.
std::shared_ptr<cg::Image> decodeArchivedPicture(KeyedUnarchiver& coder, const QByteArray& data, QString* why) {
    const cg::ImageDataType type = cg::Image::imageTypeFromData(data);
    if (type != cg::ImageDataType::PNG && type != cg::ImageDataType::TIFF) {
        *why = QStringLiteral("An image's data is neither PNG nor TIFF.");
        return nullptr;
    }
    // Images that share their data are decoded once.
    if (std::shared_ptr<cg::Image> decoded = coder.decodedFrom(data).toImage())
        return decoded;
    // The charge uses the size declared in the header, so a small file that unfolds into a vast
    // picture can be refused before its pixels are allocated. *why is not filled here, which is
    // why decodeImage asks coder.hasFailed() first.
    if (!coder.chargeImagePixels(declaredPixelBytes(data)))
        return nullptr;
    // What the worker reads and writes is its own: a stopped read leaves it to end alone.
    struct Reading {
        std::optional<cg::Image> image;
        QString why;
    };
    // The worker's lambda holds this by shared pointer, and the data and decoder by value. It must
    // not capture coder or why, which may be gone if the worker outlasts this call.
    auto reading = std::make_shared<Reading>();
    KeyedUnarchiver::ProgressScope::aside(
        [reading, data, decoder = pictureDecoderSlot()](std::stop_token stop) {
            // A decoder that was set takes the place of the built-in reading; both get the stop
            // token, so that either can end early.
            reading->image = decoder ? decoder(data, &reading->why, stop)
                                     : cg::Image::imageWithData(data, &reading->why, cg::Image::kPageDrawingScale, stop);
        });
    if (!reading->image) {
        *why = QStringLiteral("An image could not be read: %1").arg(reading->why);
        return nullptr;
    }
    auto decoded = std::make_shared<cg::Image>(std::move(*reading->image));
    // Only successes are remembered. The next image with the same data then returns at the lookup
    // above, with no second decoding and no second pixel charge.
    coder.rememberDecodedFrom(data, Value(decoded));
    return decoded;
}

// An empty decoder brings back the built-in reading. Each decoding takes its own copy of the slot
// as it starts, so a change affects only pictures begun later.
void setArchivedPictureDecoder(ArchivedPictureDecoder decoder) { pictureDecoderSlot() = std::move(decoder); }

// Finds a decoder by the archived class name; nullptr means the name is not a drawing class. Both
// attributed string names lead to one decoder, although encodeGraphicsFields writes only
// NSAttributedString. A new class needs an entry here as well as a case there.
ValueDecoder graphicsDecoder(const QString& className) {
    static const std::unordered_map<QString, ValueDecoder> decoders = {
        {QStringLiteral("NSBezierPath"), &decodePath},
        {QStringLiteral("NSGradient"), &decodeGradient},
        {QStringLiteral("NSShadow"), &decodeShadow},
        {QStringLiteral("NSFont"), &decodeFont},
        {QStringLiteral("NSImage"), &decodeImage},
        {QStringLiteral("NSAttributedString"), &decodeAttributedString},
        {QStringLiteral("NSMutableAttributedString"), &decodeAttributedString},
    };
    auto it = decoders.find(className);
    return it == decoders.end() ? nullptr : it->second;
}

} // namespace ns::coding
