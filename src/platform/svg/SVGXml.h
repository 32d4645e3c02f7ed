#pragma once
// The one guarded XML front that both SVG readers read through: bytes in, a flat tree of
// elements out, or a refusal with a sentence the user is shown.
//
// QXmlStreamReader is a pull parser (no recursion on input depth) that never loads anything
// from outside the bytes it is given. On top of it:
//  - internal entities that the file's own DTD declares are expanded, each to at most
//    kEntityExpansionLimit characters, and all attribute and text characters together to at
//    most a fixed multiple of the input (drawings exported by common illustration programs
//    declare their namespaces that way); external entities, parameter entities and notations
//    refuse the file, and no entity resolver is ever installed;
//  - the file size, the number of elements, their nesting, the number and length of
//    attributes and the length of text are capped;
//  - namespaces are not processed: element names lose a "svg:" prefix only, attribute names
//    stay as written except that "xlink:href" reads as "href".
// Text is kept only inside the elements the caller names (everything else is layout
// whitespace nobody reads).
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace svg {

struct XmlLimits {
    qint64 maxBytes = qint64(32) << 20;
    int maxElements = 250000;
    // Deeper than a document's layer tree may be nested, refused: what imports can be saved.
    int maxDepth = 128;
    int maxAttributesPerElement = 256;
    qint64 maxAttributeLength = qint64(16) << 20;
    qint64 maxTextLength = qint64(1) << 20;
    // Characters one entity reference may expand to.
    qint64 entityExpansionLimit = 64 * 1024;
    // All attribute values and text together: this many characters per input byte, and at
    // least the floor.
    qint64 expandedCharactersPerByte = 4;
    qint64 expandedCharactersFloor = qint64(1) << 20;
    // Elements whose character data is kept.
    QSet<QString> textElements{QStringLiteral("text"), QStringLiteral("tspan"), QStringLiteral("style"),
                               QStringLiteral("textPath")};
};

// An element's attributes in the order written. The values share one string per element:
// a drawing holds a handful of attributes on each of its many thousands of elements, and a
// string of its own for each value made reading it cost twice what parsing it does.
class XmlAttributes {
public:
    struct Attribute {
        const QString& name;
        QStringView value;
    };
    class Iterator {
    public:
        Iterator(const XmlAttributes* owner, std::size_t i) : owner_(owner), i_(i) {}
        Attribute operator*() const { return owner_->at(i_); }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

    private:
        const XmlAttributes* owner_;
        std::size_t i_;
    };

    XmlAttributes() = default;
    XmlAttributes(std::initializer_list<std::pair<QString, QString>> list);

    // Room for `count` attributes whose values hold `characters` in all.
    void reserve(std::size_t count, qsizetype characters);
    void append(const QString& name, QStringView value);
    Attribute at(std::size_t i) const;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, entries_.size()}; }
    // The value of `key` (empty but not null when written empty), or a null view when absent.
    QStringView value(QStringView key) const;

private:
    struct Entry {
        QString name;
        qsizetype offset;
        qsizetype length;
    };
    std::vector<Entry> entries_;
    QString characters_;
};

struct XmlNode {
    QString name;  // empty for a run of text
    QString text;  // a text run's characters
    XmlAttributes attributes;
    int parent = -1;
    std::vector<int> children;

    bool isText() const { return name.isEmpty(); }
    // The value of `key`, or a null string when absent.
    QString attribute(QStringView key) const;
    // The same without a copy: valid while the node lives and is not changed.
    QStringView attributeView(QStringView key) const { return attributes.value(key); }
    bool hasAttribute(QStringView key) const { return !attributes.value(key).isNull(); }
};

struct XmlTree {
    // nodes[0] is the document element when reading succeeded.
    std::vector<XmlNode> nodes;
    // Why the file was refused; empty on success.
    QString error;
    // The error is a fault of the XML itself, and `nodes` holds what was read before it
    // (refusals for what the file asks of the reader keep nothing).
    bool malformed = false;
    bool ok() const { return error.isEmpty() && !nodes.empty(); }
};

// The limits above as they stand (made once: a set of names is not free to make per read).
const XmlLimits& defaultXmlLimits();

XmlTree readXml(const QByteArray& bytes, const XmlLimits& limits = defaultXmlLimits());

// The file's bytes, refusing one larger than limits.maxBytes before reading it.
bool readFileBytes(const QString& path, const XmlLimits& limits, QByteArray* bytes, QString* error);

} // namespace svg
