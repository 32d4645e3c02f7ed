#include "platform/svg/SVGXml.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An element's attributes read back as written: in order, an empty value present but empty,
// an absent one null, "xlink:href" as "href", and values with entities expanded.
TEST(SVGXml, AttributesReadBackAsWritten) {
    const svg::XmlTree tree = svg::readXml(
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY ns 'http://www.w3.org/2000/svg'>]>"
        "<svg xmlns='&ns;' xmlns:xlink='http://www.w3.org/1999/xlink'>"
        "<use xlink:href='#a' class='' fill='red &amp; blue' x='1'/></svg>");
    ASSERT_TRUE(tree.ok()) << tree.error.toStdString();
    ASSERT_EQ(tree.nodes.size(), 2u);
    EXPECT_EQ(tree.nodes[0].attribute(u"xmlns"), QStringLiteral("http://www.w3.org/2000/svg"));

    const svg::XmlNode& use = tree.nodes[1];
    QStringList written;
    for (const auto& [name, value] : use.attributes)
        written << name.toString() + u'=' + value.toString();
    EXPECT_EQ(written, (QStringList{QStringLiteral("href=#a"), QStringLiteral("class="),
                                    QStringLiteral("fill=red & blue"), QStringLiteral("x=1")}));

    struct Case {
        const char16_t* key;
        bool present;
        QString value;
    };
    const Case cases[] = {
        {u"href", true, QStringLiteral("#a")},
        {u"class", true, QStringLiteral("")},
        {u"fill", true, QStringLiteral("red & blue")},
        {u"x", true, QStringLiteral("1")},
        {u"y", false, QString()},
        {u"xlink:href", false, QString()},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(use.hasAttribute(key), c.present) << key.toStdString();
        EXPECT_EQ(use.attribute(key).isNull(), !c.present) << key.toStdString();
        EXPECT_EQ(use.attributeView(key).isNull(), !c.present) << key.toStdString();
        EXPECT_EQ(use.attribute(key), c.value) << key.toStdString();
        EXPECT_EQ(use.attributeView(key), c.value) << key.toStdString();
    }
}

// Nodes made by hand (as tests of the readers do) answer the same way.
TEST(SVGXml, AttributesOfAHandMadeNode) {
    svg::XmlNode node;
    node.attributes = {{QStringLiteral("w"), QStringLiteral("2.5")}, {QStringLiteral("empty"), QString()}};
    EXPECT_EQ(node.attribute(u"w"), QStringLiteral("2.5"));
    EXPECT_TRUE(node.hasAttribute(u"empty"));
    EXPECT_FALSE(node.attribute(u"empty").isNull());
    EXPECT_TRUE(node.attribute(u"empty").isEmpty());
    EXPECT_TRUE(node.attribute(u"h").isNull());
}

// A read starts afresh whatever the reads before it declared or left unfinished: the
// entities one file declares mean nothing in the next, and a file refused midway leaves
// nothing behind.
// A text's neighbouring runs (plain text, CDATA, expanded entities) are one run, read back as
// written, and each text read back whole, the tree's other texts and names untouched.
TEST(SVGXml, NeighbouringTextRunsAreOne) {
    const svg::XmlTree tree = svg::readXml(
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY who 'world'>]>"
        "<svg><text>one <![CDATA[<two>]]> three &amp; &who;</text><text>alone</text><text>&who;!</text></svg>");
    ASSERT_TRUE(tree.ok()) << tree.error.toStdString();
    QStringList texts;
    for (const svg::XmlNode& node : tree.nodes)
        if (node.isText())
            texts << node.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("one <two> three & world"), QStringLiteral("alone"),
                                  QStringLiteral("world!")}));
    EXPECT_EQ(tree.nodes[0].name, QStringLiteral("svg"));
}

TEST(SVGXml, EachReadStartsAfresh) {
    const QByteArray declares = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY who 'world'>]>"
                                "<svg><text>hello &who;</text></svg>";
    const QByteArray uses = "<svg><text>hello &who;</text></svg>";
    const QByteArray plain = "<svg><rect x='1'/></svg>";
    const svg::XmlTree usedAlone = svg::readXml(uses);
    ASSERT_FALSE(usedAlone.ok());

    ASSERT_TRUE(svg::readXml(declares).ok());
    const svg::XmlTree after = svg::readXml(uses);
    EXPECT_FALSE(after.ok());
    EXPECT_EQ(after.error, usedAlone.error);

    // Refused for its depth halfway through, then a plain file.
    svg::XmlLimits shallow;
    shallow.maxDepth = 2;
    EXPECT_FALSE(svg::readXml("<svg><g><g><rect/></g></g></svg>", shallow).ok());
    const svg::XmlTree next = svg::readXml(plain);
    ASSERT_TRUE(next.ok()) << next.error.toStdString();
    ASSERT_EQ(next.nodes.size(), 2u);
    EXPECT_EQ(next.nodes[1].attribute(u"x"), QStringLiteral("1"));
}

// Each element lists its children in document order (text runs among them), whether it was
// closed or the read ended with it open: a file that breaks off midway keeps what came before
// the fault for a reader that takes it.
TEST(SVGXml, ChildrenAreListedInOrderClosedOrLeftOpen) {
    struct Case {
        const char* name;
        QByteArray file;
        bool malformed;
        std::vector<std::vector<int>> children;  // of each node
    };
    const Case cases[] = {
        {"closed", "<svg><g><rect/><text>a<tspan>b</tspan>c</text></g><circle/></svg>", false,
         {{1, 8}, {2, 3}, {}, {4, 5, 7}, {}, {6}, {}, {}, {}}},
        {"broken off inside", "<svg><g><rect/><g><circle/>", true, {{1}, {2, 3}, {}, {4}, {}}},
        {"broken off after a close", "<svg><g><rect/></g><line/><g>", true, {{1, 3, 4}, {2}, {}, {}, {}}},
        {"an error midway", "<svg><g><rect/><bad =/></g></svg>", true, {{1}, {2}, {}}},
    };
    for (const Case& c : cases) {
        const svg::XmlTree tree = svg::readXml(c.file);
        EXPECT_EQ(tree.malformed, c.malformed) << c.name;
        ASSERT_EQ(tree.nodes.size(), c.children.size()) << c.name << ": " << tree.error.toStdString();
        for (std::size_t i = 0; i < tree.nodes.size(); ++i)
            EXPECT_EQ(tree.nodes[i].children, c.children[i]) << c.name << ", node " << i;
    }
}

// Names read back as written however many distinct ones a file holds, more than the reader
// keeps one copy of.
TEST(SVGXml, ManyDistinctNamesReadBackAsWritten) {
    QByteArray file = "<svg>";
    for (int e = 0; e < 40; ++e) {
        file += "<g";
        for (int a = 0; a < 50; ++a)
            file += QStringLiteral(" n%1-%2='%3'").arg(e).arg(a).arg(e * 100 + a).toUtf8();
        file += "/>";
    }
    file += "</svg>";
    const svg::XmlTree tree = svg::readXml(file);
    ASSERT_TRUE(tree.ok()) << tree.error.toStdString();
    ASSERT_EQ(tree.nodes.size(), 41u);
    for (int e = 0; e < 40; ++e) {
        const svg::XmlNode& g = tree.nodes[std::size_t(e + 1)];
        for (int a = 0; a < 50; ++a) {
            const QString name = QStringLiteral("n%1-%2").arg(e).arg(a);
            EXPECT_EQ(g.attribute(name), QString::number(e * 100 + a)) << name.toStdString();
        }
    }
}

} // namespace
