#include "platform/ns/KeyValueCoding.h"
#include "platform/ns/Object.h"

#include <gtest/gtest.h>

namespace {

enum class Kind { Plain, Fancy };

class Node : public ns::Object {
    NS_DECLARE_CLASS(Node)
public:
    double opacity() const { return opacity_; }
    void setOpacity(double v) { setProperty(opacity_, v, QStringLiteral("opacity")); }
    QString name() const { return name_; }
    void setName(const QString& v) { setProperty(name_, v, QStringLiteral("name")); }
    std::shared_ptr<Node> child() const { return child_; }
    void setChild(std::shared_ptr<Node> v) { setProperty(child_, v, QStringLiteral("child")); }
    std::vector<std::shared_ptr<Node>> children() const { return children_; }
    void setChildren(std::vector<std::shared_ptr<Node>> v) { children_ = std::move(v); }
    cg::Rect frame() const { return frame_; }
    void setFrame(cg::Rect v) { setProperty(frame_, v, QStringLiteral("frame")); }
    double height() const { return frame_.size.height; }

    Kind kind = Kind::Plain;
    int undefinedSets = 0;
    void setValueForUndefinedKey(const ns::Value&, const QString&) override { ++undefinedSets; }

private:
    double opacity_ = 1;
    QString name_;
    std::shared_ptr<Node> child_;
    std::vector<std::shared_ptr<Node>> children_;
    cg::Rect frame_;
};

NS_DEFINE_CLASS(Node, ns::Object) {
    cls.property("opacity", &Node::opacity, &Node::setOpacity).archive("NodeOpacityKey", ns::Coder::Float);
    cls.property("name", &Node::name, &Node::setName);
    cls.property("child", &Node::child, &Node::setChild);
    cls.property("children", &Node::children, &Node::setChildren);
    cls.property("frame", &Node::frame, &Node::setFrame);
    cls.readOnly("height", &Node::height).affectedBy({"frame"});
    cls.member("kind", &Node::kind);
}

TEST(ObjectTest, ClassTableNamesChainAndRegistry) {
    auto n = std::make_shared<Node>();
    EXPECT_EQ(n->className(), "Node");
    EXPECT_EQ(Node::staticClassInfo().classChain(), QStringList({"Node", "NSObject"}));
    EXPECT_TRUE(n->isKindOfClass("NSObject"));
    EXPECT_EQ(ns::ClassRegistry::classNamed("Node"), &Node::staticClassInfo());
    EXPECT_TRUE(std::dynamic_pointer_cast<Node>(ns::ClassRegistry::classNamed("Node")->makeInstance()));
    EXPECT_EQ(Node::staticClassInfo().keysAffectedBy("frame"), QStringList({"height"}));
}

TEST(ObjectTest, KeyValueCodingBoxesThroughDeclaredAccessors) {
    auto n = std::make_shared<Node>();
    n->setValueForKey(0.25, "opacity");
    EXPECT_DOUBLE_EQ(n->opacity(), 0.25);
    n->setValueForKey(ns::Value(), "opacity"); // nil on a scalar keeps the value
    EXPECT_DOUBLE_EQ(n->opacity(), 0.25);
    n->setValueForKey(QStringLiteral("abc"), "name");
    EXPECT_EQ(n->valueForKey("name").toString(), "abc");
    n->setValueForKey(1, "kind");
    EXPECT_EQ(n->kind, Kind::Fancy);
    n->setValueForKey(3, "height"); // read-only: undefined
    n->setValueForKey(3, "nothing");
    EXPECT_EQ(n->undefinedSets, 2);
    EXPECT_TRUE(n->valueForKey("nothing").isNil());
}

TEST(ObjectTest, KeyPathsThroughObjectsAndCollections) {
    auto root = std::make_shared<Node>();
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    a->setOpacity(0.2);
    b->setOpacity(0.6);
    a->setName("a");
    root->setChild(a);
    root->setChildren({a, b, std::make_shared<Node>()});
    EXPECT_EQ(root->valueForKeyPath("child.name").toString(), "a");
    root->setValueForKeyPath(0.5, "child.opacity");
    EXPECT_DOUBLE_EQ(a->opacity(), 0.5);
    const ns::Value names = root->valueForKeyPath("children.opacity");
    ASSERT_EQ(names.toArray().size(), 3u);
    EXPECT_DOUBLE_EQ(names.toArray()[1].toDouble(), 0.6);
    EXPECT_EQ(root->valueForKeyPath("children.@count").toInteger(), 3);
    EXPECT_DOUBLE_EQ(root->valueForKeyPath("children.@median.opacity").toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(root->valueForKeyPath("children.@sum.opacity").toDouble(), 2.1);
    root->setChildren({a, b});
    EXPECT_DOUBLE_EQ(root->valueForKeyPath("children.@median.opacity").toDouble(), 0.6); // upper middle
    EXPECT_TRUE(root->valueForKeyPath("child.child.name").isNil());
}

TEST(ObjectTest, CopyGoesThroughDeclaredSetters) {
    auto n = std::make_shared<Node>();
    n->setOpacity(0.3);
    n->setFrame({{1, 2}, {3, 4}});
    n->kind = Kind::Fancy;
    auto c = n->copyAs<Node>();
    ASSERT_TRUE(c);
    EXPECT_NE(c.get(), n.get());
    EXPECT_DOUBLE_EQ(c->opacity(), 0.3);
    EXPECT_EQ(c->frame(), n->frame());
    EXPECT_EQ(c->kind, Kind::Fancy);
}

TEST(ValueTest, NumbersCompareAcrossKindsAndConvertLikeNumbers) {
    struct Case {
        ns::Value a, b;
        bool equal;
    };
    const Case cases[] = {
        {1, 1.0, true},   {true, 1, true},     {1.5f, 1.5, true},    {1, 2, false},
        {"1", 1, false},  {ns::Value(), ns::Value(), true}, {ns::Value::null(), ns::Value(), false},
        {cg::Point{1, 2}, cg::Point{1, 2}, true}, {ns::Array{1, "x"}, ns::Array{1.0, "x"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.a.description().toStdString() << " vs "
                                             << c.b.description().toStdString();
        if (c.equal)
            EXPECT_EQ(c.a.hash(), c.b.hash());
    }
    EXPECT_EQ(ns::Value(" 42abc").toInteger(), 42);
    EXPECT_DOUBLE_EQ(ns::Value("2.5e1x").toDouble(), 25.0);
    EXPECT_TRUE(ns::Value("YES").toBool());
    EXPECT_FALSE(ns::Value("no").toBool());
    EXPECT_EQ(ns::Value(1e300).toInteger(), INT64_MAX);
    EXPECT_EQ(ns::Value::orderedSet({1, 1.0, 2}).toArray().size(), 2u);
}

} // namespace
