// Fuzzes the XML property-list reader and writer. The first byte chooses between the bytes
// as they are and an XML property list generated from them: nesting far past the limit,
// attributes and processing instructions whose quotes hold ">" and "?>", comments hiding
// end tags, CDATA, entities, DTDs, NULs, truncation. Whatever reads must write back (both
// formats) and read back equal; nothing may crash, leak, or take more than its budget.
#include "FuzzBytes.h"

#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <cstdlib>
#include <vector>

namespace {

using fuzzbytes::Bytes;

// Appends one random piece per turn and tracks open containers in a stack, so end tags usually
// match. Nothing forces the result to be well formed: it can hold several top-level values, keys
// outside dictionaries or stray markup.
QByteArray generate(Bytes& in) {
    // The last entry ends in a slash, so with the ">" added after it the tag closes itself, as in
    // <array d="x"/>. The container is still pushed as open, and its later end tag then matches
    // nothing.
    static const char* const kAttributes[] = {"", R"( a="/>")", R"( b='?>')", R"( c="&lt;/array&gt;")",
                                              " d=\"x\"/"};
    // The long values sit on both sides of the signed and unsigned 64-bit limits:
    // 9223372036854775807 is the largest signed value, and 18446744073709551616 is one past the
    // largest unsigned. The picks below use literal counts, so a new entry in a table needs its
    // in.below() argument raised too.
    static const char* const kIntegers[] = {"0",
                                            "-1",
                                            "9223372036854775807",
                                            "-9223372036854775808",
                                            "9223372036854775808",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "0x7f",
                                            "0xFFFFFFFFFFFFFFFF",
                                            " 12 ",
                                            "+5",
                                            "1e3",
                                            "",
                                            "--1"};
    // 1e309 is beyond the range of a double, and 4.9e-324 is about the smallest one above zero.
    static const char* const kReals[] = {"0",   "-0",  "1.5",       "1e308",    "1e309",
                                         "nan", "inf", "-infinity", "4.9e-324", "x"};
    static const char* const kDates[] = {"2001-01-01T00:00:00Z", "1970-01-01T00:00:00Z",
                                         "9999-12-31T23:59:59Z", "0000-01-01T00:00:00Z",
                                         "2020-02-30T00:00:00Z", "now"};
    static const char* const kData[] = {"", "AAEC", "AA EC\n/w==", "====", "!!", "YWJj\tZA=="};
    // Entry 7 only holds a place: the code that picks junk swaps it for a real NUL byte by its
    // index, so the order here matters.
    static const char* const kJunk[] = {"<!-- </array></dict> -->",
                                        R"(<?pi a="?>" </array> ?>)",
                                        "<![CDATA[</dict>]]>",
                                        "&amp;",
                                        "&#0;",
                                        "&#13;",
                                        "&undefined;",
                                        "(a NUL)",
                                        "x",
                                        "<!DOCTYPE plist [<!ENTITY e \"ee\">]>",
                                        "</plist>",
                                        "<plist>",
                                        "<unknown/>"};

    QByteArray out;
    if (in.byte() & 1) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (in.byte() & 1)
        out += "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"PropertyList-1.0.dtd\">\n";
    out += "<plist version=\"1.0\">";
    std::vector<char> open; // 'a' array, 'd' dictionary
    // Escaping keeps a "<" or "&" in the random text from turning into markup.
    const auto key = [&] { out += "<key>" + in.text(6).toHtmlEscaped().toUtf8() + "</key>"; };
    const auto valueSlot = [&] {
        // Inside a dictionary a value mostly comes after a key.
        if (!open.empty() && open.back() == 'd' && in.byte() < 230) key();
    };
    // The size is tested only between pieces, so the text can pass 1 MiB by one piece plus the end
    // tags added after the loop.
    while (!in.empty() && out.size() < (1 << 20)) {
        switch (in.below(16)) {
        case 0:
        case 1: {
            valueSlot();
            const bool dictionary = in.below(2);
            out += QByteArray(dictionary ? "<dict" : "<array") + kAttributes[in.below(5)] + ">";
            open.push_back(dictionary ? 'd' : 'a');
            break;
        }
        case 2:
        case 3:
            // With nothing open, this turn adds nothing.
            if (!open.empty()) {
                out += open.back() == 'd' ? "</dict>" : "</array>";
                open.pop_back();
            }
            break;
        case 4:
            // A key with no value tied to it, possibly inside an array or at the top level.
            key();
            break;
        case 5:
            valueSlot();
            out += "<string>" + in.text(12).toHtmlEscaped().toUtf8() + "</string>";
            break;
        case 6:
            valueSlot();
            out += QByteArray("<integer>") + kIntegers[in.below(14)] + "</integer>";
            break;
        case 7:
            valueSlot();
            out += QByteArray("<real>") + kReals[in.below(10)] + "</real>";
            break;
        case 8:
            valueSlot();
            out += in.below(2) ? "<true/>" : "<false/>";
            break;
        case 9:
            valueSlot();
            out += QByteArray("<date>") + kDates[in.below(6)] + "</date>";
            break;
        case 10:
            valueSlot();
            out += QByteArray("<data>") + kData[in.below(6)] + "</data>";
            break;
        case 11: {
            const int junk = int(in.below(13));
            // A NUL inside a C string would end it, so the byte is built by count instead.
            out += junk == 7 ? QByteArray(1, '\0') : QByteArray(kJunk[junk]);
            break;
        }
        case 12: {
            // A run of nesting, deep quickly.
            valueSlot();
            const int depth = int(in.below(1200));
            for (int i = 0; i < depth; ++i) {
                out += "<array>";
                open.push_back('a');
            }
            break;
        }
        case 13:
            valueSlot();
            out += "<string/>";
            break;
        case 14:
            valueSlot();
            // The form a keyed archive's object reference takes in XML, which gives the unarchiver
            // references to follow. It closes itself, so it never enters the stack.
            out +=
                "<dict><key>CF$UID</key><integer>" + QByteArray::number(in.below(64)) + "</integer></dict>";
            break;
        default:
            out += char(in.byte());
            break;
        }
    }
    // Mostly complete documents; sometimes cut short.
    if (in.byte() < 200 || open.size() > 64) {
        // Innermost first: an array holding an open dictionary ends as </dict></array>. Stacks
        // deeper than 64 always get here, so deep nesting also arrives with its end tags.
        while (!open.empty()) {
            out += open.back() == 'd' ? "</dict>" : "</array>";
            open.pop_back();
        }
        out += "</plist>";
    }
    return out;
}

void check(bool ok) {
    // Abort works in builds that disable assert, and the fuzzer records it as a crash.
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    // An odd first byte selects the generator. A document starting with "<" (0x3C, even) is
    // therefore read as it stands.
    const bool generated = size > 0 && (data[0] & 1);
    QByteArray xml;
    if (generated) {
        // Drops the choosing byte so that it does not also steer the generator.
        in.byte();
        xml = generate(in);
    } else {
        xml = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    ns::Error error;
    ns::PropertyListFormat read = ns::PropertyListFormat::Binary;
    const ns::Value plist = ns::PropertyList::read(xml, &error, &read);
    // Exactly one of the two must hold: a value, or an error that explains its absence.
    check(plist.isNil() == error.isSet());
    // Text in the old form may hold characters XML cannot carry; it has a target of its own.
    if (!plist.isNil() && read != ns::PropertyListFormat::OpenStep) {
        // What was read writes back in either format and reads back equal.
        for (ns::PropertyListFormat format : {ns::PropertyListFormat::Binary, ns::PropertyListFormat::Xml}) {
            ns::Error writeError;
            const QByteArray bytes = ns::PropertyList::write(plist, format, &writeError);
            check(!bytes.isEmpty());
            check(ns::PropertyList::read(bytes).isEqual(plist));
        }
    }
    // Runs even when the list was refused. The result is dropped, since only crashes, leaks and
    // overuse matter here.
    ns::Error archiveError;
    (void)ns::KeyedUnarchiver::unarchivedValueWithData(xml, &archiveError);
    return 0;
}
