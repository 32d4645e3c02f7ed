// Fuzzes the keyed unarchiver with archives built from the fuzzer's bytes rather than the
// bytes themselves: random bytes rarely make the shapes that cost a reader dearly. The bytes
// choose entries of "$objects" one after another — numbers, strings inline and by
// reference, collections and sets of earlier entries (shared many times over), chains of
// arrays each holding the next twice, equal chains in one set, dictionaries, attributed
// strings whose runs share dictionaries, index sets and paths from raw range data, value
// boxes, colours, paths, model objects with every coder type and nested archives — with
// references now and then out of range, forward or cyclic. Each archive is decoded (binary or
// XML), and what decodes is archived and decoded again.
#include "FuzzBytes.h"
#include "FuzzModel.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "support/HandMadeArchive.h"

#include <vector>

namespace {

using fuzzbytes::Bytes;
using handmade::Archive;

// One run makes 0 to 2999 entries of its own choosing, though a chain or a string reference adds
// further objects beyond that count.
constexpr int kMaxEntries = 3000;
// Collections may be far longer than the input, because one chosen entry can be listed thousands
// of times for a handful of bytes.
constexpr std::uint32_t kMaxElements = 3000;

// Builds one archive from the front of the byte stream. entry() adds an object and hands back its
// reference, archive() records it in made_, and later entries reach back to it through pick(), so
// sharing and depth grow as the archive does.
class Generator {
public:
    Generator(Bytes& in, int nesting) : in_(in), nesting_(nesting) {}

    QByteArray archive() {
        // The loop also stops when the bytes run out, since every further entry would read zeros
        // and be the number 0.
        const int entries = int(in_.below(kMaxEntries));
        for (int i = 0; i < entries && !in_.empty(); ++i)
            made_.push_back(entry());
        // The last entry is the usual root because it tends to reach many earlier ones. If the
        // entries used up the input, both bytes read here are 0, so the root is the last entry and
        // the format is XML; binary needs bytes left over.
        const std::uint64_t root = made_.empty() ? a_.number(1) : (in_.byte() < 200 ? made_.back() : pick());
        return a_.bytes(root, in_.byte() < 40 ? ns::PropertyListFormat::Xml : ns::PropertyListFormat::Binary);
    }

private:
    // An earlier entry, mostly; now and then one out of range, ahead, or $null.
    std::uint64_t pick() {
        // Values 0, 1 and 2 are the broken cases, each one chance in 256. A spent input also reads
        // 0, so picks made after its end all point at the archive's current size.
        const std::uint8_t how = in_.byte();
        if (how == 0) return a_.size() + in_.below(4); // out of range, or the next entries
        if (how == 1) return 0;
        if (how == 2) return a_.size(); // the entry being made: a cycle
        if (made_.empty()) return a_.number(0);
        // Reaches back over the latest 64 entries only, which favours deep nesting over wide, flat
        // archives. With 100 entries made, the offset is 0 to 63 and the pick falls between
        // made_[99] and made_[36].
        return made_[made_.size() - 1 - in_.below(std::uint32_t(std::min<std::size_t>(made_.size(), 64)))];
    }
    // Gives 0 to max references. In repeat mode the elements cost no more bytes, so about five
    // bytes can make a list of 3000. The first pick is drawn even when it goes unused.
    std::vector<std::uint64_t> picks(std::uint32_t max) {
        std::vector<std::uint64_t> out;
        const std::uint32_t n = in_.below(max + 1);
        const bool repeat = in_.byte() < 64; // one entry many times
        const std::uint64_t first = pick();
        for (std::uint32_t i = 0; i < n; ++i)
            out.push_back(repeat ? first : pick());
        return out;
    }
    Archive::Ref textItem() {
        return in_.byte() < 128 ? a_.text(in_.text(8)) : a_.uid(a_.string(in_.text(8)));
    }
    // Writes numbers seven bits to a byte, lowest group first, with the high bit set while more
    // follow: 300 becomes AC 02. The loop tests at its end so that 0 still writes one byte.
    QByteArray varints(std::uint32_t count) {
        QByteArray data;
        for (std::uint32_t i = 0; i < count; ++i) {
            // One number in sixteen uses all 64 bits and may take ten bytes; the others stay below
            // 1000.
            std::uint64_t v = in_.byte() < 16 ? in_.u64() : in_.below(1000);
            do {
                data.append(char((v & 0x7f) | (v > 0x7f ? 0x80 : 0)));
                v >>= 7;
            } while (v);
        }
        return data;
    }

    // Returns the reference of the finished object. Helper objects made on the way, such as key
    // strings and inner links, are not recorded in made_.
    std::uint64_t entry() {
        switch (in_.below(22)) {
        case 0:
            // The shift by 0 to 63 spreads the numbers over every magnitude; only an unshifted one
            // can be negative.
            return a_.number(std::int64_t(in_.u64() >> in_.below(64)));
        case 1:
            return a_.add(a_.real(double(std::int64_t(in_.u64())) / 65536.0));
        case 2:
            return a_.string(in_.text(16));
        case 3:
            return a_.add(a_.data(in_.text(16).toUtf8()));
        case 4:
            return a_.collection(in_.byte() & 1 ? "NSArray" : "NSMutableArray", picks(kMaxElements));
        case 5:
            return a_.collection(in_.byte() & 1 ? "NSSet" : "NSMutableSet", picks(kMaxElements));
        case 6:
            return a_.collection("NSOrderedSet", picks(kMaxElements));
        case 7: {
            const std::vector<std::uint64_t> values = picks(64);
            std::vector<std::uint64_t> keys;
            // The byte is read at every test, so each key costs one more. Only the test at i ==
            // values.size() can add a key, giving one key more than values; the loop ends there
            // even when a spent input keeps reading 0.
            for (std::size_t i = 0; i < values.size() + (in_.byte() == 0 ? 1 : 0); ++i)
                keys.push_back(in_.byte() < 250 ? a_.string(in_.text(4)) : pick());
            return a_.object("NSDictionary", {{"NS.keys", a_.refs(keys)}, {"NS.objects", a_.refs(values)}});
        }
        case 8: {
            // A chain of arrays, each holding the next one twice.
            std::uint64_t link = pick();
            // A depth of 3 gives 8 paths to the bottom and 63 gives 2^63, from one array per
            // level. A reader that follows every path instead of remembering decoded entries would
            // never finish.
            const std::uint32_t depth = in_.below(64);
            for (std::uint32_t i = 0; i < depth; ++i)
                link = a_.collection("NSArray", {link, link});
            return link;
        }
        case 9: {
            // Two chains, equal or not, in one set.
            std::uint64_t x = a_.number(in_.below(3)), y = a_.number(in_.below(3));
            // Both chains have the same depth and differ only if their bottom numbers do. The set
            // has to compare them, and a comparison that descends into both elements doubles its
            // work at each level.
            const std::uint32_t depth = in_.below(48);
            for (std::uint32_t i = 0; i < depth; ++i) {
                x = a_.collection("NSArray", {x, x});
                y = a_.collection("NSArray", {y, y});
            }
            return a_.collection(in_.byte() & 1 ? "NSSet" : "NSOrderedSet", {x, y});
        }
        case 10: {
            const QString text = in_.text(64);
            std::vector<std::uint64_t> lengths, attributes;
            // Run lengths are drawn without regard to the text: 255 runs of 3 cover 765 characters
            // where the text has at most 64, and runs of length 0 occur too.
            const std::uint32_t runs = in_.below(256);
            std::vector<std::uint64_t> dictionaries;
            for (std::uint32_t i = 0, n = 1 + in_.below(3); i < n; ++i) {
                static const char* const kNames[] = {
                    "NSKern",      "NSColor",  "NSFont", "NSParagraphStyle", "NSWritingDirection",
                    "NSUnderline", "NSShadow", "KVOther"};
                // The value is any earlier entry, so its type need not suit the attribute's name.
                dictionaries.push_back(
                    a_.object("NSDictionary", {{"NS.keys", a_.refs({a_.string(kNames[in_.below(8)])})},
                                               {"NS.objects", a_.refs({pick()})}}));
            }
            for (std::uint32_t i = 0; i < runs; ++i) {
                lengths.push_back(a_.number(in_.below(4)));
                attributes.push_back(
                    in_.byte() < 250 ? dictionaries[in_.below(std::uint32_t(dictionaries.size()))] : pick());
            }
            return a_.object(in_.byte() & 1 ? "NSAttributedString" : "NSMutableAttributedString",
                             {{"NSString", in_.byte() < 128 ? a_.text(text) : a_.uid(a_.string(text))},
                              {"KVRunLengths", a_.refs(lengths)},
                              {"NSAttributes", a_.refs(attributes)}});
        }
        case 11: {
            const std::uint32_t count = in_.below(4096);
            // A single range is stored as plain location and length fields instead of packed data.
            // The location can lie so near the integer limit that adding the length overflows.
            if (count == 1)
                return a_.object("NSIndexSet", {{"NSRangeCount", a_.integer(1)},
                                                {"NSLocation", a_.integer(std::int64_t(in_.u64()))},
                                                {"NSLength", a_.integer(std::int64_t(in_.below(1000)))}});
            // Each range needs two numbers. Now and then the data disagrees with the count: for 3
            // ranges it holds 0 to 7 numbers instead of 6.
            const std::uint32_t written = in_.byte() < 240 ? 2 * count : in_.below(2 * count + 2);
            return a_.object(
                in_.byte() & 1 ? "NSIndexSet" : "NSMutableIndexSet",
                {{"NSRangeCount", a_.integer(count)}, {"NSRangeData", a_.data(varints(written))}});
        }
        case 12: {
            const std::uint32_t length = in_.below(64);
            return a_.object("NSIndexPath",
                             {{"NSIndexPathLength", a_.integer(length)},
                              {length == 1 ? "NSIndexPathValue" : "NSIndexPathData",
                               length == 1 ? a_.integer(in_.below(100)) : a_.data(varints(length))}});
        }
        case 13:
            return a_.object("NSMutableString", {{"NS.string", textItem()}});
        case 14:
            return node();
        case 15: {
            static const char* const kTexts[] = {
                "{1, 2}", "{{1, 2}, {3, 4}}", "{1e308, -0}", "{nan, 1}", "{1,", ""};
            // Point, rectangle and range are all written whatever NS.special says, and both texts
            // come from one list, so a point may hold a rectangle's text or a cut-off one.
            return a_.object("NSValue", {{"NS.special", a_.integer(in_.below(14))},
                                         {"NS.pointval", a_.text(kTexts[in_.below(6)])},
                                         {"NS.rectval", a_.uid(a_.string(kTexts[in_.below(6)]))},
                                         {"NS.rangeval.location", a_.integer(std::int64_t(in_.u64()))},
                                         {"NS.rangeval.length", a_.integer(in_.below(9))}});
        }
        case 16: {
            static const char* const kComponents[] = {"1 0 0", "0.5 0.5 0.5 0.5", "1", "1 nan 0",
                                                      "",      "1 2 3 4 5"};
            // The colour space, the component key and the number of components are chosen
            // independently and may contradict each other.
            return a_.object("NSColor", {{"NSColorSpace", a_.integer(in_.below(6))},
                                         {in_.byte() & 1 ? "NSRGB" : "NSWhite",
                                          a_.data(QByteArray(kComponents[in_.below(6)]) + '\0')}});
        }
        case 17:
            return a_.object("NSNull", {});
        case 18: {
            QByteArray elements;
            // The number of 16-byte blocks after each leading byte does not depend on that byte,
            // so elements may have too little or too much data.
            for (std::uint32_t i = 0, n = in_.below(64); i < n; ++i)
                elements.append(char(in_.below(5)))
                    .append(QByteArray(int(in_.below(3)) * 16, char(in_.byte())));
            return a_.object("NSBezierPath",
                             {{"KVPathElements", a_.data(elements)}, {"NSLineWidth", a_.real(in_.byte())}});
        }
        case 19:
            return a_.object("NSDate", {{"NS.time", a_.real(double(std::int64_t(in_.u64())))}});
        case 20: {
            // A nested archive as data.
            if (nesting_ >= 2) return a_.number(2);
            // The nested generator takes its bytes from the same stream, and this one carries on
            // after it. It has its own objects, so references never cross between archives.
            // Nesting stops at two levels inside the outermost.
            Generator nested(in_, nesting_ + 1);
            return a_.add(a_.data(nested.archive()));
        }
        default:
            return a_.collection("NSArray", std::vector<std::uint64_t>(in_.below(kMaxElements), pick()));
        }
    }

    // Writes 0 to 13 fields under the keys FZNode registers. A key may come up twice, and absent
    // ones leave the decoder to cope without them.
    std::uint64_t node() {
        Archive::Fields fields;
        const std::uint32_t n = in_.below(14);
        for (std::uint32_t i = 0; i < n; ++i) {
            switch (in_.below(12)) {
            case 0:
                fields.push_back({"FZNameKey", textItem()});
                break;
            case 1:
                fields.push_back({"FZOpacityKey", a_.real(in_.byte() / 255.0)});
                break;
            case 2:
                fields.push_back({"FZCountKey", a_.integer(std::int64_t(in_.u64()))});
                break;
            case 3:
                fields.push_back({"FZVisibleKey", a_.integer(in_.below(2))});
                break;
            case 4:
                fields.push_back({"FZPositionKey", textItem()});
                break;
            case 5:
                fields.push_back({"FZFrameKey", a_.text("{{0, 1}, {2, 3}}")});
                break;
            case 6:
                // The reference may name anything, not just an array of nodes, and can lead back
                // to this node.
                fields.push_back({"FZChildrenKey", a_.uid(pick())});
                break;
            case 7:
                fields.push_back({"FZParentKey", a_.uid(pick())});
                break;
            case 8:
                fields.push_back({"FZExtraKey", a_.uid(pick())});
                break;
            case 9:
                // FZNode lists this as an alternative key for the same property as FZExtraKey, so
                // a node may carry either or both.
                fields.push_back({"FZOldExtraKey", a_.uid(pick())});
                break;
            case 10:
                // FZNode decodes this property as archived data, which the nested archives of
                // entry() can supply; other picks give it the wrong type.
                fields.push_back({"FZOptionsKey", a_.uid(pick())});
                break;
            default:
                fields.push_back({"FZSizeKey", a_.text("{4, 5}")});
                break;
            }
        }
        return a_.object("FZNode", fields);
    }

    Bytes& in_;
    const int nesting_;
    Archive a_;
    std::vector<std::uint64_t> made_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const QByteArray archive = Generator(in, 0).archive();
    ns::Error error;
    // The error is not examined, since most broken references are expected to fail; only a crash,
    // a hang or a leak counts.
    const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(archive, &error);
    if (!root.isNil()) {
        // What was decoded archives again and decodes again.
        const QByteArray again = ns::KeyedArchiver::archivedDataWithRootObject(root);
        if (!again.isEmpty()) (void)ns::KeyedUnarchiver::unarchivedValueWithData(again);
    }
    // Nodes that hold each other would outlive the run and be reported as leaks. This comes after
    // both decodes so that it reaches the nodes of each.
    fuzzmodel::FZNode::breakCycles();
    return 0;
}
