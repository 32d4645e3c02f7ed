// Fuzzes the reader of property lists in the old text form. The first byte chooses between
// the bytes as they are and a text generated from them: dictionaries and arrays nested past
// the limit and left open, quoted strings with every escape (octal, \U, a backslash at the
// end), bare words and numbers, data with odd and foreign digits, comments left open, the
// strings-file form, byte-order marks, truncation. Whatever reads must write back as binary
// and read back equal; a keyed archive read from the text and the document reading must not
// crash, leak, or take more than their budget.
#include "FuzzBytes.h"

#include "platform/ns/DecodeBudget.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <cstdlib>

namespace {

using fuzzbytes::Bytes;

void check(bool ok) {
    if (!ok) std::abort();
}

QByteArray generate(Bytes& in) {
    static const char* const kPieces[] = {
        "{", "}", "(", ")", "=", ";", ",", " ", "\n", "key", "\"quoted\"", "'single'", "12", "-3.5e2", "1.",
        "\"esc \\n\\t\\\"\\\\\\101\\377\\U00e9\\U\"", "\"\\", "\"open", "<0fbd 7777>", "<0f>", "<0fb>", "<zz>", "<",
        "// line\n", "/* block */", "/* open", "$_/:.-", "\"\xC3\xA9\"", "\"\xFF\xFE\"", "CF$UID", "NSKeyedArchiver",
        "$objects", "$top", "$version", "100000", "#",
    };
    QByteArray out;
    switch (in.byte() % 8) {
    case 0: out += "\xEF\xBB\xBF"; break;
    case 1: out += "\xFF\xFE"; break;
    case 2: out += QByteArray(int(in.below(2000)), '('); break;
    case 3: out += QByteArray(int(in.below(2000)), '{') + "a="; break;
    default: break;
    }
    const std::uint32_t count = in.below(400);
    for (std::uint32_t i = 0; i < count; ++i)
        out += kPieces[in.below(sizeof kPieces / sizeof kPieces[0])];
    fuzzbytes::damage(in, out, 3);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    QByteArray text;
    if (size > 0 && (data[0] & 1)) {
        in.byte();
        text = generate(in);
    } else {
        text = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    ns::Error error;
    const ns::Value plist = ns::PropertyList::read(text, &error);
    check(plist.isNil() == error.isSet());
    if (!plist.isNil()) {
        ns::Error writeError;
        const QByteArray binary = ns::PropertyList::write(plist, ns::PropertyListFormat::Binary, &writeError);
        check(!binary.isEmpty());
        check(ns::PropertyList::read(binary).isEqual(plist));
    }
    ns::Error storedError;
    (void)ns::PropertyList::readStoredNumbers(text, &storedError);
    ns::DecodeBudget budget(std::uint64_t(text.size()));
    ns::Error formError;
    const QByteArray form = ns::PropertyList::binaryForm(text, budget, &formError);
    // Binary bytes are handed on as they are, for their own reader to check; what was
    // converted from text or XML must read.
    if (text.startsWith("bplist"))
        check(form == text);
    else if (!form.isEmpty())
        check(!ns::PropertyList::read(form).isNil());
    ns::Error archiveError;
    (void)ns::KeyedUnarchiver::unarchivedValueWithData(text, &archiveError);
    return 0;
}
