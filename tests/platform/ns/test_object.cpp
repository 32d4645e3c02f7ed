/*
 * Tests the object model: class tables, key-value coding, key paths with collection operators,
 * copying, and the boxed Value type. Node and Bare each declare their properties in a class table,
 * and access by key goes through the accessors named there. Node overrides the hook for undefined
 * sets and counts them, while Bare leaves the default hooks in place so that their handling of
 * mistakes can be seen. The Value tests pin down equality, hashing and the lenient conversions
 * that the key-value tests build on.
 */
#include "platform/ns/KeyValueCoding.h"
#include "platform/ns/Object.h"
#include "platform/ns/ProgrammingError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

enum class Kind { Plain, Fancy };

// Offers a property of each shape the tests need: scalar, text, object, collection, struct,
// computed and plain field. The setters that call setProperty pass the same key as the class table
// declares; setChildren assigns directly.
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
    // Replaces the default hook, which would stop a debug build. Unknown keys and writes to
    // read-only keys both end up here.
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
    // height is computed from the frame, so a change of frame is a change of height too.
    // affectedBy records this, and keysAffectedBy("frame") answers it.
    cls.readOnly("height", &Node::height).affectedBy({"frame"});
    // A public field needs no accessors. The enum is set by its number, so 1 becomes Fancy.
    cls.member("kind", &Node::kind);
}

TEST(ObjectTest, ClassTableNamesChainAndRegistry) {
    auto n = std::make_shared<Node>();
    EXPECT_EQ(n->className(), "Node");
    // The chain starts at the class itself and ends at the root, where ns::Object goes by the name
    // NSObject.
    EXPECT_EQ(Node::staticClassInfo().classChain(), QStringList({"Node", "NSObject"}));
    EXPECT_TRUE(n->isKindOfClass("NSObject"));
    // Pointers are compared because the registry must hand out the one class table, not an equal
    // copy.
    EXPECT_EQ(ns::ClassRegistry::classNamed("Node"), &Node::staticClassInfo());
    EXPECT_TRUE(std::dynamic_pointer_cast<Node>(ns::ClassRegistry::classNamed("Node")->makeInstance()));
    EXPECT_EQ(Node::staticClassInfo().keysAffectedBy("frame"), QStringList({"height"}));
}

TEST(ObjectTest, KeyValueCodingBoxesThroughDeclaredAccessors) {
    auto n = std::make_shared<Node>();
    n->setValueForKey(0.25, "opacity");
    EXPECT_DOUBLE_EQ(n->opacity(), 0.25);
    n->setValueForKey(QStringLiteral("abc"), "name");
    EXPECT_EQ(n->valueForKey("name").toString(), "abc");
    n->setValueForKey(1, "kind");
    EXPECT_EQ(n->kind, Kind::Fancy);
    n->setValueForKey(3, "height"); // read-only: undefined, and the class's own hook takes it
    n->setValueForKey(3, "nothing");
    EXPECT_EQ(n->undefinedSets, 2);
}

// A class with no hooks of its own: what reaches the default hooks is a mistake.
class Bare : public ns::Object {
    NS_DECLARE_CLASS(Bare)
public:
    double opacity() const { return opacity_; }
    void setOpacity(double v) { setProperty(opacity_, v, QStringLiteral("opacity")); }
    double height() const { return 2; }

private:
    double opacity_ = 0.5;
};

NS_DEFINE_CLASS(Bare, ns::Object) {
    cls.property("opacity", &Bare::opacity, &Bare::setOpacity);
    cls.readOnly("height", &Bare::height);
}

// An undefined key or a nil for a scalar reaching the default hooks stops debug builds at
// once (the test that makes the mistake fails where it is made); release builds warn, answer
// nil and keep the value.
TEST(ObjectTest, DefaultHooksStopOnUndefinedKeysAndNilScalars) {
    // The threadsafe style runs the test binary afresh for the child process, which is slower than
    // a bare fork but copes with threads that are already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expectations inside these lambdas matter only where the faulty call returns, that is, in
    // builds that do not abort.
    const struct {
        const char* what;
        std::function<void(Bare&)> mistake;
    } cases[] = {
        {"reading an undefined key", [](Bare& b) { EXPECT_TRUE(b.valueForKey("nothing").isNil()); }},
        {"reading a path through an undefined key", [](Bare& b) { EXPECT_TRUE(b.valueForKeyPath("nothing.name").isNil()); }},
        {"setting an undefined key", [](Bare& b) { b.setValueForKey(3, "nothing"); }},
        {"setting a read-only key", [](Bare& b) { b.setValueForKey(3, "height"); }},
        {"nil for a scalar", [](Bare& b) { b.setValueForKey(ns::Value(), "opacity"); }},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so the 0.5 checked below is the initial opacity and not
        // what an earlier case left.
        auto b = std::make_shared<Bare>();
        // Where errors abort, the mistake runs in the child process of the death test, so b is not
        // looked at afterwards.
        if constexpr (ns::kProgrammingErrorsAbort) {
            EXPECT_DEATH(c.mistake(*b), "programming error") << c.what;
        } else {
            c.mistake(*b);
            EXPECT_DOUBLE_EQ(b->opacity(), 0.5) << c.what;
        }
    }
    // Overriding a hook replaces the stop: Node takes undefined sets itself.
    auto n = std::make_shared<Node>();
    n->setValueForKey(3, "nothing");
    EXPECT_EQ(n->undefinedSets, 1);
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
    // A key that follows an array is applied to its elements, so the path yields an array: 0.5 for
    // a, as set through the path above, 0.6 for b, and the default 1 for the third node.
    const ns::Value names = root->valueForKeyPath("children.opacity");
    ASSERT_EQ(names.toArray().size(), 3u);
    EXPECT_DOUBLE_EQ(names.toArray()[1].toDouble(), 0.6);
    EXPECT_EQ(root->valueForKeyPath("children.@count").toInteger(), 3);
    // In order the opacities are 0.5, 0.6 and 1, so the middle one is 0.6 and the sum 2.1.
    EXPECT_DOUBLE_EQ(root->valueForKeyPath("children.@median.opacity").toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(root->valueForKeyPath("children.@sum.opacity").toDouble(), 2.1);
    root->setChildren({a, b});
    EXPECT_DOUBLE_EQ(root->valueForKeyPath("children.@median.opacity").toDouble(), 0.6); // upper middle
    // child is a, which has no child of its own. A nil on the way ends the path with nil; it is
    // not treated as an undefined key.
    EXPECT_TRUE(root->valueForKeyPath("child.child.name").isNil());
}

// Collection operators over plain values: @avg counts nil and null as 0; @max and @min
// compare the elements themselves and answer one of them.
TEST(ObjectTest, CollectionOperatorsFollowTheElementsOwnOrder) {
    const ns::Date early{100}, late{200};
    // For @avg the divisor is the number of all elements: {2, nil, 4} gives 6 / 3 = 2, and {3,
    // null} gives 3 / 2 = 1.5. Text is ordered as text, so "10" comes before "9" and "apple" is
    // the largest. The two large integers are 2^53 + 1 and 2^53, which turn into the same double,
    // so finding the smaller one needs a comparison of integers.
    const struct {
        const char* what;
        ns::Array elements;
        const char* op;
        ns::Value expected;
    } cases[] = {
        {"avg with nil", {ns::Value(2), ns::Value(), ns::Value(4)}, "@avg", ns::Value(2.0)},
        {"avg with null", {ns::Value(3), ns::Value::null()}, "@avg", ns::Value(1.5)},
        {"avg of none", {}, "@avg", ns::Value(0.0)},
        {"sum skips nil", {ns::Value(2), ns::Value(), ns::Value(4.5)}, "@sum", ns::Value(6.5)},
        {"max of strings", {ns::Value("9"), ns::Value("10"), ns::Value("apple")}, "@max", ns::Value("apple")},
        {"min of strings", {ns::Value("b"), ns::Value("B"), ns::Value("10")}, "@min", ns::Value("10")},
        {"max of dates", {ns::Value(early), ns::Value(late), ns::Value()}, "@max", ns::Value(late)},
        {"min of dates", {ns::Value(late), ns::Value(early)}, "@min", ns::Value(early)},
        {"max of numbers", {ns::Value(1), ns::Value(2.5), ns::Value(true)}, "@max", ns::Value(2.5)},
        {"min of large integers", {ns::Value(std::int64_t(9007199254740993)), ns::Value(std::int64_t(9007199254740992))},
         "@min", ns::Value(std::int64_t(9007199254740992))},
        {"max of none", {ns::Value(), ns::Value::null()}, "@max", ns::Value()},
    };
    for (const auto& c : cases) {
        const ns::Value result = ns::valueForKeyPath(ns::Value(c.elements), c.op);
        EXPECT_TRUE(result.isEqual(c.expected)) << c.what << ": " << result.description().toStdString();
        // isEqual takes 2 and 2.0 for equal, so a result of the wrong number kind would pass
        // without this check.
        EXPECT_EQ(result.kind(), c.expected.kind()) << c.what;
    }
    // Through a key path: the answer is the property value of the winning element.
    auto root = std::make_shared<Node>();
    auto a = std::make_shared<Node>(), b = std::make_shared<Node>(), c = std::make_shared<Node>();
    a->setName("delta");
    b->setName("alpha");
    root->setChildren({a, b, c}); // c has an empty name
    EXPECT_EQ(root->valueForKeyPath("children.@max.name").toString(), "delta");
    // The name that was never set takes part as empty text and sorts before the others; were it
    // skipped, the answer would be "alpha".
    EXPECT_EQ(root->valueForKeyPath("children.@min.name").toString(), "");
}

TEST(ObjectTest, CopyGoesThroughDeclaredSetters) {
    auto n = std::make_shared<Node>();
    n->setOpacity(0.3);
    n->setFrame({{1, 2}, {3, 4}});
    n->kind = Kind::Fancy;
    // The copy is a new object that has received the values of the declared properties, the plain
    // field kind included.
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
    // Numbers are equal across kinds, and true equals 1, also inside arrays. Text is not equal to
    // the number it spells, and null is a value apart from nil.
    const Case cases[] = {
        {1, 1.0, true},   {true, 1, true},     {1.5f, 1.5, true},    {1, 2, false},
        {"1", 1, false},  {ns::Value(), ns::Value(), true}, {ns::Value::null(), ns::Value(), false},
        {cg::Point{1, 2}, cg::Point{1, 2}, true}, {ns::Array{1, "x"}, ns::Array{1.0, "x"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.a.description().toStdString() << " vs "
                                             << c.b.description().toStdString();
        // Equal values must have equal hashes, or a hashed container would keep 1 and 1.0 as two
        // entries. Unequal values may collide, so nothing is asked of them.
        if (c.equal)
            EXPECT_EQ(c.a.hash(), c.b.hash());
    }
    // Text converts by its leading number, and what follows is ignored: " 42abc" gives 42, and
    // "2.5e1x" gives 25.
    EXPECT_EQ(ns::Value(" 42abc").toInteger(), 42);
    EXPECT_DOUBLE_EQ(ns::Value("2.5e1x").toDouble(), 25.0);
    EXPECT_TRUE(ns::Value("YES").toBool());
    EXPECT_FALSE(ns::Value("no").toBool());
    // A double beyond the integer range is held at the largest integer; a plain C++ cast would be
    // undefined here.
    EXPECT_EQ(ns::Value(1e300).toInteger(), INT64_MAX);
    // 1 and 1.0 are equal, so the set keeps one of them and ends up with two members.
    EXPECT_EQ(ns::Value::orderedSet({1, 1.0, 2}).toArray().size(), 2u);
}

} // namespace
