/*
 * Parses the text form of a property list in one forward pass and reports it to a
 * PropertyListBuilder as open, key, scalar and close calls, so no tree is built here. The bytes
 * are first brought to UTF-8; then a reader walks them with one position and a stack of frames,
 * each frame recording what its container expects next. Scalars go to the builder whole, while
 * containers are pushed and later closed by the same loop, so nesting never uses the call stack.
 * The first failure, from the text or from the builder, ends the read.
 */
#include "platform/ns/PropertyListOpenStep.h"

#include "platform/ns/KeyedUnarchiver.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ns {

namespace {

// UTF-16 text (with its byte-order mark) as UTF-8; anything else as it is, without a UTF-8 mark.
QByteArray utf8Text(const QByteArray& data) {
    // The mark is cut off before decoding, since the byte order is already chosen from it: FF FE
    // 41 00 becomes the single byte 41.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder decode(data.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QString(decode(data.mid(2))).toUtf8();
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        return data.mid(3);
    return data;
}

bool isBareCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '/' || c == ':' || c == '.' || c == '-';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class OpenStepReader {
public:
    // Keeps references to the text and the builder, so both must outlive the reader.
    OpenStepReader(const QByteArray& text, PropertyListBuilder& builder, int maxDepth, bool bareNumbers)
        : t_(text), b_(builder), maxDepth_(maxDepth), bareNumbers_(bareNumbers) {}

    bool read(QString* why) {
        // Only fail() sets failure_. When a builder call returned false it is still empty, and the
        // builder is asked for the reason.
        if (!run()) {
            if (why)
                *why = failure_.isEmpty() ? b_.failure() : failure_;
            return false;
        }
        return true;
    }

private:
    // A dictionary cycles through KeyOrEnd, Equals, Value and Separator. An array alternates
    // ValueOrEnd and Separator and never uses Value, so a ')' right after "=" is not taken for an
    // end.
    enum class Expect { Value, KeyOrEnd, Equals, Separator, ValueOrEnd };
    struct Frame {
        bool dictionary;
        bool braceless;  // the strings-file form, ended by the end of the text
        Expect next;
    };

    bool run() {
        skipSpace();
        if (pos_ >= t_.size())  // nothing but space and comments: an empty strings file
            return b_.openDictionary() && b_.close();
        // The strings-file form: a key, then "=".
        if (t_[pos_] != '{' && t_[pos_] != '(' && t_[pos_] != '<') {
            // Looks ahead past the first string, then goes back so that the main loop reads the
            // key again and hands it to the builder. "name = x;" opens a dictionary; a lone "name"
            // is read as a string value.
            const qsizetype start = pos_;
            QString key;
            if (!scalarText(&key, nullptr))
                return false;
            skipSpace();
            const bool braceless = pos_ < t_.size() && t_[pos_] == '=';
            pos_ = start;
            if (braceless) {
                if (!b_.openDictionary())
                    return false;
                stack_.push_back({true, true, Expect::KeyOrEnd});
            }
        }
        // An empty stack means both "not begun" and "finished"; this flag tells them apart.
        bool topDone = false;
        while (true) {
            // A long text lets its thread step the read's progress (a window's events, its
            // Cancel) between one element and the next, as the archives do between objects.
            KeyedUnarchiver::ProgressScope::tick();
            skipSpace();
            if (stack_.empty()) {
                if (topDone) {
                    if (pos_ < t_.size())
                        return fail("text after the property list");
                    return true;
                }
                if (!value())
                    return false;
                // A scalar leaves the stack empty and is the whole list. A container has just been
                // pushed, and its closing sets topDone later.
                topDone = stack_.empty();
                continue;
            }
            Frame& f = stack_.back();
            // The end shows as a zero byte, which the text may also contain, so tests for the end
            // compare pos_ instead of c.
            const char c = pos_ < t_.size() ? t_[pos_] : '\0';
            if (pos_ >= t_.size() && !f.braceless)
                return fail(f.dictionary ? "a dictionary that is not closed with \"}\"" : "an array that is not closed with \")\"");
            switch (f.next) {
            case Expect::KeyOrEnd:
                if (f.braceless ? pos_ >= t_.size() : c == '}') {
                    if (!f.braceless)
                        ++pos_;
                    if (!closeContainer())
                        return false;
                    topDone = stack_.empty();
                    break;
                }
                {
                    QString key;
                    if (!scalarText(&key, nullptr))
                        return false;
                    if (!b_.key(key))
                        return false;
                    f.next = Expect::Equals;
                }
                break;
            case Expect::Equals:
                if (c != '=')
                    return fail("a dictionary key without \"=\"");
                ++pos_;
                f.next = Expect::Value;
                break;
            case Expect::Value:
            case Expect::ValueOrEnd:
                // ValueOrEnd holds at the start of an array and after a comma, so both "()" and
                // "(a, b,)" are accepted.
                if (f.next == Expect::ValueOrEnd && c == ')') {
                    ++pos_;
                    if (!closeContainer())
                        return false;
                    topDone = stack_.empty();
                    break;
                }
                if (pos_ >= t_.size())
                    return fail("a dictionary entry without its value");
                f.next = Expect::Separator;  // set before a container is pushed on top
                // Do not touch f after this call: a push can reallocate stack_ and leave the
                // reference dangling.
                if (!value())
                    return false;
                break;
            case Expect::Separator:
                if (f.dictionary) {
                    // Each entry ends with ";"; the last may go without before "}".
                    if (c == ';') {
                        ++pos_;
                        f.next = Expect::KeyOrEnd;
                    } else if (f.braceless ? pos_ >= t_.size() : c == '}') {
                        // The '}' is not consumed here; KeyOrEnd meets it on the next turn and
                        // does the closing.
                        f.next = Expect::KeyOrEnd;
                    } else {
                        return fail("a dictionary entry without \";\"");
                    }
                } else if (c == ',') {
                    ++pos_;
                    f.next = Expect::ValueOrEnd;
                } else if (c == ')') {
                    ++pos_;
                    if (!closeContainer())
                        return false;
                    topDone = stack_.empty();
                } else {
                    return fail("array elements not separated by \",\"");
                }
                break;
            }
        }
    }

    bool closeContainer() {
        // Callers' references to the top frame end here; afterwards they may look only at stack_.
        stack_.pop_back();
        return b_.close();
    }

    // One value at pos_: a container is opened and pushed; a scalar handed over whole.
    bool value() {
        if (pos_ >= t_.size())
            return fail("a value is missing");
        const char c = t_[pos_];
        if (c == '{' || c == '(') {
            // Counts the containers already open, a braceless dictionary included. With a limit of
            // 2, "((a))" passes and the third "(" of "(((a)))" is refused.
            if (int(stack_.size()) >= maxDepth_)
                return fail("nesting deeper than allowed");
            ++pos_;
            const bool dictionary = c == '{';
            if (!(dictionary ? b_.openDictionary() : b_.openArray()))
                return false;
            stack_.push_back({dictionary, false, dictionary ? Expect::KeyOrEnd : Expect::ValueOrEnd});
            return true;
        }
        if (c == '<')
            return data();
        const qsizetype start = pos_;
        QString text;
        bool quoted = false;
        if (!scalarText(&text, &quoted))
            return false;
        // Bare text has no escapes, so the token can be scanned in place between start and pos_.
        // "1.2.3" and "2024-01-05" begin like numbers but leave q short of last, and stay strings.
        if (bareNumbers_ && !quoted) {
            // A number is -?digits(.digits)?([eE]-?digits)?; told from the bytes, without
            // building a pattern match per value.
            const char* const first = t_.constData() + start;
            const char* const last = t_.constData() + pos_;
            const auto digits = [last](const char* p) {
                const char* q = p;
                while (q < last && *q >= '0' && *q <= '9')
                    ++q;
                return q;
            };
            const char* p = first < last && *first == '-' ? first + 1 : first;
            const char* q = digits(p);
            bool number = q > p;
            bool integral = number;
            // A digit must follow the point: "1.5" is a real, "1." stays a string.
            if (number && q < last && *q == '.') {
                integral = false;
                const char* f = digits(q + 1);
                number = f > q + 1;
                q = f;
            }
            if (number && q < last && (*q == 'e' || *q == 'E')) {
                integral = false;
                const char* e = q + 1 < last && q[1] == '-' ? q + 2 : q + 1;
                q = digits(e);
                number = q > e;
            }
            if (number && q == last) {
                // An integer outside the signed 64-bit range makes from_chars report an error and
                // goes on to the real below: 9223372036854775808 becomes about 9.22e18. A number
                // too large for a finite double ends up as a string.
                std::int64_t integer = 0;
                if (integral && std::from_chars(first, last, integer).ec == std::errc())
                    return b_.integer(integer, false);
                bool isReal = false;
                const double real = text.toDouble(&isReal);
                if (isReal && std::isfinite(real))
                    return b_.real(real);
            }
        }
        return b_.string(text);
    }

    bool data() {
        ++pos_;  // '<'
        QByteArray bytes;
        // The first digit of a pair waits here; -1 means none is pending. Space may even split a
        // pair: "<0f b d>" gives the bytes 0F and BD.
        int high = -1;
        while (true) {
            if (pos_ >= t_.size())
                return fail("data that is not closed with \">\"");
            const char c = t_[pos_++];
            if (c == '>')
                break;
            // The mask works because kStepBytes is a power of two.
            if ((pos_ & (kStepBytes - 1)) == 0)
                KeyedUnarchiver::ProgressScope::poll();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                continue;
            const int v = hexValue(c);
            if (v < 0)
                return fail("data with a character that is no hexadecimal digit");
            if (high < 0) {
                high = v;
            } else {
                bytes.append(char(high << 4 | v));
                high = -1;
            }
        }
        if (high >= 0)
            return fail("data with an odd number of hexadecimal digits");
        return b_.data(bytes);
    }

    // A quoted or bare string at pos_.
    bool scalarText(QString* out, bool* quoted) {
        if (pos_ >= t_.size())
            return fail("a string is missing");
        const char q = t_[pos_];
        if (q == '"' || q == '\'') {
            // Written only for a quoted string, so the caller has to start it at false.
            if (quoted)
                *quoted = true;
            return quotedText(out);
        }
        const qsizetype start = pos_;
        while (pos_ < t_.size() && isBareCharacter(t_[pos_]))
            ++pos_;
        // An empty run means something like ';' stands where a key or value belongs; without this
        // test it would pass as an empty string.
        if (pos_ == start)
            return fail("a character that starts no value");
        *out = QString::fromLatin1(t_.constData() + start, pos_ - start);
        return true;
    }

    bool quotedText(QString* out) {
        const char quote = t_[pos_++];
        QString text;
        // Start of the stretch not yet decoded. Decoding whole stretches keeps multi-byte UTF-8
        // characters together, and since their bytes are all 0x80 or above, none is mistaken for a
        // quote or a backslash.
        qsizetype run = pos_;
        const auto flush = [&] {
            text += QString::fromUtf8(t_.constData() + run, pos_ - run);
        };
        while (true) {
            if (pos_ >= t_.size())
                return fail("a string that is not closed");
            const char c = t_[pos_];
            if (c == quote) {
                flush();
                ++pos_;
                break;
            }
            if (c != '\\') {
                ++pos_;
                if ((pos_ & (kStepBytes - 1)) == 0)
                    KeyedUnarchiver::ProgressScope::poll();
                continue;
            }
            flush();
            ++pos_;
            if (pos_ >= t_.size())
                return fail("a string that is not closed");
            const char e = t_[pos_++];
            switch (e) {
            case 'a': text += QChar(7); break;
            case 'b': text += QChar(8); break;
            case 'f': text += QChar(12); break;
            case 'n': text += QChar(10); break;
            case 'r': text += QChar(13); break;
            case 't': text += QChar(9); break;
            case 'v': text += QChar(11); break;
            case 'U': {
                // One to four digits make one UTF-16 unit, so a character beyond U+FFFF takes two
                // escapes in a row, as in \UD83D\UDE00.
                unsigned code = 0;
                int digits = 0;
                while (digits < 4 && pos_ < t_.size() && hexValue(t_[pos_]) >= 0) {
                    code = code * 16 + unsigned(hexValue(t_[pos_++]));
                    ++digits;
                }
                if (digits == 0)
                    return fail("a \\U escape without hexadecimal digits");
                text += QChar(char16_t(code));
                break;
            }
            default:
                // Up to three octal digits: \101 is 64 + 0 + 1 = 65, 'A'. The mask keeps the low
                // byte, so \777 (511) gives 255.
                if (e >= '0' && e <= '7') {
                    unsigned code = unsigned(e - '0');
                    for (int digits = 1; digits < 3 && pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '7'; ++digits)
                        code = code * 8 + unsigned(t_[pos_++] - '0');
                    text += QChar(char16_t(code & 0xFF));
                } else {
                    // \" \' \\ \? and an escaped line break stand for themselves.
                    text += QChar::fromLatin1(e);
                }
            }
            // The next stretch starts after the escape; otherwise flush() would add the escape's
            // own characters too.
            run = pos_;
        }
        *out = std::move(text);
        return true;
    }

    void skipSpace() {
        while (pos_ < t_.size()) {
            const char c = t_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '/') {
                while (pos_ < t_.size() && t_[pos_] != '\n')
                    ++pos_;
            } else if (c == '/' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '*') {
                const qsizetype end = t_.indexOf("*/", pos_ + 2);
                pos_ = end < 0 ? t_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    bool fail(const char* what) {
        const qsizetype line = t_.left(pos_).count('\n') + 1;
        failure_ = QStringLiteral("The property list's text is malformed at line %1: %2.").arg(line).arg(QLatin1String(what));
        return false;
    }

    // Within one long string or data item, the read's progress is stepped every so many bytes.
    static constexpr qsizetype kStepBytes = qsizetype(1) << 20;

    const QByteArray& t_;
    PropertyListBuilder& b_;
    int maxDepth_;
    bool bareNumbers_;
    qsizetype pos_ = 0;
    std::vector<Frame> stack_;
    QString failure_;
};

} // namespace

// Looks at the first 4096 bytes only, an even number, so no UTF-16 unit is cut in half. Text-form
// data also begins with '<', but a hexadecimal digit, space or '>' follows, so it matches none of
// the three openings.
bool looksLikeXmlPropertyList(const QByteArray& data) {
    const QByteArray text = utf8Text(data.left(4096));
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return text.mid(i).startsWith("<?xml") || text.mid(i).startsWith("<!") || text.mid(i).startsWith("<plist");
}

// When this returns false, the builder may already have received part of the list.
bool readOpenStepPropertyList(const QByteArray& data, PropertyListBuilder& builder, int maxDepth, bool bareNumbers,
                              QString* why) {
    const QByteArray text = utf8Text(data);
    return OpenStepReader(text, builder, maxDepth, bareNumbers).read(why);
}

} // namespace ns
