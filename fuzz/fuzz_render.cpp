// Fuzzes the renderer: the bytes are a small program that builds a live-layer tree of every
// layer kind with hostile values anywhere (NaN, infinities, huge and negative sizes, degenerate
// paths, odd fill rules and dash patterns, perspective, masks, filters, blend modes, attributed
// text, tiny images, nested emitter cells) and animations, then draws it at one or two times
// into a small image. No document may crash the renderer, trip a sanitizer, hang it or
// exhaust memory; a frame of this size must also stay fast (run with -report_slow_units=1).
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/Filter.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/TransformLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Image.h"
#include "platform/cg/Shadow.h"
#include "platform/cg/TextAttributes.h"

#include <QGuiApplication>
#include <QImage>
#include <QThreadPool>

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <memory>
#include <vector>

namespace {

// Bounds of one input, so that each run stays small.
constexpr std::size_t kMaxInputBytes = 8192;
// The root counts towards this limit because it is pushed into the scene before any edit, so an
// input can add at most 63 layers. Once the limit is reached, the add operations in edit() do
// nothing more than use up their operation byte.
constexpr int kMaxLayers = 64;
// The root has depth 0, and a layer already at this depth is refused as a parent, so the deepest
// layer sits at depth 8. Masks count as a level just as sublayers do. The limit also bounds the
// recursion of printTree().
constexpr int kMaxTreeDepth = 8;
// path() tests this before each step, not after it, so the last ordinary step may overshoot by the
// few elements it adds. The repeating step tests the sum before each append, because it is the one
// that grows quickly.
constexpr int kMaxPathElements = 4096;
// The cells of an emitter layer start at depth 0 and a cell at depth 4 gets no children, so a
// chain of nested cells is at most five long.
constexpr int kMaxCellDepth = 4;

// Reads the input front to back; past its end every read answers zeros.
class Bytes {
public:
    // The reader borrows the buffer and copies nothing, so the data must outlive it. One reader is
    // passed by reference through all the builder functions, which makes the order of their reads
    // the format of the input: adding or moving a read changes what existing inputs mean.
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // This ends the edit loop in LLVMFuzzerTestOneInput. The builders themselves don't ask; they
    // run on with zeros, so an input that stops in the middle of an operation still completes it.
    bool atEnd() const { return pos_ >= size_; }
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() { return std::uint16_t(u8() | (u8() << 8)); }
    std::uint32_t u32() { return std::uint32_t(u16()) | (std::uint32_t(u16()) << 16); }
    bool flag() { return u8() & 1; }
    // Takes one byte and reduces it modulo n, so the result is in 0 to n - 1: byte 250 with n = 24
    // gives 10. For n of 0 or 1 it answers 0 without reading a byte, which also avoids a division
    // by zero. Since one byte is all it draws, values above 255 can't be reached.
    int pick(int n) { return n <= 1 ? 0 : u8() % n; }
    // The table's length is deduced from the array, so entries can be added without touching a
    // count. Entries beyond the 256th would never be drawn, and past the end of the input the
    // first entry is the one chosen, which makes it the default of each table.
    template <class T, std::size_t N>
    const T& pickFrom(const T (&table)[N]) { return table[pick(int(N))]; }

    // Mostly ordinary magnitudes for a 64×48 scene, often a hostile one.
    double number() {
        // The first byte selects the class of value, and the thresholds set how often each occurs
        // out of 256: 100 for small half steps, 50 for fine fractions, 20 for 0 to 1, 80 for the
        // hostile table and 6 for raw bits. Past the end of the input both reads give 0, so the
        // result is 0.0.
        const std::uint8_t k = u8();
        if (k < 100) {
            return double(std::int8_t(u8())) * 0.5; // -64 … 63.5
        }
        if (k < 150) {
            return double(std::int16_t(u16())) / 256.0; // fine fractions, -128 … 128
        }
        if (k < 170) {
            return double(u8()) / 255.0;
        }
        // Several entries sit just outside what a narrower type can hold: 2147483648 and
        // -2147483649 are one step beyond the range of a 32-bit int, and 4294967296 is one beyond
        // an unsigned one. They reach places where a coordinate or a size is converted without a
        // range check first.
        static const double kHostile[] = {
            std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            1e300, -1e300, 1e-300, -1e-300,
            std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
            double(std::numeric_limits<float>::max()) * 2, // infinite as a float
            1e9, -1e9, 1e15, 4294967296.0, 2147483648.0, -2147483649.0,
            0.0, -0.0, 1e-9, 1e-6, 65536.0, 100000.0, 1e6,
        };
        if (k < 250) {
            return pickFrom(kHostile);
        }
        // Any 64-bit pattern becomes a double here, so this branch can give NaNs with unusual
        // payloads and denormals that the table lacks. The copy through memcpy is the defined way
        // to reinterpret the bits; a pointer cast would break the aliasing rules.
        double raw;
        const std::uint64_t bits = std::uint64_t(u32()) | (std::uint64_t(u32()) << 32);
        std::memcpy(&raw, &bits, sizeof raw);
        return raw;
    }
    // A fraction in [0, 1] mostly.
    double unit() { return u8() < 220 ? double(u8()) / 255.0 : number(); }
    // A count that is mostly small, sometimes huge or negative.
    int count() {
        // Because 200 is a multiple of 8, the ordinary branch gives 0 to 7 equally often; byte 13,
        // for example, gives 5. The other 56 byte values read a second byte to choose from the
        // table.
        const std::uint8_t k = u8();
        if (k < 200) {
            return k % 8;
        }
        static const int kCounts[] = {-1, -1000, 100, 1000, 1001, 20000, 100000, 1 << 30,
                                      std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
        return pickFrom(kCounts);
    }

private:
    // Not owned. It is valid only during the call that handed over the input.
    const std::uint8_t* data_;
    std::size_t size_;
    // Never passes size_, because u8() is the only method that advances it and does so only while
    // bytes remain.
    std::size_t pos_ = 0;
};

// Serves both the animations and setValueForKeyPath, with no regard to whether the path suits the
// layer it lands on. The component names a, b, blur, zoom and motion also occur in kNames, so that
// paths into cells and filters can find a target. The last entries are empty, malformed or unknown
// paths on purpose of coverage: the lookup must cope with them too.
const QString kKeyPaths[] = {
    "position", "position.x", "position.y", "bounds", "bounds.size", "bounds.size.width", "bounds.origin.x",
    "anchorPoint", "anchorPointZ", "zPosition", "transform", "transform.rotation", "transform.rotation.x",
    "transform.rotation.y", "transform.rotation.z", "transform.scale", "transform.scale.x",
    "transform.translation", "transform.translation.z", "sublayerTransform", "sublayerTransform.rotation.y",
    "opacity", "hidden", "masksToBounds", "backgroundColor", "borderColor", "borderWidth", "cornerRadius",
    "shadowColor", "shadowOpacity", "shadowRadius", "shadowOffset", "shadowPath", "contents", "contentsRect",
    "contentsCenter", "contentsScale", "path", "fillColor", "strokeColor", "lineWidth", "miterLimit",
    "lineDashPattern", "lineDashPhase", "strokeStart", "strokeEnd", "fillRule", "colors", "locations",
    "startPoint", "endPoint", "fontSize", "foregroundColor", "string", "instanceCount", "instanceDelay",
    "instanceTransform", "instanceColor", "instanceAlphaOffset", "instanceRedOffset", "birthRate", "lifetime",
    "velocity", "scale", "spin", "emitterPosition", "emitterSize", "emitterZPosition", "emitterDepth",
    "emitterCells.a.birthRate", "emitterCells.a.velocity", "emitterCells.a.scale", "emitterCells.b.color",
    "emitterCells.a.emitterCells.b.lifetime", "emitterCells.b.emissionRange", "emitterCells.a.spin",
    "filters.blur.inputRadius", "filters.zoom.inputAmount", "filters.motion.inputAngle",
    "backgroundFilters.blur.inputRadius", "backgroundFilters.motion.inputRadius", "speed", "timeOffset",
    "beginTime", "", ".", "transform.", "position.z", "bounds.size.depth", "nosuch", "emitterCells..x",
};

// Shared by emitter cells, filters and animation keys. The same name can be given to several
// siblings, and the empty one leaves a cell or filter that has no usable name for a key path.
const QString kNames[] = {"a", "b", "blur", "zoom", "motion", "", "c"};

// ---- Values ----

cg::Color color(Bytes& in) {
    // 200 of 256 selector values keep all four components within 0 to 1; the rest take number(),
    // so NaN and values far out of range get through. The braces matter: a braced list is
    // evaluated left to right, so the components take their bytes in a fixed order.
    if (in.u8() < 200) {
        return {in.u8() / 255.0, in.u8() / 255.0, in.u8() / 255.0, in.u8() / 255.0};
    }
    return {in.number(), in.number(), in.number(), in.number()};
}

cg::Point point(Bytes& in) { return {in.number(), in.number()}; }
cg::Size size(Bytes& in) { return {in.number(), in.number()}; }
cg::Rect rect(Bytes& in) { return {point(in), size(in)}; }
// The name promises less than it seems to: unit() itself falls back to number() for 36 of 256
// selectors, and even with ordinary fractions the origin and size can add up to more than 1, such
// as 0.8 and 0.8.
cg::Rect unitRect(Bytes& in) { return {{in.unit(), in.unit()}, {in.unit(), in.unit()}}; }

// Applies zero to four steps in sequence to one matrix, so translations, scales, rotations and
// direct writes to entries combine. Nothing keeps the result invertible or finite: a scale by 0 or
// a rotation about a zero axis can come out of it.
cg::Transform3D transform(Bytes& in) {
    cg::Transform3D t;
    const int steps = in.pick(5);
    for (int i = 0; i < steps; ++i) {
        switch (in.pick(7)) {
        case 0: t = t.translated(in.number(), in.number(), in.number()); break;
        case 1: t = t.scaled(in.number(), in.number(), in.number()); break;
        case 2: t = t.rotated(in.number(), in.number(), in.number(), in.number()); break;
        // Adding 1 to the byte keeps the divisor away from zero: byte 99 gives -1/100, byte 0
        // gives -1 and byte 255 gives -1/256. The other selectors take a raw number instead, so 0,
        // NaN and a positive entry can occur.
        case 3: t.m34 = in.u8() < 200 ? -1.0 / (1 + in.u8()) : in.number(); break; // perspective
        case 4: { // any entry at all
            double* m = &t.m11;
            m[in.pick(16)] = in.number();
            break;
        }
        // Assigns a new matrix, so whatever the earlier steps built is dropped; later steps start
        // from this one.
        case 5: t = cg::Transform3D::makePerspective(in.number()); break;
        default: t.m43 = in.number(); break; // depth: towards or behind the eye
        }
    }
    return t;
}

// A null reference is one of the intended results, and callers pass it on unchanged, also as an
// element of a keyframe animation's list. The casts to float turn large doubles into infinities,
// so control points need not be finite.
ca::TimingFunctionRef timingFunction(Bytes& in) {
    static const QString kNamed[] = {ca::kTimingFunctionLinear, ca::kTimingFunctionEaseIn, ca::kTimingFunctionEaseOut,
                                     ca::kTimingFunctionEaseInEaseOut, ca::kTimingFunctionDefault, "bogus"};
    switch (in.pick(3)) {
    case 0: return nullptr;
    case 1: return ca::MediaTimingFunction::functionWithName(in.pickFrom(kNamed));
    default:
        return ca::MediaTimingFunction::functionWithControlPoints(float(in.number()), float(in.number()),
                                                                 float(in.number()), float(in.number()));
    }
}

// Runs up to 23 random path commands. Nothing puts a moveToPoint first, so lines, curves, relative
// commands and closePath can also arrive at a path with no current point. The returned path is
// never null, but it may be empty.
std::shared_ptr<cg::BezierPath> path(Bytes& in) {
    auto p = std::make_shared<cg::BezierPath>();
    const int elements = in.pick(24);
    for (int i = 0; i < elements && p->elementCount() < kMaxPathElements; ++i) {
        switch (in.pick(16)) {
        case 0: p->moveToPoint(point(in)); break;
        case 1:
        case 2: p->lineToPoint(point(in)); break;
        case 3:
        case 4: p->curveToPoint(point(in), point(in), point(in)); break;
        case 5: p->closePath(); break;
        case 6: p->relativeMoveToPoint(point(in)); break;
        case 7: p->relativeLineToPoint(point(in)); break;
        case 8: p->relativeCurveToPoint(point(in), point(in), point(in)); break;
        case 9: p->appendBezierPathWithRect(rect(in)); break;
        case 10: p->appendBezierPathWithOvalInRect(rect(in)); break;
        case 11: p->appendBezierPathWithRoundedRect(rect(in), in.number(), in.number()); break;
        case 12:
            p->appendBezierPathWithArcWithCenter(point(in), in.number(), in.number(), in.number(), in.flag());
            break;
        case 13: p->appendBezierPathWithArcFromPoint(point(in), point(in), in.number()); break;
        case 14: { // repeat what is there: large element counts from few bytes
            // The copy is needed because p grows during the loop; appending p to itself would
            // repeat a longer path each time. With 60 elements and 64 repeats the path reaches 60
            // + 64 * 60 = 3900, and a further repeat step then appends nothing, as 3900 + 3900
            // exceeds the limit.
            const cg::BezierPath copy = *p;
            const int times = 1 + in.pick(64);
            for (int k = 0; k < times && p->elementCount() + copy.elementCount() <= kMaxPathElements; ++k) {
                p->appendBezierPath(copy);
            }
            break;
        }
        default: {
            // The array and the bound of the pick belong together: pick(9) gives 0 to 8, which
            // just fits eight points. Zero is a valid draw and passes an empty list of points.
            cg::Point pts[8];
            const int n = in.pick(9);
            for (int k = 0; k < n; ++k) {
                pts[k] = point(in);
            }
            p->appendBezierPathWithPoints(pts, n);
            break;
        }
        }
    }
    return p;
}

// Answers one of three kinds: a null pointer, an image with a size but no pixels, or a bitmap of
// at most 6 by 6. Callers hand the null on, so the setters for contents receive it as well.
std::shared_ptr<cg::Image> image(Bytes& in) {
    switch (in.pick(6)) {
    case 0: return nullptr;
    case 1: return std::make_shared<cg::Image>(size(in)); // no pixels
    default: break;
    }
    static const QImage::Format kFormats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32,
                                              QImage::Format_RGB32, QImage::Format_Grayscale8,
                                              QImage::Format_RGBA64, QImage::Format_Mono};
    // Either side can be 0, which makes a null QImage; the loops below then run zero times and the
    // null bitmap still goes into the cg::Image.
    const int w = in.pick(7);
    const int h = in.pick(7);
    QImage bits(w, h, in.pickFrom(kFormats));
    // Writes each pixel, since QImage leaves the memory of a new image uninitialised and a memory
    // checker would otherwise report the read in the renderer. Each pixel uses four input bytes,
    // so the largest image takes 144 of them.
    for (int y = 0; y < bits.height(); ++y) {
        for (int x = 0; x < bits.width(); ++x) {
            const std::uint32_t v = in.u32();
            bits.setPixel(x, y, bits.format() == QImage::Format_Mono ? v & 1 : v); // mono takes an index
        }
    }
    // The size in points is independent of the pixel size and may be negative, huge or NaN. The
    // other choice passes an empty size.
    const cg::Size points = in.flag() ? size(in) : cg::Size{};
    auto img = std::make_shared<cg::Image>(bits, points);
    // For 25 of 256 byte values a second representation is added with the same size in points. Its
    // scale differs between the axes: 3 by 5 pixels get a partner of 7 by 6. The added 1 also
    // keeps it from being null when w or h is 0.
    if (in.u8() > 230) {
        QImage larger(w * 2 + 1, h + 1, QImage::Format_ARGB32_Premultiplied);
        larger.fill(in.u32());
        img->addRepresentation(cg::ImageRep{larger, img->size()});
    }
    return img;
}

QString text(Bytes& in) {
    // Each unit is drawn on its own, so the two surrogate halves, 0xd83d and 0xde00, turn up alone
    // or in the wrong order as well as paired. Line breaks, direction changes and combining marks
    // mix with plain letters in the same way.
    static const char16_t kChars[] = {u'a', u'W', u'i', u' ', u'\n', u'\t', u'\r', 0x2028, 0x2029, 0x05d0, 0x0627,
                                      0x0301, 0x200d, 0x00ad, 0xfeff, 0xffff, 0xd83d, 0xde00, 0x0000, 0x4e00,
                                      u'-', u'.', 0x202e, 0x0e01, 0xfffc};
    QString s;
    // Mostly 0 to 23 units; 16 of 256 selectors give 200 to 399, long enough to wrap many times in
    // a scene 64 wide.
    const int n = in.u8() < 240 ? in.pick(24) : 200 + in.pick(200);
    for (int i = 0; i < n; ++i) {
        s.append(QChar(in.pickFrom(kChars)));
    }
    return s;
}

// The result is optional and both callers test it before use. The size comes straight from
// number(), so zero, negative and infinite sizes are asked for too.
std::optional<cg::Font> font(Bytes& in) {
    static const QString kFonts[] = {"Helvetica", "Helvetica-Bold", "DejaVuSans", "Courier", "", "NoSuchFont",
                                     "SystemFont-Bold", "Times-Italic", "HelveticaNeue-UltraLight"};
    return cg::Font::fontWithName(in.pickFrom(kFonts), in.number());
}

// Makes up to five assignments. The same attribute can be drawn more than once, in which case the
// later value replaces the earlier one.
cg::TextAttributes attributes(Bytes& in) {
    cg::TextAttributes a;
    const int n = in.pick(6);
    for (int i = 0; i < n; ++i) {
        switch (in.pick(14)) {
        case 0:
            if (auto f = font(in)) {
                a[cg::attr::kFont] = *f;
            }
            break;
        case 1: a[cg::attr::kForegroundColor] = color(in); break;
        case 2: a[cg::attr::kBackgroundColor] = color(in); break;
        case 3: {
            // The fields are set together and independently of each other, so contradictions are
            // normal: a minimum line height above the maximum, or indents wider than the layer.
            // The writing direction is drawn from -1, 0 and 1.
            cg::ParagraphStyle p;
            p.alignment = cg::TextAlignment(in.pick(5));
            p.lineBreakMode = cg::LineBreakMode(in.pick(6));
            p.baseWritingDirection = cg::WritingDirection(in.pick(3) - 1);
            p.lineSpacing = in.number();
            p.paragraphSpacing = in.number();
            p.paragraphSpacingBefore = in.number();
            p.firstLineHeadIndent = in.number();
            p.headIndent = in.number();
            p.tailIndent = in.number();
            p.minimumLineHeight = in.number();
            p.maximumLineHeight = in.number();
            p.lineHeightMultiple = in.number();
            a[cg::attr::kParagraphStyle] = p;
            break;
        }
        case 4: a[cg::attr::kStrokeWidth] = in.number(); break;
        case 5: a[cg::attr::kStrokeColor] = color(in); break;
        // The 16-bit choice gives whole numbers with arbitrary combinations of bits, as a style
        // mask would have; the other choice gives fractions and non-finite values where a mask is
        // expected.
        case 6: a[cg::attr::kUnderlineStyle] = in.flag() ? double(in.u16()) : in.number(); break;
        case 7: a[cg::attr::kStrikethroughStyle] = in.flag() ? double(in.u16()) : in.number(); break;
        case 8: a[in.flag() ? cg::attr::kUnderlineColor : cg::attr::kStrikethroughColor] = color(in); break;
        case 9: a[cg::attr::kKern] = in.number(); break;
        case 10: a[in.flag() ? cg::attr::kLigature : cg::attr::kSuperscript] = in.number(); break;
        // Widening before subtracting keeps the result signed: a draw of 0 gives -2 and the
        // largest draw gives 4294967293, so the list holds negative and far too large entries
        // without any overflow here.
        case 11: a[cg::attr::kWritingDirection] = std::vector<std::int64_t>{std::int64_t(in.u32()) - 2}; break;
        case 12: a[cg::attr::kBaselineOffset] = in.number(); break;
        default: {
            cg::Shadow s(size(in), in.number(), color(in));
            a[cg::attr::kShadow] = s;
            break;
        }
        }
    }
    return a;
}

std::shared_ptr<cg::AttributedString> attributedString(Bytes& in) {
    auto s = std::make_shared<cg::AttributedString>(text(in), attributes(in));
    const int runs = in.pick(5);
    // Start and length are each 0 to 31 and take no notice of the length of the text, so ranges
    // may be empty, overlap earlier ones, or lie partly or wholly past the end.
    for (int i = 0; i < runs; ++i) {
        const cg::Range range{in.u8() % 32u, in.u8() % 32u};
        s->addAttributes(attributes(in), range);
    }
    return s;
}

// Gives zero to seven values, unsorted and possibly repeated. It serves as dash pattern, gradient
// locations and key times, so all of these can be out of order, negative or of a count that
// doesn't match the list they go with.
std::vector<double> numbers(Bytes& in) {
    std::vector<double> v(in.pick(8));
    for (double& d : v) {
        d = in.u8() < 160 ? in.unit() * 10 : in.number();
    }
    return v;
}

// Makes a value of any type that a property or key might be given. Callers don't match the type to
// the target, which is the point: a path may land in an opacity and a text in a transform.
ns::Value value(Bytes& in, int depth = 0) {
    switch (in.pick(17)) {
    case 0: return {};
    case 1:
    case 2: return in.number();
    case 3: return point(in);
    case 4: return size(in);
    case 5: return rect(in);
    case 6: return color(in);
    case 7: return transform(in);
    case 8: return path(in);
    case 9: {
        ns::Array a;
        for (double d : numbers(in)) {
            a.push_back(d);
        }
        return a;
    }
    case 10: {
        ns::Array a(in.pick(5));
        for (auto& v : a) {
            v = color(in);
        }
        return a;
    }
    case 11: return image(in);
    case 12: return text(in);
    case 13: return attributedString(in);
    case 14: return in.flag();
    // The shift works on an unsigned 64-bit value, so it is defined for all amounts from 0 to 31.
    // The highest bit it can reach is bit 62, so the result is large but never negative.
    case 15: return std::int64_t(std::uint64_t(in.u32()) << in.pick(32));
    default: {
        // Limits the recursion: arrays made here at depth 0 and 1 draw elements at depth 1 and 2,
        // and at depth 2 this case gives an empty value instead. Without it a run of suitable
        // bytes would nest arrays as deep as the input is long.
        if (depth > 1) {
            return {};
        }
        ns::Array a(in.pick(4));
        for (auto& v : a) {
            v = value(in, depth + 1);
        }
        return a;
    }
    }
}

// Makes up to five settings and leaves the others at their defaults. The same setter may be called
// twice, and then the later call counts. Durations, speeds and repeat counts can be zero,
// negative, infinite or NaN.
void timing(Bytes& in, ca::Animation& a) {
    static const QString kFillModes[] = {ca::kFillModeRemoved, ca::kFillModeForwards, ca::kFillModeBackwards,
                                         ca::kFillModeBoth, "sideways"};
    const int n = in.pick(6);
    for (int i = 0; i < n; ++i) {
        switch (in.pick(10)) {
        case 0: a.setBeginTime(in.number()); break;
        case 1: a.setDuration(in.number()); break;
        case 2: a.setSpeed(in.number()); break;
        case 3: a.setTimeOffset(in.number()); break;
        case 4: a.setRepeatCount(in.number()); break;
        case 5: a.setRepeatDuration(in.number()); break;
        case 6: a.setAutoreverses(in.flag()); break;
        case 7: a.setFillMode(in.pickFrom(kFillModes)); break;
        case 8: a.setRemovedOnCompletion(in.flag()); break;
        default: a.setTimingFunction(timingFunction(in)); break;
        }
    }
}

// Builds a basic, keyframe or group animation and ends with timing() for all three. Groups are
// offered only at depth 0 and 1 and have at most three members, so one call makes at most 1 + 3 +
// 9 = 13 animations. The result is never null.
std::shared_ptr<ca::Animation> animation(Bytes& in, int depth = 0) {
    std::shared_ptr<ca::Animation> result;
    switch (in.pick(depth < 2 ? 3 : 2)) {
    case 0: {
        auto a = ca::BasicAnimation::animationWithKeyPath(in.pickFrom(kKeyPaths));
        // Each end is optional, so all eight combinations of from, to and by occur, including none
        // at all, and their types may differ from each other and from the property.
        if (in.flag()) a->setFromValue(value(in));
        if (in.flag()) a->setToValue(value(in));
        if (in.flag()) a->setByValue(value(in));
        a->setAdditive(in.u8() > 200);
        a->setCumulative(in.u8() > 200);
        result = a;
        break;
    }
    case 1: {
        static const QString kModes[] = {ca::kCalculationLinear, ca::kCalculationDiscrete, ca::kCalculationPaced,
                                         ca::kCalculationCubic, ca::kCalculationCubicPaced, "spline"};
        static const QString kRotations[] = {"", ca::kRotateAuto, ca::kRotateAutoReverse, "spin"};
        auto a = ca::KeyframeAnimation::animationWithKeyPath(in.pickFrom(kKeyPaths));
        ns::Array values(in.pick(8));
        // One flag decides for the whole list: either all values are plain numbers, which can be
        // interpolated with each other, or each is of a type of its own. Without the first case,
        // lists fit for interpolation would be rare.
        const bool alike = in.flag();
        for (auto& v : values) {
            v = alike ? ns::Value(in.number()) : value(in);
        }
        a->setValues(values);
        // Key times and timing functions are counted separately from the values, so there may be
        // too few, too many or none. Individual timing functions may be null.
        if (in.flag()) {
            a->setKeyTimes(numbers(in));
        }
        if (in.flag()) {
            std::vector<ca::TimingFunctionRef> fns(in.pick(6));
            for (auto& f : fns) {
                f = timingFunction(in);
            }
            a->setTimingFunctions(fns);
        }
        if (in.u8() > 180) {
            a->setPath(path(in));
        }
        a->setCalculationMode(in.pickFrom(kModes));
        a->setRotationMode(in.pickFrom(kRotations));
        a->setAdditive(in.u8() > 220);
        a->setCumulative(in.u8() > 220);
        result = a;
        break;
    }
    default: {
        auto g = ca::AnimationGroup::animation();
        std::vector<std::shared_ptr<ca::Animation>> members(in.pick(4));
        for (auto& m : members) {
            m = animation(in, depth + 1);
        }
        g->setAnimations(members);
        result = g;
        break;
    }
    }
    timing(in, *result);
    return result;
}

// Makes zero to three filters of known and unknown types. Their names come from kNames, so key
// paths such as filters.blur.inputRadius can meet a filter of that name, but of any type.
ns::Array filters(Bytes& in) {
    static const QString kTypes[] = {"gaussianBlur", "CIGaussianBlur", "motionBlur", "CIMotionBlur", "zoomBlur",
                                     "CIZoomBlur", "colorInvert", "multiplyBlendMode", ""};
    static const QString kInputs[] = {"inputRadius", "inputAngle", "inputAmount", "inputCenter", "inputCenterX",
                                      "inputCenterY", "inputRadius"};
    ns::Array list(in.pick(4));
    for (auto& v : list) {
        auto f = ca::Filter::filterWithType(in.pickFrom(kTypes), in.pickFrom(kNames));
        f->setEnabled(in.u8() < 230);
        const int inputs = in.pick(4);
        for (int i = 0; i < inputs; ++i) {
            const QString& key = in.pickFrom(kInputs);
            ns::Value input;
            // The same key is tried with different shapes of value: a point, an array of two
            // numbers, a number that is mostly 0 to 40, or anything value() makes. A key can be
            // set twice, and it need not belong to the filter's type.
            switch (in.pick(4)) {
            case 0: input = point(in); break;
            case 1: input = ns::Array{in.number(), in.number()}; break;
            case 2: input = in.u8() < 200 ? in.unit() * 40 : in.number(); break;
            default: input = value(in); break;
            }
            f->setValueForKey(input, key);
        }
        v = f;
    }
    return list;
}

// Covers the forms the property may be given in: an empty value, a filter object that may be
// disabled, the bare name of a mode, and a value of an unrelated type.
ns::Value compositing(Bytes& in) {
    static const QString kModes[] = {"multiplyBlendMode", "CIScreenBlendMode", "additionCompositing",
                                     "sourceInCompositing", "sourceOutCompositing", "sourceAtopCompositing",
                                     "differenceBlendMode", "colorDodgeBlendMode", "overlayBlendMode",
                                     "CI", "ci", "", "nonsense", "normalBlendMode"};
    switch (in.pick(4)) {
    case 0: return {};
    case 1: {
        auto f = ca::Filter::filterWithType(in.pickFrom(kModes));
        f->setEnabled(in.u8() < 230);
        return f;
    }
    case 2: return value(in);
    default: return in.pickFrom(kModes);
    }
}

// Creates one cell, applies up to eleven random settings and may recurse for children. A cell
// takes at most two children at a time, so with five levels a finished tree has at most 1 + 2 + 4
// + 8 + 16 = 31 cells. The result is never null.
std::shared_ptr<ca::EmitterCell> cell(Bytes& in, int depth) {
    static const QString kFilters[] = {ca::kFilterNearest, ca::kFilterLinear, ca::kFilterTrilinear, "cubic"};
    static const QString kStyleKeys[] = {"birthRate", "lifetime", "velocity", "scale", "color", "contents",
                                         "emissionRange", "spin", "style", "emitterCells", "nosuch"};
    auto c = ca::EmitterCell::emitterCell();
    c->setName(in.pickFrom(kNames));
    const int n = in.pick(12);
    for (int i = 0; i < n; ++i) {
        switch (in.pick(22)) {
        // Most draws stay at 0 to 50 here and at 0 to 4 for the lifetime below, so that a typical
        // emitter has some live particles to draw. The remaining selectors allow any number,
        // including ones that would mean an unlimited count of particles.
        case 0: c->setBirthRate(float(in.u8() < 200 ? in.unit() * 50 : in.number())); break;
        case 1: c->setLifetime(float(in.u8() < 200 ? in.unit() * 4 : in.number())); break;
        case 2: c->setLifetimeRange(float(in.number())); break;
        case 3: c->setEmissionLongitude(in.number()); c->setEmissionLatitude(in.number()); break;
        case 4: c->setEmissionRange(in.number()); break;
        case 5: c->setVelocity(in.number()); c->setVelocityRange(in.number()); break;
        case 6:
            c->setXAcceleration(in.number());
            c->setYAcceleration(in.number());
            c->setZAcceleration(in.number());
            break;
        case 7: c->setScale(in.number()); c->setScaleRange(in.number()); c->setScaleSpeed(in.number()); break;
        case 8: c->setSpin(in.number()); c->setSpinRange(in.number()); break;
        case 9: c->setColor(color(in)); break;
        case 10:
            c->setRedRange(float(in.number()));
            c->setAlphaRange(float(in.number()));
            c->setAlphaSpeed(float(in.number()));
            c->setGreenSpeed(float(in.number()));
            break;
        case 11: c->setContents(image(in)); break;
        case 12: c->setContentsRect(unitRect(in)); break;
        case 13: c->setContentsScale(in.number()); break;
        case 14:
            c->setMinificationFilter(in.pickFrom(kFilters));
            c->setMagnificationFilter(in.pickFrom(kFilters));
            c->setMinificationFilterBias(float(in.number()));
            break;
        case 15: {
            ns::Dictionary style;
            const int keys = in.pick(4);
            for (int k = 0; k < keys; ++k) {
                // The right side of an assignment is evaluated first since C++17, so the bytes of
                // the value come before the byte of the key. The keys include style and
                // emitterCells themselves, with values of arbitrary type.
                style[in.pickFrom(kStyleKeys)] = value(in);
            }
            c->setStyle(style);
            break;
        }
        case 16: c->setEnabled(in.u8() < 230); break;
        case 17: c->setBeginTime(in.number()); c->setDuration(in.number()); break;
        case 18: c->setSpeed(in.number()); c->setTimeOffset(in.number()); break;
        case 19: c->setRepeatCount(in.number()); c->setRepeatDuration(in.number()); c->setAutoreverses(in.flag()); break;
        default:
            // At the limit this setting does nothing and reads no bytes. Below it, the new list
            // replaces children set by an earlier turn of the loop, and an empty list removes
            // them.
            if (depth < kMaxCellDepth) {
                std::vector<std::shared_ptr<ca::EmitterCell>> children(in.pick(3));
                for (auto& child : children) {
                    child = cell(in, depth + 1);
                }
                c->setEmitterCells(children);
            }
            break;
        }
    }
    return c;
}

// ---- Layers ----

std::shared_ptr<ca::Layer> makeLayer(int kind) {
    // The caller draws 0 to 6. Kind 0 ends in the default, so an input that runs out while adding
    // a layer gets a plain one.
    switch (kind) {
    case 1: return ca::ShapeLayer::layer();
    case 2: return ca::TextLayer::layer();
    case 3: return ca::GradientLayer::layer();
    case 4: return ca::ReplicatorLayer::layer();
    case 5: return ca::EmitterLayer::layer();
    case 6: return ca::TransformLayer::layer();
    default: return ca::Layer::layer();
    }
}

// Sets one small group of properties per call; a shape with a path, a stroke and dashes therefore
// takes several edits of the same layer. That is why edit() prefers the newest layer.
void setShape(Bytes& in, ca::ShapeLayer& s) {
    static const QString kRules[] = {ca::kFillRuleNonZero, ca::kFillRuleEvenOdd, "odd-even", ""};
    static const QString kCaps[] = {ca::kLineCapButt, ca::kLineCapRound, ca::kLineCapSquare, "pointy"};
    static const QString kJoins[] = {ca::kLineJoinMiter, ca::kLineJoinRound, ca::kLineJoinBevel, "glued"};
    switch (in.pick(8)) {
    case 0: s.setPath(in.u8() < 240 ? path(in) : nullptr); break;
    case 1: s.setFillColor(color(in)); s.setFillRule(in.pickFrom(kRules)); break;
    case 2: s.setStrokeColor(color(in)); s.setLineWidth(in.number()); break;
    case 3: s.setLineCap(in.pickFrom(kCaps)); s.setLineJoin(in.pickFrom(kJoins)); s.setMiterLimit(in.number()); break;
    case 4: s.setLineDashPattern(numbers(in)); s.setLineDashPhase(in.number()); break;
    case 5: s.setStrokeStart(in.unit()); s.setStrokeEnd(in.unit()); break;
    // Repeats the stroke setting with widths that are mostly 0 to 8, since case 2 often gives a
    // width that covers or empties the whole scene.
    case 6: s.setStrokeColor(color(in)); s.setLineWidth(in.unit() * 8); break;
    default: s.setPath(path(in)); s.setStrokeColor(color(in)); break;
    }
}

void setText(Bytes& in, ca::TextLayer& t) {
    static const QString kAlign[] = {ca::kAlignmentNatural, ca::kAlignmentLeft, ca::kAlignmentRight,
                                     ca::kAlignmentCenter, ca::kAlignmentJustified, "middle"};
    static const QString kTrunc[] = {ca::kTruncationNone, ca::kTruncationStart, ca::kTruncationEnd,
                                     ca::kTruncationMiddle, "both"};
    switch (in.pick(6)) {
    case 0: t.setString(text(in)); break;
    case 1: t.setString(attributedString(in)); break;
    case 2:
        // The font property accepts loosely typed values, so three forms are tried: a font object,
        // a font name and a value of any type. If no font could be made, the layer keeps the one
        // it has.
        if (in.flag()) {
            if (auto f = font(in)) {
                t.setFont(std::make_shared<cg::Font>(*f));
            }
        } else {
            t.setFont(in.flag() ? ns::Value(QStringLiteral("Courier")) : value(in));
        }
        break;
    case 3: t.setFontSize(in.u8() < 200 ? in.unit() * 40 : in.number()); break;
    case 4: t.setForegroundColor(color(in)); t.setWrapped(in.flag()); break;
    default: t.setAlignmentMode(in.pickFrom(kAlign)); t.setTruncationMode(in.pickFrom(kTrunc)); break;
    }
}

// Colors and locations are set by separate operations, with zero to five colors and zero to seven
// locations, so their counts often disagree and locations may exist without colors.
void setGradient(Bytes& in, ca::GradientLayer& g) {
    static const QString kTypes[] = {ca::kGradientAxial, ca::kGradientRadial, "conic", ""};
    switch (in.pick(4)) {
    case 0: {
        std::vector<cg::Color> colors(in.pick(6));
        for (auto& c : colors) {
            c = color(in);
        }
        g.setColors(colors);
        break;
    }
    case 1: g.setLocations(numbers(in)); break;
    case 2: g.setStartPoint({in.unit(), in.unit()}); g.setEndPoint({in.unit(), in.unit()}); break;
    default: g.setType(in.pickFrom(kTypes)); break;
    }
}

void setReplicator(Bytes& in, ca::ReplicatorLayer& r) {
    switch (in.pick(5)) {
    // Counts up to the largest int and below zero are passed on as they are, and replicators may
    // be nested, which multiplies them. Nothing on this side limits the work, so the bound has to
    // come from the renderer.
    case 0: r.setInstanceCount(in.count()); break;
    case 1: r.setInstanceDelay(in.number()); break;
    case 2: r.setInstanceTransform(transform(in)); break;
    case 3:
        r.setInstanceColor(color(in));
        r.setInstanceRedOffset(float(in.number()));
        r.setInstanceAlphaOffset(float(in.number()));
        break;
    default: r.setPreservesDepth(in.flag()); break;
    }
}

void setEmitter(Bytes& in, ca::EmitterLayer& e) {
    static const QString kShapes[] = {ca::kEmitterShapePoint, ca::kEmitterShapeLine, ca::kEmitterShapeRectangle,
                                      ca::kEmitterShapeCuboid, ca::kEmitterShapeCircle, ca::kEmitterShapeSphere,
                                      "blob"};
    static const QString kModes[] = {ca::kEmitterModePoints, ca::kEmitterModeOutline, ca::kEmitterModeSurface,
                                     ca::kEmitterModeVolume, "edge"};
    static const QString kRender[] = {ca::kRenderModeUnordered, ca::kRenderModeOldestFirst,
                                      ca::kRenderModeOldestLast, ca::kRenderModeBackToFront,
                                      ca::kRenderModeAdditive, "random"};
    switch (in.pick(8)) {
    case 0: {
        // The added 1 gives one to three cells, never an empty list, so choosing this case always
        // leaves the emitter with something to emit. A later draw replaces the whole list.
        ca::EmitterCells cells(1 + in.pick(3));
        for (auto& c : cells) {
            c = cell(in, 0);
        }
        e.setEmitterCells(cells);
        break;
    }
    case 1: e.setBirthRate(float(in.u8() < 200 ? in.unit() * 4 : in.number())); break;
    case 2: e.setLifetime(float(in.number())); e.setVelocity(float(in.number())); break;
    case 3: e.setScale(float(in.number())); e.setSpin(float(in.number())); break;
    case 4:
        e.setEmitterPosition(point(in));
        e.setEmitterZPosition(in.number());
        e.setEmitterSize(size(in));
        e.setEmitterDepth(in.number());
        break;
    case 5: e.setEmitterShape(in.pickFrom(kShapes)); e.setEmitterMode(in.pickFrom(kModes)); break;
    case 6: e.setRenderMode(in.pickFrom(kRender)); e.setPreservesDepth(in.flag()); break;
    default: e.setSeed(in.u32()); break;
    }
}

// Gives the layer itself a time line, which its animations and sublayers run within. A speed of 0
// or below, or a non-finite offset, then affects the whole subtree.
void setLayerTiming(Bytes& in, ca::Layer& l) {
    switch (in.pick(5)) {
    case 0: l.setBeginTime(in.number()); break;
    case 1: l.setDuration(in.number()); l.setRepeatCount(in.number()); break;
    case 2: l.setSpeed(in.number()); break;
    case 3: l.setTimeOffset(in.number()); l.setAutoreverses(in.flag()); break;
    default: l.setRepeatDuration(in.number()); l.setFillMode(in.flag() ? ca::kFillModeBoth : "x"); break;
    }
}

// The image may be null, which takes the place of contents set earlier. Both rectangles are drawn
// in two ways, near the unit square or with arbitrary numbers, because purely hostile ones would
// seldom show any of the picture.
void setContents(Bytes& in, ca::Layer& l) {
    static const QString kGravities[] = {ca::kGravityCenter,      ca::kGravityTop,         ca::kGravityBottom,
                                         ca::kGravityLeft,        ca::kGravityRight,       ca::kGravityTopLeft,
                                         ca::kGravityTopRight,    ca::kGravityBottomLeft,  ca::kGravityBottomRight,
                                         ca::kGravityResize,      ca::kGravityResizeAspect, ca::kGravityResizeAspectFill,
                                         "stretch"};
    switch (in.pick(4)) {
    case 0: l.setContents(image(in)); l.setContentsGravity(in.pickFrom(kGravities)); break;
    case 1: l.setContentsRect(in.flag() ? unitRect(in) : rect(in)); break;
    case 2: l.setContentsCenter(in.flag() ? unitRect(in) : rect(in)); break;
    default: l.setContentsScale(in.number()); l.setRasterizationScale(in.number()); l.setShouldRasterize(in.flag()); break;
    }
}

// The two lists run in parallel: depths[i] belongs to layers[i], and the root is at index 0. The
// scene must not be empty when edit() or addLayer() runs, as both index it at once. The scene
// shares ownership, so a mask replaced by a newer one stays alive and can still be edited, though
// it is no longer drawn.
struct Scene {
    std::vector<std::shared_ptr<ca::Layer>> layers;
    std::vector<int> depths;
};

void addLayer(Bytes& in, Scene& scene, bool asMask) {
    const int parent = in.pick(int(scene.layers.size()));
    // The parent is drawn before this test and not drawn again, so an add aimed at a layer at the
    // limit is simply lost.
    if (scene.depths[parent] >= kMaxTreeDepth) {
        return;
    }
    auto layer = makeLayer(in.pick(7));
    // New layers start with a size of up to 64 by 48 and a position inside the frame in most
    // cases, so that later edits have a visible effect. Hostile geometry comes mainly from the
    // separate operations in edit().
    layer->setBounds({{0, 0}, {in.unit() * 64, in.unit() * 48}});
    layer->setPosition({in.unit() * 64, in.unit() * 48});
    ca::Layer& host = *scene.layers[parent];
    if (asMask) {
        host.setMask(layer);
    } else if (in.flag() || host.sublayers().empty()) {
        host.addSublayer(layer);
    } else {
        // The index is a full byte, 0 to 255, and usually exceeds the number of sublayers, which
        // tests how the insertion treats an index past the end.
        host.insertSublayer(layer, in.u8());
    }
    // Masks are recorded like sublayers, so they can be edited later, get sublayers and have masks
    // of their own.
    scene.layers.push_back(layer);
    scene.depths.push_back(scene.depths[parent] + 1);
}

// Performs one operation. The first pick reads at least one byte whenever any is left, which is
// what makes the caller's loop end. Of the 20 codes, 0 and 1 add a layer, 2 to 16 suit any layer,
// and 17 to 19 go to the settings of the layer's own kind.
void edit(Bytes& in, Scene& scene) {
    const int op = in.pick(20);
    if (op == 0 || op == 1) {
        if (int(scene.layers.size()) < kMaxLayers) {
            addLayer(in, scene, op == 1);
        }
        return;
    }
    // Every other operation edits a layer of the tree (the most recent one most often).
    const int index = in.flag() ? int(scene.layers.size()) - 1 : in.pick(int(scene.layers.size()));
    ca::Layer& l = *scene.layers[index];
    switch (op) {
    case 2: l.setBounds(rect(in)); l.setPosition(point(in)); break;
    case 3: l.setAnchorPoint(point(in)); l.setAnchorPointZ(in.number()); l.setZPosition(in.number()); break;
    case 4: l.setTransform(transform(in)); break;
    case 5: l.setSublayerTransform(transform(in)); break;
    // The thresholds keep most layers visible: 15 of 256 byte values hide the layer, and 215 of
    // 256 leave it double-sided.
    case 6: l.setOpacity(float(in.unit())); l.setHidden(in.u8() > 240); l.setDoubleSided(in.u8() > 40); break;
    case 7: l.setBackgroundColor(color(in)); l.setMasksToBounds(in.flag()); break;
    case 8: l.setBorderColor(color(in)); l.setBorderWidth(in.number()); l.setCornerRadius(in.number()); break;
    case 9:
        l.setShadowColor(color(in));
        l.setShadowOpacity(float(in.unit()));
        l.setShadowRadius(in.u8() < 200 ? in.unit() * 20 : in.number());
        l.setShadowOffset(size(in));
        if (in.flag()) {
            l.setShadowPath(path(in));
        }
        break;
    case 10: setContents(in, l); break;
    case 11: l.setFilters(filters(in)); break;
    case 12: l.setBackgroundFilters(filters(in)); break;
    case 13: l.setCompositingFilter(compositing(in)); break;
    case 14: l.addAnimation(animation(in), in.flag() ? QString() : in.pickFrom(kNames)); break;
    case 15: setLayerTiming(in, l); break;
    case 16: l.setValueForKeyPath(value(in), in.pickFrom(kKeyPaths)); break;
    // Three of the 20 codes end here, which gives the settings specific to a kind more weight than
    // a single case would. A transform layer has no branch of its own.
    default:
        if (auto* s = dynamic_cast<ca::ShapeLayer*>(&l)) {
            setShape(in, *s);
        } else if (auto* t = dynamic_cast<ca::TextLayer*>(&l)) {
            setText(in, *t);
        } else if (auto* g = dynamic_cast<ca::GradientLayer*>(&l)) {
            setGradient(in, *g);
        } else if (auto* r = dynamic_cast<ca::ReplicatorLayer*>(&l)) {
            setReplicator(in, *r);
        } else if (auto* e = dynamic_cast<ca::EmitterLayer*>(&l)) {
            setEmitter(in, *e);
        } else {
            l.setBackgroundColor(color(in));
        }
        break;
    }
}

// For triage: the tree an input built, one layer a line.
void printTree(const ca::Layer& l, int indent, const char* role) {
    // Converts to UTF-8 for the standard strings that the line is built from.
    auto q = [](const QString& s) { return s.toStdString(); };
    auto list = [&](const ns::Array& filters) {
        std::string text;
        for (const ns::Value& v : filters) {
            // An entry that isn't a filter is passed over, so the lambda can be used for any
            // array.
            if (auto f = v.toObjectOf<ca::Filter>()) {
                text += " " + q(f->type()) + (f->isEnabled() ? "" : "(off)") + q(ns::Value(f->inputs()).description());
            }
        }
        return text;
    };
    const cg::Rect b = l.bounds();
    std::string line = std::string(std::size_t(indent) * 2, ' ') + role + q(l.className());
    line += " bounds " + q(cg::stringFromRect(b)) + " pos " + q(cg::stringFromPoint(l.position()));
    // From here on a property is printed only when it departs from its plain state, which keeps
    // the lines of a large tree readable.
    if (!l.transform().isIdentity()) line += " transform " + q(ns::Value(l.transform()).description());
    if (!l.sublayerTransform().isIdentity()) line += " sublayerTransform " + q(ns::Value(l.sublayerTransform()).description());
    if (l.opacity() != 1) line += " opacity " + std::to_string(l.opacity());
    if (!l.filters().empty()) line += " filters" + list(l.filters());
    if (!l.backgroundFilters().empty()) line += " backgroundFilters" + list(l.backgroundFilters());
    if (!l.compositingFilter().isNil()) line += " compositing " + q(l.compositingFilter().description());
    if (l.shadowOpacity() > 0) line += " shadow r " + std::to_string(l.shadowRadius());
    if (auto* r = dynamic_cast<const ca::ReplicatorLayer*>(&l)) line += " instances " + std::to_string(r->instanceCount());
    if (auto* e = dynamic_cast<const ca::EmitterLayer*>(&l)) line += " cells " + std::to_string(e->emitterCells().size());
    if (auto* s = dynamic_cast<const ca::ShapeLayer*>(&l); s && s->path()) line += " path elements " + std::to_string(s->path()->elementCount());
    for (const auto& [key, a] : l.animations()) line += " anim[" + q(a->className()) + "]";
    std::fprintf(stderr, "%s\n", line.c_str());
    // The mask comes before the sublayers and is marked by its role. Both are indented one level
    // deeper than their owner.
    if (l.mask()) printTree(*l.mask(), indent + 1, "mask: ");
    for (const auto& sub : l.sublayers()) printTree(*sub, indent + 1, "");
}

} // namespace

// libFuzzer calls this once, before the first input. The order matters: the platform is chosen
// before the application is built, the pool's expiry is turned off before the warm-up starts its
// threads, and the exit handler is registered after the static application, so it runs before that
// object's destructor, since exit work runs in reverse order.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt reads this while constructing the application. The offscreen platform needs no display,
    // so the fuzzer can run on a machine without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives for the whole run: fonts and text layout need a GUI application.
    static QGuiApplication app(*argc, *argv);
    // Animations added outside a transaction start at the clock's "now": keep it fixed so that
    // every input replays the same.
    ca::MediaClock::setSource([] { return 0.0; });
    // Text is laid out on pool threads, whose font caches live in thread storage: threads that
    // expired between inputs would leave those caches for the leak checker to report.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    // Hostile values can cause a log line at each step; writing them would slow the runs and bury
    // the reports.
    spdlog::set_level(spdlog::level::off);
    // The first text each pool thread lays out fills that thread's font caches for good; done
    // here, on every thread, it is not taken for the first input's leak.
    {
        auto root = ca::Layer::layer();
        root->setBounds({{0, 0}, {64, 48}});
        auto text = ca::TextLayer::layer();
        text->setBounds({{0, 0}, {64, 48}});
        text->setString(QStringLiteral("Wa"));
        root->addSublayer(text);
        ca::Renderer warmUp;
        // Asks for four frames per pool thread, 32 with 8 threads, so that there is more work than
        // threads and each of them is likely to get a share. All times are 0, as only the text
        // layout matters.
        std::vector<double> times(std::size_t(4 * QThreadPool::globalInstance()->maxThreadCount()), 0.0);
        warmUp.renderFrames(*root, times, 1, QSize(64, 48), [](int, const QImage&) {});
    }
    // Installed after the application has started, so that messages about a failed start are still
    // shown; the warnings that odd inputs cause in Qt later on are dropped.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Leaks are checked after every input. At exit the pool's threads end and Qt drops their
    // font caches without freeing them, which the exit-time check would report on every run:
    // end before the application and the pool are torn down.
    std::atexit([] { std::_Exit(0); });
    return 0;
}

// Runs one input: a header byte and two times, then edits until the bytes are used up, then one or
// two renders. The drawn picture isn't checked; a failure shows as a crash, a sanitizer report, a
// timeout or excessive memory use.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Longer inputs are skipped whole, not cut, which bounds the number of edits and so the cost
    // of a run.
    if (size > kMaxInputBytes) {
        return 0;
    }
    Bytes in(data, size);
    // Header: how the frame is drawn.
    const std::uint8_t header = in.u8();
    // Each bit is one switch and the upper two are ignored. Header 49, which is 32 + 16 + 1, means
    // flipped, scale 2 and a second frame; header 0 means one band, caches on, a transparent
    // background, scale 1 and a single frame.
    ca::RenderOptions options;
    options.flipped = header & 1;
    options.bands = (header & 2) ? 0 : 1;
    options.caches = !(header & 4);
    options.background = (header & 8) ? QColor(Qt::white) : QColor(Qt::transparent);
    const double scale = (header & 16) ? 2 : 1;
    const bool twoFrames = header & 32;
    // Both times are read even if only one frame is drawn, so changing the second-frame bit
    // doesn't shift the bytes of the edits that follow. Either may be negative, infinite or NaN.
    const double time0 = in.number();
    const double time1 = in.number();

    Scene scene;
    // The root must be in the scene before the first edit, because the edits choose among existing
    // layers. It can be chosen too, so its bounds, transform and timing don't stay as set here.
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {64, 48}});
    root->setPosition({32, 24});
    scene.layers.push_back(root);
    scene.depths.push_back(0);
    while (!in.atEnd()) {
        edit(in, scene);
    }

    // Printed before rendering, so that the tree is also seen for an input that crashes the
    // renderer.
    if (qEnvironmentVariableIsSet("KELVANE_FUZZ_RENDER_TREE")) {
        std::fprintf(stderr, "times %g %g scale %g header %d\n", time0, time1, scale, int(header));
        printTree(*root, 0, "");
    }
    // A renderer made anew for each input keeps what one input cached in it from affecting the
    // next, so a failing input can be replayed alone.
    ca::Renderer renderer(options);
    // The result is 64 by 48 or 128 by 96 pixels; the layer tree keeps the same size in points at
    // either scale.
    const QSize pixels(int(64 * scale), int(48 * scale));
    QImage frame = renderer.render(*root, time0, scale, pixels);
    // The second time is independent of the first, so the clock may stand still or run backwards
    // between the two frames.
    if (twoFrames) {
        // The second frame reuses what the first cached, into the same image.
        renderer.render(*root, time1, scale, frame);
    }
    // Replaying one input with this set shows what it draws (for writing seeds).
    if (const QByteArray dump = qgetenv("KELVANE_FUZZ_RENDER_PNG"); !dump.isEmpty()) {
        // QImage takes the file format from the name's suffix. With two frames, the image saved is
        // the one after the second render.
        frame.save(QString::fromLocal8Bit(dump));
    }
    return 0;
}
