// Fuzzes the reader of layered-image (PSD) composites. The first byte chooses between the
// bytes as they are and a valid file of a few pixels in a mode, depth, compression and
// version chosen by the bytes, then damaged: bytes changed (the header's sizes, the section
// lengths, the row lengths), cut short or repeated. Must hold: nothing crashes or leaks; a
// picture read has the size its header gives, within the pixel budget.
#include "FuzzBytes.h"
#include "FuzzPsd.h"

#include "platform/cg/PsdReader.h"
#include "support/PictureFixtures.h"

#include <cstdlib>

namespace {

using fuzzbytes::Bytes;

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::int64_t kBudget = std::int64_t(64) << 20;
constexpr int kSide = 8192;

QByteArray generate(Bytes& in) {
    namespace fx = picturefixtures;
    fuzzpsd::Choice c = fuzzpsd::choose(in, 40);
    fx::PsdOptions& o = c.options;
    o.savedSelection = !o.alpha && in.below(2);
    o.compositeWritten = in.below(8) != 0;
    QByteArray bytes = fx::psd(c.image, o);
    // The header's fields more often than the rest.
    const std::uint32_t headerEdits = in.below(3);
    for (std::uint32_t i = 0; i < headerEdits; ++i)
        bytes[qsizetype(in.below(26))] = char(in.byte());
    fuzzbytes::damage(in, bytes, 3);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    QByteArray bytes;
    if (size > 0 && (data[0] & 1)) {
        in.byte();
        bytes = generate(in);
    } else {
        bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    QString why;
    const std::optional<cg::PsdComposite> psd = cg::readPsdComposite(bytes, kBudget, kSide, &why);
    check(psd.has_value() == why.isEmpty());
    if (psd) {
        const QImage& b = psd->bitmap;
        check(!b.isNull() && b.width() <= kSide && b.height() <= kSide);
        check(std::int64_t(b.width()) * b.height() * 4 <= kBudget);
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
        check(b.height() == int((quint32(p[14]) << 24) | (quint32(p[15]) << 16) | (quint32(p[16]) << 8) | p[17]));
        check(psd->dpi > 0);
    }
    return 0;
}
