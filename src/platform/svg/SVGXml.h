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

struct XmlNode {
    QString name;  // empty for a run of text
    QString text;  // a text run's characters
    std::vector<std::pair<QString, QString>> attributes;
    int parent = -1;
    std::vector<int> children;

    bool isText() const { return name.isEmpty(); }
    // The value of `key`, or a null string when absent.
    QString attribute(QStringView key) const;
    bool hasAttribute(QStringView key) const;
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

XmlTree readXml(const QByteArray& bytes, const XmlLimits& limits = XmlLimits());

// The file's bytes, refusing one larger than limits.maxBytes before reading it.
bool readFileBytes(const QString& path, const XmlLimits& limits, QByteArray* bytes, QString* error);

} // namespace svg
