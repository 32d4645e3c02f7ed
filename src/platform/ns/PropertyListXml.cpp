/*
 * Turns XML property lists into builder calls, and values back into XML. On the way in, XmlReader
 * pulls tokens, checks that they form a property list, decodes scalar text with the parse helpers
 * and forwards the result to the builder at once. On the way out, measureExpansion first prices
 * the containers that are shared in memory, and XmlWriter walks the value if the price is within
 * budget. Reader and writer both keep an explicit stack of open containers and the first failure
 * in why_; a non-empty why_ ends their loops and becomes the caller's *why. Both objects hold the
 * state of a single run, so the entry points at the end make a new one per call.
 */
#include "platform/ns/PropertyListXml.h"

#include "platform/ns/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace ns {

namespace {

// 2001-01-01T00:00:00Z in Unix seconds: property-list dates count from there.
constexpr double kXmlDateEpochUnix = 978307200.0;

// ---- Reading ----

enum class Element { Plist, Array, Dict, Key, String, Integer, Real, True, False, Date, Data, Unknown };

// The match is exact and case-sensitive. An unlisted name gives Unknown, which startElement()
// refuses both outside and inside the plist element.
Element elementNamed(QStringView name) {
    static const struct {
        const char16_t* name;
        Element element;
    } names[] = {{u"plist", Element::Plist}, {u"array", Element::Array},   {u"dict", Element::Dict},
                 {u"key", Element::Key},     {u"string", Element::String}, {u"integer", Element::Integer},
                 {u"real", Element::Real},   {u"true", Element::True},     {u"false", Element::False},
                 {u"date", Element::Date},   {u"data", Element::Data}};
    for (const auto& n : names)
        if (name == QStringView(n.name)) return n.element;
    return Element::Unknown;
}

// Decimal, or hexadecimal after "0x"; an optional sign. Values above INT64_MAX up to
// UINT64_MAX are unsigned.
bool parseInteger(QStringView text, std::int64_t* bits, bool* isUnsigned) {
    text = text.trimmed();
    bool negative = false;
    // The sign comes off before the base is chosen, so "-0x10" becomes negative, base 16, digits
    // "10", and ends as -16.
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    int base = 10;
    // Needs at least one character after the prefix: a bare "0x" stays in base 10 and fails there
    // as malformed. A leading zero alone does not change the base, so "010" is ten.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    // One sign was already taken, so "+-5" must stop here instead of leaving the second sign to
    // the number parser.
    if (text.isEmpty() || text[0] == u'-' || text[0] == u'+') return false;
    bool ok = false;
    const qulonglong magnitude = text.toULongLong(&ok, base);
    if (!ok) return false;
    if (negative) {
        // The negative range reaches one further than the positive one: 9223372036854775808 is
        // accepted after a minus and gives INT64_MIN. The negation below is done in unsigned
        // arithmetic, because negating that magnitude as a signed number would overflow.
        if (magnitude > qulonglong(std::numeric_limits<std::int64_t>::max()) + 1) return false;
        *bits = std::int64_t(0 - magnitude);
        *isUnsigned = false;
        return true;
    }
    *bits = std::int64_t(magnitude);
    *isUnsigned = magnitude > qulonglong(std::numeric_limits<std::int64_t>::max());
    // The magnitude's bit pattern is kept either way: 18446744073709551615 leaves bits at -1 with
    // isUnsigned true, so a caller has to look at both.
    return true;
}

bool parseReal(QStringView text, double* out) {
    bool ok = false;
    *out = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*out);
}

bool parseDate(QStringView text, double* out) {
    QDateTime when = QDateTime::fromString(text.trimmed().toString(), Qt::ISODate);
    if (!when.isValid()) return false;
    // Text without a zone parses as local time. Setting the zone keeps the clock digits and reads
    // them as UTC, so the result does not depend on the machine's zone. Text with "Z" or an offset
    // keeps its own meaning: 2001-01-01T01:00:00+01:00 gives 0.
    if (when.timeSpec() == Qt::LocalTime) when.setTimeZone(QTimeZone::utc());
    *out = double(when.toMSecsSinceEpoch()) / 1000.0 - kXmlDateEpochUnix;
    return std::isfinite(*out);
}

bool parseData(QStringView text, QByteArray* out) {
    QByteArray base64;
    base64.reserve(text.size());
    for (QChar c : text) {
        // Line breaks and indentation inside the element are dropped first, because the strict
        // decoding below would refuse them.
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
        // Tested before narrowing to char, which could otherwise turn a foreign character into a
        // valid digit: U+0141 would become 0x41, an "A".
        if (c.unicode() > 0x7f) return false;
        base64.append(char(c.unicode()));
    }
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    *out = std::move(decoded.decoded);
    return true;
}

// A state machine over the token stream: before the plist element, directly inside it, or inside
// the container on top of stack_. startElement() consumes a scalar together with its end tag, so
// the main loop sees end tags of containers and of plist alone.
class XmlReader {
public:
    XmlReader(const QByteArray& xml, PropertyListBuilder& builder, int maxDepth)
        : xml_(xml), builder_(builder), maxDepth_(maxDepth) {
        xml_.setNamespaceProcessing(false);
    }

    bool read(QString* why) {
        while (!xml_.atEnd() && why_.isEmpty()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::DTD:
                // A plain DOCTYPE passes; declared entities or notations do not. Refusing them
                // here keeps entity expansion from multiplying the text.
                if (!xml_.entityDeclarations().isEmpty() || !xml_.notationDeclarations().isEmpty())
                    fail(QStringLiteral("The XML property list declares entities."));
                break;
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("The XML property list refers to an undeclared entity."));
                break;
            case QXmlStreamReader::Characters:
                // Indentation between elements arrives as whitespace characters and is ignored.
                // Text inside scalars never gets here, since elementText() takes it.
                if (!xml_.isWhitespace())
                    fail(QStringLiteral("The XML property list has text outside its values."));
                break;
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            default:
                break; // the document's start and end, comments, processing instructions
            }
        }
        // The order decides the message: a failure already recorded wins, then the parser's error,
        // then a missing end of the plist, then a missing value. An empty plist element opens and
        // closes properly, so it gets through to the last test.
        if (why_.isEmpty() && xml_.hasError()) {
            why_ =
                xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError
                    ? QStringLiteral("The XML property list ends before it is complete.")
                    : QStringLiteral("The XML property list is not well formed: %1").arg(xml_.errorString());
        }
        if (why_.isEmpty() && !closed_)
            why_ = QStringLiteral("The XML property list ends before it is complete.");
        if (why_.isEmpty() && !sawValue_) why_ = QStringLiteral("The XML property list holds no value.");
        if (!why_.isEmpty()) {
            *why = why_;
            return false;
        }
        return true;
    }

private:
    // For a dictionary, keyPending alternates: a key sets it, the start of the value clears it. In
    // an array it stays false.
    struct Container {
        bool dictionary = false;
        bool keyPending = false; // a dictionary's key was read, its value not yet
    };

    // Keeps the first reason, so a later consequence cannot hide the cause.
    void fail(const QString& why) {
        if (why_.isEmpty()) why_ = why;
    }
    // Every builder call goes through here, so a false answer sets why_ and read() stops before
    // the next token. The generic text stands in when the builder gives no reason.
    void check(bool ok) {
        if (!ok)
            fail(builder_.failure().isEmpty() ? QStringLiteral("The property list could not be read.")
                                              : builder_.failure());
    }

    void startElement() {
        const Element element = elementNamed(xml_.name());
        if (!inPlist_) {
            if (element != Element::Plist || closed_)
                return fail(QStringLiteral("The XML document is not a property list."));
            inPlist_ = true;
            return;
        }
        if (element == Element::Unknown || element == Element::Plist)
            return fail(QStringLiteral("The XML property list holds an unknown element <%1>.")
                            .arg(xml_.name().left(64)));
        // Points into stack_, so it must not be used after the push_back below, which may move the
        // elements.
        Container* parent = stack_.empty() ? nullptr : &stack_.back();
        // A dictionary waiting for a key accepts nothing else. For key "a" followed by integer 1,
        // this branch calls key("a") and sets keyPending; the integer then passes by and is
        // handled as a value.
        if (parent && parent->dictionary && !parent->keyPending) {
            if (element != Element::Key)
                return fail(
                    QStringLiteral("A dictionary of the XML property list holds a value without a key."));
            QString key;
            if (elementText(&key)) {
                parent->keyPending = true;
                check(builder_.key(key));
            }
            return;
        }
        // Reached at the top level, in an array, and in a dictionary whose previous key still
        // waits for its value.
        if (element == Element::Key)
            return fail(QStringLiteral("The XML property list has a key outside a dictionary."));
        if (!parent) {
            if (sawValue_) return fail(QStringLiteral("The XML property list holds more than one value."));
            sawValue_ = true;
        } else {
            parent->keyPending = false;
        }
        // Containers are handled before any text is read: elementText() would refuse their child
        // elements.
        switch (element) {
        case Element::Array:
        case Element::Dict:
            // stack_ holds the containers already open, without the new one. With maxDepth 2 an
            // array in an array is accepted and a third level refused; scalars do not count as a
            // level.
            if (int(stack_.size()) >= maxDepth_)
                return fail(QStringLiteral("The property list nests too deeply."));
            stack_.push_back(Container{element == Element::Dict});
            check(element == Element::Dict ? builder_.openDictionary() : builder_.openArray());
            return;
        default:
            break;
        }
        // The text arrives untrimmed, so strings keep their leading and trailing whitespace; the
        // number and date helpers trim for themselves.
        QString text;
        if (!elementText(&text)) return;
        switch (element) {
        case Element::String:
            check(builder_.string(text));
            break;
        case Element::Integer: {
            std::int64_t bits = 0;
            bool isUnsigned = false;
            if (!parseInteger(text, &bits, &isUnsigned))
                return fail(QStringLiteral("The XML property list holds a malformed integer."));
            check(builder_.integer(bits, isUnsigned));
            break;
        }
        case Element::Real: {
            double v = 0;
            if (!parseReal(text, &v))
                return fail(QStringLiteral("The XML property list holds a malformed or non-finite real."));
            check(builder_.real(v));
            break;
        }
        case Element::True:
        case Element::False:
            // Whitespace between the tags is tolerated; the value comes from the element's name.
            if (!text.trimmed().isEmpty())
                return fail(QStringLiteral("A boolean of the XML property list holds text."));
            check(builder_.boolean(element == Element::True));
            break;
        case Element::Date: {
            double seconds = 0;
            if (!parseDate(text, &seconds))
                return fail(QStringLiteral("The XML property list holds a malformed date."));
            check(builder_.date(seconds));
            break;
        }
        case Element::Data: {
            QByteArray bytes;
            if (!parseData(text, &bytes))
                return fail(QStringLiteral("The XML property list holds malformed base64 data."));
            check(builder_.data(bytes));
            break;
        }
        default:
            break;
        }
    }

    // The text of a scalar element, up to and including its end tag.
    bool elementText(QString* out) {
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::Characters:
                // Appends because one value can arrive in several pieces: "ab", a comment and "cd"
                // give "abcd".
                out->append(xml_.text());
                break;
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("The XML property list refers to an undeclared entity."));
                return false;
            case QXmlStreamReader::StartElement:
                fail(QStringLiteral("A value of the XML property list holds an element."));
                return false;
            default:
                // why_ stays empty here. The parser reports atEnd() after an error, so read()
                // leaves its loop and words the message from the error.
                return false; // an error; read() reports it
            }
        }
        return false;
    }

    void endElement() {
        if (stack_.empty()) {
            // Only </plist> can end here: the reader pairs tags itself.
            inPlist_ = false;
            closed_ = true;
            return;
        }
        // A dictionary that ends right after a key would leave the builder with a key and no
        // value.
        if (stack_.back().keyPending)
            return fail(QStringLiteral("A key of the XML property list has no value."));
        // Popped in step with the builder's close(), so the two nestings stay matched.
        stack_.pop_back();
        check(builder_.close());
    }

    QXmlStreamReader xml_;
    // Held by reference: the builder has to outlive the reader.
    PropertyListBuilder& builder_;
    const int maxDepth_;
    // The open arrays and dictionaries, outermost first; plist itself is not among them, so empty
    // means the top level.
    std::vector<Container> stack_;
    bool inPlist_ = false;
    bool closed_ = false;
    bool sawValue_ = false;
    QString why_;
};

// ---- Writing ----

// Whether XML 1.0 can carry the text: no NUL or other control characters but tab, line
// feed and carriage return, no unpaired surrogates, no U+FFFE / U+FFFF.
bool xmlCanCarry(const QString& text) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r') return false;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs its low half right behind it: D83D DE00 passes, D83D at the
            // end of the text does not.
            if (i + 1 >= n || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF) return false;
            // Steps over the low half, which the next round would otherwise take for an unpaired
            // one.
            ++i;
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
    }
    return true;
}

QString realText(double v) {
    char buffer[32];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // whatever the locale: 0.1 stays "0.1". The longest such text has 24 characters, so the buffer
    // suffices. No terminator is written, hence the length from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// Leaves are written as soon as push() meets them. A filled container gets its start tag in open()
// and its end tag in write(), once its frame runs out of children.
class XmlWriter {
public:
    XmlWriter(int maxDepth) : maxDepth_(maxDepth), xml_(&out_) {}

    QByteArray write(const Value& root, QString* why) {
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(-1); // tabs
        xml_.writeStartDocument();
        xml_.writeStartElement(QStringLiteral("plist"));
        xml_.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        // A scalar root is complete after this call and leaves the stack empty, so the loop below
        // does not run.
        if (!push(root)) return failed(why);
        while (!stack_.empty() && why_.isEmpty()) {
            Frame& f = stack_.back();
            if (f.dictionary ? f.entry == f.dictionary->end() : f.next == f.array->size()) {
                xml_.writeEndElement();
                stack_.pop_back();
                continue;
            }
            if (f.dictionary) {
                // The iterator moves on before push(), which may add a frame and reallocate
                // stack_; f must not be touched after that. The array branch advances next for the
                // same reason.
                const auto& [key, value] = *f.entry++;
                if (!xmlCanCarry(key)) {
                    why_ = QStringLiteral("A dictionary key holds characters XML cannot carry.");
                    break;
                }
                writeText(QStringLiteral("key"), key);
                // The result can be ignored: a refusal sets why_, which the loop condition tests.
                push(value);
            } else {
                push((*f.array)[f.next++]);
            }
        }
        // Elements written before the failure stay behind in out_; the caller gets an empty array,
        // not the fragment.
        if (!why_.isEmpty()) return failed(why);
        xml_.writeEndElement();
        xml_.writeEndDocument();
        // Moves the buffer out, so a writer serves one call.
        return std::move(out_);
    }

private:
    // Exactly one of the two pointers is set, and it selects whether next or entry marks the
    // position. Both point into the value being written, which must stay alive and unchanged
    // meanwhile.
    struct Frame {
        const Array* array = nullptr;
        const Dictionary* dictionary = nullptr;
        std::size_t next = 0;
        Dictionary::const_iterator entry;
    };

    QByteArray failed(QString* why) {
        *why = why_;
        return {};
    }

    // Writes a leaf completely or opens a container. False means that invalid() has recorded why.
    bool push(const Value& value) {
        switch (value.kind()) {
        case ValueKind::Bool:
            xml_.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            return true;
        case ValueKind::Integer:
            xml_.writeTextElement(QStringLiteral("integer"), QString::number(qlonglong(value.toInteger())));
            return true;
        case ValueKind::Float:
        case ValueKind::Double: {
            const double v = value.toDouble();
            if (!std::isfinite(v))
                return invalid(QStringLiteral("A real that is not finite cannot be written as XML."));
            xml_.writeTextElement(QStringLiteral("real"), realText(v));
            return true;
        }
        case ValueKind::String:
            if (!xmlCanCarry(value.toString()))
                return invalid(QStringLiteral("A string holds characters XML cannot carry."));
            writeText(QStringLiteral("string"), value.toString());
            return true;
        case ValueKind::Data:
            xml_.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toData().toBase64()));
            return true;
        case ValueKind::Date: {
            const double seconds = value.toDate().secondsSinceReferenceDate;
            // Whole seconds, in the years XML dates can spell (0001-9999).
            if (!std::isfinite(seconds) || std::fabs(seconds) > 3.0e11)
                return invalid(QStringLiteral("The date is outside the range a property list stores."));
            // The bound above keeps this cast within qint64. floor() rounds towards the past on
            // both sides of 1970: -0.5 becomes 978307199 and is written as 2000-12-31T23:59:59Z.
            const QDateTime when = QDateTime::fromSecsSinceEpoch(
                qint64(std::floor(seconds + kXmlDateEpochUnix)), QTimeZone::utc());
            // Still needed after the first bound, since 3.0e11 seconds are roughly 9500 years and
            // reach beyond year 9999 as well as before year 1.
            if (!when.isValid() || when.date().year() < 1 || when.date().year() > 9999)
                return invalid(QStringLiteral("The date is outside the range a property list stores."));
            xml_.writeTextElement(QStringLiteral("date"),
                                  when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
            return true;
        }
        // The three kinds share the array element, so the distinction between them is not in the
        // XML.
        case ValueKind::Array:
        case ValueKind::OrderedSet:
        case ValueKind::Set:
            return open(value, &value.toArray(), nullptr);
        case ValueKind::Dictionary: {
            if (value.toDictionary().size() == 1) {
                // A one-entry dictionary that unsignedValue() recognises is written as a plain
                // integer when its number exceeds INT64_MAX, the range parseInteger() flags as
                // unsigned. Anything else goes on below as an ordinary dictionary.
                if (auto big = PropertyList::unsignedValue(value); big && *big > std::uint64_t(INT64_MAX)) {
                    xml_.writeTextElement(QStringLiteral("integer"), QString::number(qulonglong(*big)));
                    return true;
                }
            }
            return open(value, nullptr, &value.toDictionary());
        }
        default:
            return invalid(QStringLiteral("A value of kind %1 cannot be stored in a property list.")
                               .arg(QString::fromLatin1(kindName(value.kind()))));
        }
    }

    // Carriage returns as character references: XML readers turn a raw one into a line feed.
    void writeText(const QString& element, const QString& text) {
        if (!text.contains(u'\r')) {
            xml_.writeTextElement(element, text);
            return;
        }
        xml_.writeStartElement(element);
        qsizetype start = 0;
        // Writes the runs between carriage returns as text: "a", CR, "b" becomes "a", a reference,
        // "b". Two in a row give an empty run between them.
        for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', start)) {
            xml_.writeCharacters(text.mid(start, cr - start));
            xml_.writeEntityReference(QStringLiteral("#13"));
            start = cr + 1;
        }
        xml_.writeCharacters(text.mid(start));
        xml_.writeEndElement();
    }

    bool open(const Value& value, const Array* array, const Dictionary* dictionary) {
        const std::size_t n = array ? array->size() : dictionary->size();
        const QString name = array ? QStringLiteral("array") : QStringLiteral("dict");
        // An empty container is finished at once and gets no frame, so it also passes at the depth
        // limit.
        if (n == 0) {
            xml_.writeEmptyElement(name);
            return true;
        }
        // Counts the open containers before this one, as the reader does, so the same maxDepth
        // admits the same nesting of filled containers.
        if (int(stack_.size()) >= maxDepth_)
            return invalid(QStringLiteral("The value nests too deeply for a property list."));
        xml_.writeStartElement(name);
        Frame f;
        f.array = array;
        f.dictionary = dictionary;
        if (dictionary) f.entry = dictionary->begin();
        stack_.push_back(f);
        return true;
    }

    bool invalid(const QString& why) {
        if (why_.isEmpty()) why_ = why;
        return false;
    }

    const int maxDepth_;
    // Declared before xml_, which is constructed with its address.
    QByteArray out_;
    QXmlStreamWriter xml_;
    std::vector<Frame> stack_;
    QString why_;
};

// XML has no references: a container shared in memory is written out in full wherever it
// appears. What that costs is counted before anything is written, once per distinct
// container: values written, and the distinct values they stand for.
struct Expansion {
    std::uint64_t written = 0;
    std::uint64_t distinct = 0;
};

// Walks the containers depth first with a stack of its own and remembers the count of each
// finished one. A second reference then costs a lookup instead of another walk, so the time
// follows what is in memory, not what would be written.
Expansion measureExpansion(const Value& root, std::uint64_t cap) {
    struct Frame {
        const void* identity;
        const Array* array;
        const Dictionary* dictionary;
        std::size_t next = 0;
        Dictionary::const_iterator entry{};
        // The children's counts are added to this as they become known.
        std::uint64_t written = 1; // the container itself
    };
    const auto add = [cap](std::uint64_t a, std::uint64_t b) {
        // A saturating sum: cap + 1 stands for "too many" and stays there. Comparing b with cap -
        // a avoids overflow; with cap 10, 7 + 5 gives 11, and 11 + 1 gives 11 again.
        return a > cap || b > cap - a ? cap + 1 : a + b;
    };
    std::unordered_map<const void*, std::uint64_t> measured; // written per container
    std::vector<Frame> stack;
    Expansion out;
    // Leaves and measured containers count at once; others are pushed.
    const auto visit = [&](const Value& v) -> std::uint64_t {
        const bool array = v.isCollection();
        const bool dictionary = v.kind() == ValueKind::Dictionary;
        if (!array && !dictionary) return 1;
        const void* id = v.identity();
        if (auto it = measured.find(id); it != measured.end()) return it->second;
        Frame f{id, array ? &v.toArray() : nullptr, dictionary ? &v.toDictionary() : nullptr};
        if (dictionary) f.entry = f.dictionary->begin();
        // Counts the container and its slots, once per identity. A nested container is counted as
        // a slot and again for itself, so without sharing distinct is at least written: [1,[2]]
        // has 4 written and 5 distinct.
        out.distinct = add(out.distinct, 1 + (array ? f.array->size() : f.dictionary->size()));
        stack.push_back(f);
        // Zero for now: the new frame reports its count to its parent when it finishes.
        return 0;
    };
    out.written = visit(root);
    while (!stack.empty() && out.written <= cap) {
        Frame& f = stack.back();
        const bool finished = f.array ? f.next == f.array->size() : f.entry == f.dictionary->end();
        if (finished) {
            // Copied out first, because pop_back() destroys the frame f refers to.
            const std::uint64_t written = f.written;
            measured.emplace(f.identity, written);
            stack.pop_back();
            if (stack.empty())
                out.written = written;
            else
                stack.back().written = add(stack.back().written, written);
            continue;
        }
        const Value& child = f.array ? (*f.array)[f.next++] : (f.entry++)->second;
        const std::size_t depth = stack.size();
        const std::uint64_t written = visit(child);
        // An unchanged stack means the child was a leaf or already measured, so its count is added
        // now. Otherwise the child's frame is on top and adds its own count on finishing.
        if (stack.size() == depth) stack[depth - 1].written = add(stack[depth - 1].written, written);
    }
    return out;
}

// Small values may share freely up to this many written values, whatever the ratio.
constexpr std::uint64_t kExpansionFloor = std::uint64_t(1) << 18;
constexpr std::uint64_t kExpansionFactor = 8;

} // namespace

// Calls made before a failure are not taken back, so after false the builder may hold part of a
// list and open containers.
bool readXmlPropertyList(const QByteArray& xml, PropertyListBuilder& builder, int maxDepth, QString* why) {
    return XmlReader(xml, builder, maxDepth).read(why);
}

QByteArray writeXmlPropertyList(const Value& value, int maxDepth, QString* why) {
    // Containers are visited once each, however deep, and the count stops at the budget;
    // nesting beyond maxDepth is refused by the writer.
    const Expansion measured = measureExpansion(value, std::uint64_t(1) << 40);
    // Take arrays that each hold the next one twice, the innermost holding two numbers. Seventeen
    // levels write 262143 values, just under the floor of 262144; eighteen write 524287, while
    // their 54 distinct values allow 432 by the factor, so the floor applies and they are refused.
    const std::uint64_t budget = std::max(kExpansionFloor, kExpansionFactor * measured.distinct);
    if (measured.written > budget) {
        *why = QStringLiteral("The value shares containers that XML would write out too many times.");
        return {};
    }
    return XmlWriter(maxDepth).write(value, why);
}

} // namespace ns
