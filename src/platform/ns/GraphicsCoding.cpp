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
#include "platform/ns/ValueCoding.h"

#include "platform/cg/BezierPath.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <QtEndian>

#include <unordered_map>

namespace ns::coding {

namespace {

const ValueClass kBezierPath{QStringLiteral("NSBezierPath"), {QStringLiteral("NSBezierPath"), QStringLiteral("NSObject")}};

void appendDouble(QByteArray* out, double v) {
    char bytes[8];
    qToLittleEndian(v, bytes);
    out->append(bytes, 8);
}

double readDouble(const char* p) {
    return qFromLittleEndian<double>(p);
}

void encodePath(KeyedArchiver& coder, const cg::BezierPath& path) {
    QByteArray elements;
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
    if (!path.lineDash().empty()) {
        QByteArray dash;
        for (double d : path.lineDash())
            appendDouble(&dash, d);
        coder.encodeBytes(dash, QStringLiteral("NSLineDash"));
        coder.encodeDouble(path.lineDashPhase(), QStringLiteral("NSLineDashPhase"));
    }
}

bool decodePath(KeyedUnarchiver& coder, Value* out) {
    auto path = std::make_shared<cg::BezierPath>();
    const QByteArray elements = coder.decodeBytes(QStringLiteral("KVPathElements"));
    const char* p = elements.constData();
    const char* end = p + elements.size();
    auto point = [&](cg::Point* pt) {
        if (end - p < 16)
            return false;
        pt->x = readDouble(p);
        pt->y = readDouble(p + 8);
        p += 16;
        return true;
    };
    while (p < end) {
        const auto kind = static_cast<unsigned char>(*p++);
        cg::Point a, b, c;
        bool ok = true;
        switch (kind) {
        case 0: ok = point(&a); if (ok) path->moveToPoint(a); break;
        case 1: ok = point(&a); if (ok) path->lineToPoint(a); break;
        case 2: ok = point(&a) && point(&b) && point(&c); if (ok) path->curveToPoint(c, a, b); break;
        case 3: path->closePath(); break;
        default: ok = false;
        }
        if (!ok) {
            coder.failWithError(KeyedUnarchiver::CorruptArchive, QStringLiteral("A bezier path's elements are malformed."));
            return false;
        }
    }
    auto style = [&](const char* key, std::int64_t max) {
        const std::int64_t v = coder.decodeInteger(QString::fromLatin1(key));
        return (v < 0 || v > max) ? 0 : v;
    };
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
        if (dash.size() % 8 != 0 || dash.size() / 8 > cg::BezierPath::kMaxDashCount) {
            coder.failWithError(KeyedUnarchiver::CorruptArchive, QStringLiteral("A bezier path's dash is malformed."));
            return false;
        }
        double pattern[cg::BezierPath::kMaxDashCount];
        const int count = int(dash.size() / 8);
        for (int i = 0; i < count; ++i)
            pattern[i] = readDouble(dash.constData() + 8 * i);
        path->setLineDash(pattern, count, coder.decodeDouble(QStringLiteral("NSLineDashPhase")));
    }
    *out = Value(std::move(path));
    return !coder.hasFailed();
}

} // namespace

const ValueClass* encodeGraphicsFields(KeyedArchiver& coder, const Value& value) {
    switch (value.kind()) {
    case ValueKind::Path: encodePath(coder, *value.toPath()); return &kBezierPath;
    default: return nullptr;
    }
}

ValueDecoder graphicsDecoder(const QString& className) {
    static const std::unordered_map<QString, ValueDecoder> decoders = {
        {QStringLiteral("NSBezierPath"), &decodePath},
    };
    auto it = decoders.find(className);
    return it == decoders.end() ? nullptr : it->second;
}

} // namespace ns::coding
