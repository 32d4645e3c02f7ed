// Fuzzes the reader of EPS path operators ("10 20 m 30 40 l f"). The first byte picks how the
// input is used: as text whole, or as operators built from the bytes: numbers a hostile file
// would hold (out of single precision's range either way, "inf", "nan", runs of hundreds of
// digits, malformed ones), operators of every kind with too few or too many numbers, words
// that are no operator, numbers glued to their operators, long runs of blanks, and the body
// laid again and again for a large set. Whatever the text, the path must hold finite points
// only, at most two elements for each operator of the text, and come out the same read
// twice.
#include "FuzzBytes.h"

#include "document/ShapeUtilities.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using fuzzbytes::Bytes;

void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

QByteArray number(Bytes& in) {
    switch (in.below(10)) {
    case 0: return "1e39";
    case 1: return "-1e-50";
    case 2: return in.byte() % 2 ? "inf" : "-nan";
    case 3: return QByteArray(int(in.below(400)) + 1, '9');
    case 4: return "1.5.3";
    case 5: return "+-";
    case 6: return "3.4028235e38";
    default: return QByteArray::number(double(std::int32_t(in.u64())) / 256.0);
    }
}

QByteArray separator(Bytes& in) {
    switch (in.below(6)) {
    case 0: return "";
    case 1: return QByteArray(int(in.below(2000)) + 1, ' ');
    case 2: return "\t\n";
    default: return " ";
    }
}

QByteArray built(Bytes& in) {
    static const char operators[] = "mMcCvVlLyYfFxSh";
    QByteArray body;
    const int count = int(in.below(4096));
    for (int i = 0; i < count && !in.empty(); ++i) {
        const int numbers = int(in.below(9));
        for (int n = 0; n < numbers; ++n)
            body += number(in) + separator(in);
        body += operators[in.below(sizeof operators - 1)];
        body += separator(in);
    }
    const int copies = 1 + int(in.below(64));
    QByteArray text;
    for (int i = 0; i < copies; ++i)
        text += body;
    return text;
}

std::vector<double> coordinates(const cg::CGPath& path) {
    std::vector<double> out;
    path.apply([&](const cg::CGPathElement& e) {
        out.push_back(double(int(e.type)));
        for (int i = 0; i < cg::pointCountOfElement(e.type); ++i) {
            out.push_back(e.points[i].x);
            out.push_back(e.points[i].y);
        }
    });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const QString text = in.byte() % 2 ? QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))
                                       : QString::fromLatin1(built(in));
    const cg::CGPath path = ShapeUtilities::createCGPathRefFromEPSString(text);
    qsizetype operators = 0;
    for (const QChar c : text)
        operators += QStringLiteral("mMcCvVlLyYfF").contains(c);
    // A line or curve after a close starts its subpath again with a move: two elements.
    require(path.elementCount() <= 2 * operators, "at most two elements an operator");
    const std::vector<double> read = coordinates(path);
    for (double v : read)
        require(std::isfinite(v) && std::fabs(v) <= FLT_MAX, "finite points within single precision");
    require(coordinates(ShapeUtilities::createCGPathRefFromEPSString(text)) == read, "the same path read twice");
    return 0;
}
