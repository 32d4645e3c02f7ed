#pragma once
// PDF documents made to hold or exhaust whatever draws them, small enough to make at run time:
// a page tree that contains itself, content that inflates to a gigabyte, a page of millions
// of objects. Built by hand (object list, cross-reference table) and compressed with zlib.
#include <QByteArray>
#include <vector>

#include <zlib.h>

namespace hostilepdf {

// A PDF of `objects` (numbered from 1, the first the catalogue) with its cross-reference table.
inline QByteArray pdfOf(const std::vector<QByteArray>& objects) {
    QByteArray out = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype at : offsets)
        out += QByteArray::number(qlonglong(at)).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
    return out;
}

inline QByteArray streamObject(const QByteArray& dictionaryEntries, const QByteArray& bytes) {
    return "<< /Length " + QByteArray::number(bytes.size()) + " " + dictionaryEntries + " >>\nstream\n" + bytes +
           "\nendstream";
}

// One page whose content is `content`, Flate-compressed when `flate`.
inline QByteArray onePage(const QByteArray& pageEntries, const QByteArray& content = {}, bool flate = false) {
    return pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R " + pageEntries + " /Contents 4 0 R >>",
                  streamObject(flate ? "/Filter /FlateDecode" : "", content)});
}

// The zlib stream of `unit` repeated `times` times, made without holding the whole: the
// compressed form of one repetition, taken after a first one (so it refers only to the
// repetition before it), is repeated.
inline QByteArray deflatedRepeats(const QByteArray& unit, int times) {
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray out;
    const auto deflateOnce = [&](int flush) {
        QByteArray part(int(deflateBound(&z, uLong(unit.size())) + 64), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(unit.constData()));
        z.avail_in = uInt(unit.size());
        z.next_out = reinterpret_cast<Bytef*>(part.data());
        z.avail_out = uInt(part.size());
        deflate(&z, flush);
        part.truncate(part.size() - qsizetype(z.avail_out));
        return part;
    };
    out = deflateOnce(Z_SYNC_FLUSH);
    const QByteArray repeated = deflateOnce(Z_SYNC_FLUSH);
    deflateEnd(&z);
    for (int i = 1; i < times; ++i)
        out += repeated;
    out += QByteArray("\x03\x00", 2);  // an empty last block
    const uLong one = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(unit.constData()), uInt(unit.size()));
    uLong all = one;
    for (int i = 1; i < times; ++i)
        all = adler32_combine(all, one, z_off_t(unit.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((all >> shift) & 0xFF);
    return out;
}

inline QByteArray pageTreeContainingItself() {
    return pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
}

// Content that inflates to a gigabyte of zeros (white space), from a megabyte.
inline QByteArray inflationBomb() {
    return onePage("/MediaBox [0 0 200 100]", deflatedRepeats(QByteArray(1 << 20, '\0'), 1024), true);
}

// Three million filled squares, from some tens of kilobytes.
inline QByteArray millionsOfObjects() {
    return onePage("/MediaBox [0 0 200 100]", deflatedRepeats(QByteArray("0 0 1 1 re f\n").repeated(10000), 300), true);
}

} // namespace hostilepdf
