#include "platform/svg/SVGXmlScan.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace svg {

namespace {

// Sums and products past this stay here: far beyond any budget, and never overflowing.
constexpr qint64 kSaturated = std::numeric_limits<qint64>::max() / 4;

qint64 addSaturated(qint64 a, qint64 b) { return std::min(kSaturated, a + b); }

qint64 multiplySaturated(qint64 a, qint64 b) {
    if (a == 0 || b == 0)
        return 0;
    return a > kSaturated / b ? kSaturated : a * b;
}

// The fewest characters an attribute takes in a tag (a="").
constexpr qint64 kShortestAttribute = 4;

// Entity names and references longer than this are not looked at as references (a name that
// long is no entity the DTD could have declared within the file's size anyway).
constexpr qsizetype kLongestReference = 1024;

template <class C>
class Scan {
public:
    using Text = std::basic_string<C>;
    using View = std::basic_string_view<C>;

    Scan(const C* begin, const C* end, qint64 fileBytes, const XmlLimits& limits)
        : begin_(begin), end_(end), limits_(limits), budget_(expandedCharacterBudget(fileBytes, limits)) {}

    QString refusal() {
        const C* body = readProlog();
        if (!refusal_.isEmpty())
            return refusal_;
        if (defaultAttributes_ > limits_.maxAttributesPerElement)
            return QStringLiteral("The file's DTD gives its elements more than %1 attributes.")
                .arg(limits_.maxAttributesPerElement);
        if (!entities_.empty() && !measureEntities())
            return refusal_;
        qint64 tags = 0;
        if (!countAttributes(body, end_, &tags))
            return refusal_;
        if (!entities_.empty() || defaultExpansion_ > 0) {
            // Default attribute values are added to every start tag.
            qint64 expanded = multiplySaturated(defaultExpansion_, tags);
            if (!entities_.empty())
                expanded = addSaturated(expanded, referencedExpansion(body));
            if (expanded > budget_)
                return tooMuchExpansion();
        }
        return QString();
    }

private:
    struct Entity {
        Text text;  // the replacement text: character references are replaced when declared
        std::vector<int> references;  // the declared entities it refers to, by index
        qint64 plain = 0;             // its characters that are no such reference
        qint64 length = -1;           // what it expands to; -1 until measured
    };

    static bool isSpace(C c) { return c == C(' ') || c == C('\t') || c == C('\n') || c == C('\r'); }

    static const C* findChar(const C* p, const C* end, C c) {
        if (p >= end)
            return nullptr;
        if constexpr (sizeof(C) == 1) {
            return static_cast<const C*>(std::memchr(p, c, std::size_t(end - p)));
        } else {
            const C* found = std::find(p, end, c);
            return found == end ? nullptr : found;
        }
    }

    static bool startsWith(const C* p, const C* end, std::string_view word) {
        if (end - p < qsizetype(word.size()))
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (p[i] != C(word[i]))
                return false;
        return true;
    }

    // Just past the first `word` from `p`, or the end.
    static const C* past(const C* p, const C* end, std::string_view word) {
        while ((p = findChar(p, end, C(word[0])))) {
            if (startsWith(p, end, word))
                return p + word.size();
            ++p;
        }
        return end;
    }

    static const C* skipSpaces(const C* p, const C* end) {
        while (p < end && isSpace(*p))
            ++p;
        return p;
    }

    // The first `a` or `b` from `p` outside quoted literals, or the end.
    static const C* outsideQuotes(const C* p, const C* end, C a, C b) {
        C quote = 0;
        for (; p < end; ++p) {
            const C c = *p;
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == C('"') || c == C('\'')) {
                quote = c;
            } else if (c == a || c == b) {
                return p;
            }
        }
        return end;
    }

    // Just past the '>' that closes a declaration or tag, quoted literals skipped.
    static const C* pastClose(const C* p, const C* end) {
        const C* close = outsideQuotes(p, end, C('>'), C('>'));
        return close < end ? close + 1 : end;
    }

    // The XML declaration, comments and processing instructions, and the DTD when there is one;
    // where the document element's markup begins.
    const C* readProlog() {
        const C* p = begin_;
        if constexpr (sizeof(C) > 1) {
            if (p < end_ && *p == C(0xFEFF))
                ++p;
        } else if (startsWith(p, end_, "\xEF\xBB\xBF")) {
            p += 3;
        }
        for (;;) {
            p = skipSpaces(p, end_);
            if (startsWith(p, end_, "<?"))
                p = past(p + 2, end_, "?>");
            else if (startsWith(p, end_, "<!--"))
                p = past(p + 4, end_, "-->");
            else if (startsWith(p, end_, "<!DOCTYPE"))
                return readDoctype(p + 9);
            else
                return p;
        }
    }

    // The document type declaration from just past its keyword; where it ends.
    const C* readDoctype(const C* p) {
        // Its name and external identifier, up to the internal subset or the end.
        p = outsideQuotes(p, end_, C('>'), C('['));
        if (p >= end_)
            return end_;
        if (*p++ == C('>'))
            return p;
        for (;;) {
            p = skipSpaces(p, end_);
            if (p >= end_)
                return end_;
            if (*p == C(']'))
                return pastClose(p + 1, end_);
            if (startsWith(p, end_, "<!--")) {
                p = past(p + 4, end_, "-->");
            } else if (startsWith(p, end_, "<?")) {
                p = past(p + 2, end_, "?>");
            } else if (startsWith(p, end_, "<!ENTITY")) {
                p = readEntity(p + 8);
            } else if (startsWith(p, end_, "<!ATTLIST")) {
                p = readAttributeList(p + 9);
            } else if (startsWith(p, end_, "<!")) {
                p = pastClose(p + 2, end_);
            } else if (*p == C('%')) {
                // A parameter entity's reference: the reader refuses parameter entities.
                const C* semicolon = findChar(p, end_, C(';'));
                p = semicolon ? semicolon + 1 : end_;
            } else {
                // Not a DTD the reader reads: it says so itself.
                return end_;
            }
        }
    }

    // An entity declaration from just past its keyword; where it ends. Internal general
    // entities are kept (the first declaration of a name counts); parameter and external
    // entities are refused by the reader.
    const C* readEntity(const C* p) {
        p = skipSpaces(p, end_);
        if (p < end_ && *p == C('%'))
            return pastClose(p, end_);
        const C* nameStart = p;
        while (p < end_ && !isSpace(*p) && *p != C('>') && *p != C('"') && *p != C('\''))
            ++p;
        const View name(nameStart, std::size_t(p - nameStart));
        p = skipSpaces(p, end_);
        if (p >= end_ || (*p != C('"') && *p != C('\'')))
            return pastClose(p, end_);
        const C quote = *p;
        const C* close = findChar(p + 1, end_, quote);
        if (!close)
            return end_;
        if (!name.empty() && !names_.contains(Text(name))) {
            names_.emplace(Text(name), int(entities_.size()));
            entities_.push_back({replacementText(p + 1, close), {}, 0, -1});
        }
        return pastClose(close + 1, end_);
    }

    // An attribute-list declaration from just past its keyword; where it ends. Each quoted
    // literal in it is an attribute's default value, added to the elements that lack it.
    const C* readAttributeList(const C* p) {
        for (; p < end_; ++p) {
            if (*p == C('>'))
                return p + 1;
            if (*p != C('"') && *p != C('\''))
                continue;
            const C* close = findChar(p + 1, end_, *p);
            if (!close)
                return end_;
            ++defaultAttributes_;
            defaultLiterals_.push_back(replacementText(p + 1, close));
            p = close;
        }
        return end_;
    }

    // A literal's text with its character references replaced (as a declaration does); only
    // characters that are markup matter here, so any other referenced character stands as 'x'.
    static Text replacementText(const C* p, const C* end) {
        Text text;
        text.reserve(std::size_t(end - p));
        while (p < end) {
            if (*p == C('&') && end - p > 2 && p[1] == C('#')) {
                const C* semicolon = findChar(p, end, C(';'));
                if (semicolon && semicolon - p <= 12) {
                    const bool hex = p[2] == C('x');
                    unsigned value = 0;
                    for (const C* d = p + (hex ? 3 : 2); d < semicolon; ++d) {
                        const unsigned c = unsigned(*d);
                        const unsigned digit = c >= '0' && c <= '9'   ? c - '0'
                                               : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                            : 99;
                        if (digit == 99)
                            break;
                        value = std::min(value * (hex ? 16 : 10) + digit, 0x110000u);
                    }
                    text.push_back(value < 128 && value > 0 ? C(value) : C('x'));
                    p = semicolon + 1;
                    continue;
                }
            }
            text.push_back(*p++);
        }
        return text;
    }

    // The name of the reference that starts at `p` ('&'), and just past its ';'; an empty
    // name for a character reference or what is no reference.
    static View referenceAt(const C* p, const C* end, const C** after) {
        const C* q = p + 1;
        const C* limit = std::min(end, q + kLongestReference);
        while (q < limit && *q != C(';') && *q != C('&') && *q != C('<') && !isSpace(*q))
            ++q;
        *after = q < limit && *q == C(';') ? q + 1 : p + 1;
        if (*after == p + 1 || q == p + 1 || p[1] == C('#'))
            return View();
        return View(p + 1, std::size_t(q - p - 1));
    }

    // What a reference to `name` adds, besides the declared entities: the five predefined
    // ones a character, an unknown one its own text (the reader leaves it as written).
    static qint64 undeclaredLength(View name) {
        static constexpr std::string_view predefined[] = {"lt", "gt", "amp", "apos", "quot"};
        for (std::string_view p : predefined)
            if (name.size() == p.size() && std::equal(name.begin(), name.end(), p.begin(),
                                                      [](C a, char b) { return a == C(b); }))
                return 1;
        return qint64(name.size()) + 2;
    }

    // Each entity's references and length; refuses when a text of one holds a tag with too
    // many attributes.
    bool measureEntities() {
        for (Entity& e : entities_) {
            const C* p = e.text.data();
            const C* const end = p + e.text.size();
            while (p < end) {
                const C* amp = findChar(p, end, C('&'));
                if (!amp) {
                    e.plain += end - p;
                    break;
                }
                e.plain += amp - p;
                const C* after = nullptr;
                const View name = referenceAt(amp, end, &after);
                const auto found = name.empty() ? names_.end() : names_.find(Text(name));
                if (found != names_.end())
                    e.references.push_back(found->second);
                else
                    e.plain += name.empty() ? after - amp : undeclaredLength(name);
                p = after;
            }
            qint64 tags = 0;
            if (!countAttributes(e.text.data(), end, &tags))
                return false;
        }
        // Depth first without recursion: an entity's length once those it refers to are known.
        // One that refers back to itself expands without end.
        struct Open {
            int entity;
            std::size_t next;
        };
        std::vector<Open> open;
        std::vector<bool> opened(entities_.size(), false);
        for (std::size_t first = 0; first < entities_.size(); ++first) {
            if (entities_[first].length >= 0)
                continue;
            open.push_back({int(first), 0});
            opened[first] = true;
            while (!open.empty()) {
                Open& top = open.back();
                Entity& e = entities_[std::size_t(top.entity)];
                if (top.next < e.references.size()) {
                    const int r = e.references[top.next++];
                    if (entities_[std::size_t(r)].length >= 0)
                        continue;
                    if (opened[std::size_t(r)]) {
                        entities_[std::size_t(r)].length = kSaturated;  // a cycle
                        continue;
                    }
                    opened[std::size_t(r)] = true;
                    open.push_back({r, 0});
                    continue;
                }
                qint64 length = e.plain;
                for (int r : e.references)
                    length = addSaturated(length, std::max<qint64>(0, entities_[std::size_t(r)].length));
                // Left unknown by a cycle through it: it expands without end.
                e.length = std::max(e.length, length);
                open.pop_back();
            }
        }
        for (const Text& literal : defaultLiterals_)
            defaultExpansion_ = addSaturated(defaultExpansion_, expansionOf(literal.data(), literal.data() + literal.size()));
        return true;
    }

    // What the references from `p` to `end` expand to, comments, CDATA sections and processing
    // instructions aside.
    qint64 expansionOf(const C* p, const C* end) const {
        qint64 total = 0;
        while (p < end && total <= budget_) {
            const C c = *p;
            if (c == C('<')) {
                if (startsWith(p, end, "<!--"))
                    p = past(p + 4, end, "-->");
                else if (startsWith(p, end, "<![CDATA["))
                    p = past(p + 9, end, "]]>");
                else if (startsWith(p, end, "<?"))
                    p = past(p + 2, end, "?>");
                else
                    ++p;
                continue;
            }
            if (c != C('&')) {
                ++p;
                continue;
            }
            const C* after = nullptr;
            const View name = referenceAt(p, end, &after);
            if (!name.empty())
                if (const auto found = names_.find(Text(name)); found != names_.end())
                    total = addSaturated(total, entities_[std::size_t(found->second)].length);
            p = after;
        }
        return total;
    }

    qint64 referencedExpansion(const C* body) const { return expansionOf(body, end_); }

    // Counts the start tags from `p` to `end` and refuses one with more attributes than the
    // cap (with those the DTD adds) or a value longer than its cap. Attribute values hold no
    // '<', so a tag ends before the next one: a span too short for either is not looked into.
    bool countAttributes(const C* p, const C* end, qint64* tags) {
        const int most = limits_.maxAttributesPerElement - defaultAttributes_;
        const qint64 worthLooking = std::min(kShortestAttribute * (qint64(most) + 1), limits_.maxValueLength);
        while ((p = findChar(p, end, C('<')))) {
            if (startsWith(p, end, "<!--")) {
                p = past(p + 4, end, "-->");
                continue;
            }
            if (startsWith(p, end, "<![CDATA[")) {
                p = past(p + 9, end, "]]>");
                continue;
            }
            if (startsWith(p, end, "<?")) {
                p = past(p + 2, end, "?>");
                continue;
            }
            const C* next = findChar(p + 1, end, C('<'));
            const C* spanEnd = next ? next : end;
            if (p + 1 < end && *(p + 1) != C('/') && *(p + 1) != C('!')) {
                ++*tags;
                if (spanEnd - p > worthLooking && !checkTag(p + 1, spanEnd, most))
                    return false;
            }
            p = spanEnd;
        }
        return true;
    }

    // Looks at a start tag from just past its '<' to its end (or `end`): its attributes,
    // counted by their '=' outside quoted values, and the length of each value. False (and
    // the refusal) when there are more than `most` or a value is longer than its cap.
    bool checkTag(const C* p, const C* end, int most) {
        int count = 0;
        const C* nameEnd = p;  // just past the name of the attribute whose value comes next
        for (; p < end; ++p) {
            const C c = *p;
            if (c == C('"') || c == C('\'')) {
                const C* close = findChar(p + 1, end, c);
                const C* valueEnd = close ? close : end;
                if (valueEnd - p - 1 > limits_.maxValueLength && !valueMayBe(nameEnd, valueEnd - p - 1))
                    return false;
                if (!close)
                    break;
                p = close;
            } else if (c == C('=')) {
                if (++count > most) {
                    refusal_ = QStringLiteral("An element of the file has more than %1 attributes.")
                                   .arg(limits_.maxAttributesPerElement);
                    return false;
                }
                nameEnd = p;
            } else if (c == C('>')) {
                break;
            }
        }
        return true;
    }

    // Whether a value of `length` characters may stand in the attribute whose name ends just
    // before `nameEnd` (blanks before its '=' aside); sets the refusal when not.
    bool valueMayBe(const C* nameEnd, qint64 length) {
        const C* q = nameEnd;
        while (q > begin_ && isSpace(*(q - 1)))
            --q;
        const C* const stop = q;
        while (q > begin_ && !isSpace(*(q - 1)) && *(q - 1) != C('<') && *(q - 1) != C('"') && *(q - 1) != C('\''))
            --q;
        QString name;
        if constexpr (sizeof(C) == 1)
            name = QString::fromUtf8(q, stop - q);
        else
            name = QString::fromUtf16(q, stop - q);
        const qint64 most = mayHoldLongValue(name) ? limits_.maxAttributeLength : limits_.maxValueLength;
        if (length <= most)
            return true;
        refusal_ = QStringLiteral("The attribute \"%1\" is longer than %2 characters.").arg(name.left(64)).arg(most);
        return false;
    }

    QString tooMuchExpansion() const {
        return QStringLiteral("The file's entity references expand to more than %1 characters.").arg(budget_);
    }

    const C* const begin_;
    const C* const end_;
    const XmlLimits& limits_;
    const qint64 budget_;
    QString refusal_;
    std::vector<Entity> entities_;
    std::unordered_map<Text, int> names_;
    int defaultAttributes_ = 0;
    std::vector<Text> defaultLiterals_;
    qint64 defaultExpansion_ = 0;
};

// The encoding of a file whose characters take more than one byte each, by its byte order
// mark or by where the zero bytes of its first characters lie; nullopt for the encodings in
// which markup is ASCII bytes.
std::optional<QStringConverter::Encoding> wideEncoding(const QByteArray& bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    const auto b = [&](int i) { return quint8(bytes[i]); };
    if ((b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF) || (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) != 0))
        return QStringConverter::Utf32BE;
    if ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) || (b(0) != 0 && b(1) == 0 && b(2) == 0 && b(3) == 0))
        return QStringConverter::Utf32LE;
    if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) != 0))
        return QStringConverter::Utf16BE;
    if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) != 0 && b(1) == 0))
        return QStringConverter::Utf16LE;
    return std::nullopt;
}

} // namespace

qint64 expandedCharacterBudget(qint64 fileBytes, const XmlLimits& limits) {
    return std::max(limits.expandedCharactersFloor, fileBytes * limits.expandedCharactersPerByte);
}

QString refusalBeforeReading(const QByteArray& bytes, const XmlLimits& limits) {
    if (const std::optional<QStringConverter::Encoding> wide = wideEncoding(bytes)) {
        QStringDecoder decode(*wide);
        const QString text = decode(bytes);
        const auto* begin = reinterpret_cast<const char16_t*>(text.utf16());
        return Scan<char16_t>(begin, begin + text.size(), bytes.size(), limits).refusal();
    }
    const char* begin = bytes.constData();
    return Scan<char>(begin, begin + bytes.size(), bytes.size(), limits).refusal();
}

} // namespace svg
