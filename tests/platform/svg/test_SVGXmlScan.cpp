/*
 * Checks the look taken at an SVG file's bytes before the XML reader starts on them. Small helpers
 * build files from short ones up to many megabytes, and each goes to refusalBeforeReading with the
 * default limits, which answers with a reason or with an empty string. The first test walks a
 * table of files on both sides of the limits and holds the reader to the same reason for those
 * refused. The second puts one refused and one accepted file through the wide encodings.
 */
#include "platform/svg/SVGXmlScan.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// Joins n copies end to end; an n of 0 gives an empty array. The full size is reserved first
// because the table asks for big results: 1,200,000 copies of the 9 bytes of "fill:red;" come to
// 10.8 MB.
QByteArray copies(const QByteArray& piece, int n) {
    QByteArray out;
    out.reserve(piece.size() * n);
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

// Leaves the svg element open, so whatever is put after it has to end with "</svg>".
const QByteArray kHead = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";

// The declarations land in the DTD's internal subset, between the square brackets, and the body
// inside the svg element, which is closed here. Nothing is escaped, so callers choose quotes that
// do not clash with those inside their pieces.
QByteArray withEntities(const QByteArray& declarations, const QByteArray& body) {
    return "<?xml version='1.0'?><!DOCTYPE svg [" + declarations + "]>" + kHead + body + "</svg>";
}

// Numbers the names from a0 up, since XML allows a name just once in a tag. The values are in
// single quotes, so the case that puts such a tag inside a single-quoted entity value swaps them
// for double ones; otherwise the entity would end at the first of them.
QByteArray attributes(int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += " a" + QByteArray::number(i) + "=''";
    return out;
}

// What is looked at before the XML reader reads: every reference counts the whole expansion
// of its entity (entities within entities too), tags are counted wherever they stand, and
// what only looks like a reference or a tag (in comments, CDATA, quoted values) counts not.
TEST(SVGXmlScan, RefusesWhatWouldHoldTheReaderAndNothingElse) {
    // Two references to this, 80,000 characters, still pass, while the refused sums run far
    // beyond: 40,000 references come to 1.6 billion. In the nested case a holds 10 characters and
    // each further entity ten times more, so one reference to g stands for 10,000,000. Through
    // "again" the sum is 100 x 40,000 x 300, or 1.2 billion, and the attribute default adds
    // 400,000 for each of 1,000 rect tags.
    const QByteArray big(40000, 'x');
    struct Case {
        const char* what;
        QByteArray file;
        const char* refusal;  // a word of the reason; null when the file may be read
    } cases[] = {
        {"an entity of 40 KB referenced 40,000 times",
         withEntities("<!ENTITY big '" + big + "'>", "<text>" + copies("&big;", 40000) + "</text>"), "entity"},
        {"the same in an attribute", withEntities("<!ENTITY big '" + big + "'>", "<rect id='" + copies("&big;", 10000) + "'/>"),
         "entity"},
        {"entities nested ten deep, referenced once",
         withEntities("<!ENTITY a '" + copies("x", 10) + "'><!ENTITY b '" + copies("&a;", 10) + "'><!ENTITY c '" +
                          copies("&b;", 10) + "'><!ENTITY d '" + copies("&c;", 10) + "'><!ENTITY e '" +
                          copies("&d;", 10) + "'><!ENTITY f '" + copies("&e;", 10) + "'><!ENTITY g '" +
                          copies("&f;", 10) + "'>",
                      "<text>&g;</text>"),
         "entity"},
        {"a reference spelt with a character reference",
         withEntities("<!ENTITY big '" + big + "'><!ENTITY again '" + copies("&#38;big;", 100) + "'>",
                      "<text>" + copies("&again;", 300) + "</text>"),
         "entity"},
        {"entities that refer to each other", withEntities("<!ENTITY a '&b;'><!ENTITY b '&a;'>", "<text>&a;</text>"),
         "entity"},
        {"a default attribute value the DTD adds to every element",
         withEntities("<!ENTITY big '" + big + "'><!ATTLIST rect class CDATA '" + copies("&big;", 10) + "'>",
                      copies("<rect/>", 1000)),
         "entity"},
        {"namespaces declared as entities",
         withEntities("<!ENTITY ns_svg 'http://www.w3.org/2000/svg'><!ENTITY ns_xlink 'http://www.w3.org/1999/xlink'>",
                      copies("<g xmlns:x='&ns_xlink;'/>", 1000)),
         nullptr},
        {"an entity referenced within the budget", withEntities("<!ENTITY big '" + big + "'>", "<text>&big;&big;</text>"),
         nullptr},
        {"references in comments and CDATA",
         withEntities("<!ENTITY big '" + big + "'>",
                      "<!--" + copies("&big;", 40000) + "--><text><![CDATA[" + copies("&big;", 40000) + "]]></text>"),
         nullptr},
        {"a tag of 100,000 attributes", kHead + "<rect" + attributes(100000) + "/></svg>", "attributes"},
        {"a tag of 257 attributes", kHead + "<rect" + attributes(257) + "/></svg>", "more than 256 attributes"},
        {"a tag of 256 attributes", kHead + "<rect" + attributes(256) + "/></svg>", nullptr},
        {"a tag of 300 attributes in an entity's text",
         withEntities("<!ENTITY t '<rect" + attributes(300).replace('\'', '"') + "/>'>", "&t;"), "attributes"},
        {"300 attribute defaults in the DTD",
         withEntities(copies("<!ATTLIST rect a CDATA 'x'>", 300), "<rect/>"), "attributes"},
        {"'=' in values and comments", kHead + "<rect id='" + copies("=", 5000) + "'/><!--" + copies(" a=''", 300) +
                                           "--></svg>",
         nullptr},
        {"a style of 10 MB", kHead + "<rect style='" + copies("fill:red;", 1200000) + "'/></svg>",
         "\"style\" is longer than 65536"},
        {"path data of 10 MB", kHead + "<path d='M0,0" + copies(" L1,1", 2000000) + "'/></svg>", nullptr},
        {"a picture's data of 10 MB", kHead + "<image xlink:href='data:image/png;base64," +
                                          copies("QUJD", 2500000) + "'/></svg>",
         nullptr},
        {"an id of 100 KB", kHead + "<rect id='" + QByteArray(100000, 'i') + "'/></svg>", "\"id\" is longer"},
    };
    for (const Case& c : cases) {
        const QString why = svg::refusalBeforeReading(c.file, svg::defaultXmlLimits());
        if (!c.refusal) {
            EXPECT_TRUE(why.isEmpty()) << c.what << ": " << why.toStdString();
            // A file that may be read is not handed to the reader here, so these rows say nothing
            // of how it parses.
            continue;
        }
        // Looks for a part of the reason, so the wording around it may change. An empty reason
        // fails too.
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.refusal))) << c.what << ": " << why.toStdString();
        // The reader gives the same reason, before reading.
        const svg::XmlTree tree = svg::readXml(c.file);
        // Here the whole text has to match. readXml is given no limits, so its defaults must lead
        // to the same reason as defaultXmlLimits.
        EXPECT_EQ(tree.error, why) << c.what;
    }
}

// A file in UTF-16 or UTF-32 is looked at in its characters, with or without a byte order mark.
TEST(SVGXmlScan, WideEncodingsAreLookedAtInTheirCharacters) {
    // 300 attributes are over the limit of 256, 10 well under it. The text is all ASCII, so in
    // UTF-16 each character comes with one zero byte and in UTF-32 with three, and a search for
    // plain byte sequences would miss the tags.
    const QString flood = QString::fromUtf8(kHead + "<rect" + attributes(300) + "/></svg>");
    const QString fine = QString::fromUtf8(kHead + "<rect" + attributes(10) + "/></svg>");
    const QStringConverter::Encoding encodings[] = {QStringConverter::Utf16LE, QStringConverter::Utf16BE,
                                                    QStringConverter::Utf32LE, QStringConverter::Utf32BE};
    for (const QStringConverter::Encoding encoding : encodings) {
        for (const bool mark : {false, true}) {
            // Without the mark, and with no XML declaration in these files, the bytes themselves
            // are all there is to tell the encoding by.
            QStringEncoder encode(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QByteArray refused = encode(flood);
            // An encoder keeps state and writes its mark just at the start of its output, so the
            // second file needs a fresh one to get a mark of its own.
            QStringEncoder again(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QByteArray read = again(fine);
            EXPECT_TRUE(svg::refusalBeforeReading(refused, svg::defaultXmlLimits()).contains(QStringLiteral("attributes")))
                << int(encoding) << mark;
            EXPECT_TRUE(svg::refusalBeforeReading(read, svg::defaultXmlLimits()).isEmpty()) << int(encoding) << mark;
        }
    }
}

} // namespace
