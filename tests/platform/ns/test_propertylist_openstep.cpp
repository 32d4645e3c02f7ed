// Property lists in the old text form: what each construct reads as, the errors of malformed
// text, the depth limit, and keyed archives read from text.
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"
#include "support/OpenStepText.h"

#include <gtest/gtest.h>

using ns::PropertyList;
using ns::PropertyListFormat;
using ns::Value;

namespace {

Value str(const char* s) { return Value(QString::fromUtf8(s)); }

} // namespace

TEST(OpenStepPropertyList, EachConstructReadsAsItsValue) {
    struct Case {
        const char* what;
        QByteArray text;
        Value expected;
    } cases[] = {
        {"a dictionary of bare and quoted strings", "{ name = Ball; \"full name\" = \"Red ball\"; }",
         Value(ns::Dictionary{{"name", str("Ball")}, {"full name", str("Red ball")}})},
        {"the last entry without its semicolon", "{ a = 1; b = 2 }", Value(ns::Dictionary{{"a", str("1")}, {"b", str("2")}})},
        {"an array with a trailing comma", "( one, \"two\", 3, )", Value(ns::Array{str("one"), str("two"), str("3")})},
        {"nesting", "{ list = ( { k = v; }, () ); empty = {}; }",
         Value(ns::Dictionary{{"list", Value(ns::Array{Value(ns::Dictionary{{"k", str("v")}}), Value(ns::Array{})})},
                              {"empty", Value(ns::Dictionary{})}})},
        {"escapes", R"(( "a\"b", "c\\d", "tab\there", "line\nbreak", "\101\102", "caf\U00e9", "it\'s", "\q" ))",
         Value(ns::Array{str("a\"b"), str("c\\d"), str("tab\there"), str("line\nbreak"), str("AB"), str("café"),
                         str("it's"), str("q")})},
        {"UTF-8 text and single quotes", "( 'Grüße', \"図\" )", Value(ns::Array{str("Grüße"), str("図")})},
        {"data", "{ bytes = <0fbd 7777 00>; none = <>; }",
         Value(ns::Dictionary{{"bytes", Value(QByteArray("\x0f\xbd\x77\x77\x00", 5))}, {"none", Value(QByteArray())}})},
        {"comments", "// a list\n( a, /* b, */ c ) // end", Value(ns::Array{str("a"), str("c")})},
        {"bare characters", "( a_b$c/d:e.f-g, 1.5e3 )", Value(ns::Array{str("a_b$c/d:e.f-g"), str("1.5e3")})},
        {"a top-level string", "\"just text\"", str("just text")},
        {"the strings-file form", "greeting = \"Hello\";\n\"farewell\" = Bye;\n",
         Value(ns::Dictionary{{"greeting", str("Hello")}, {"farewell", str("Bye")}})},
        {"the strings-file form without its last semicolon", "a = b", Value(ns::Dictionary{{"a", str("b")}})},
        {"only a comment", "/* nothing */\n", Value(ns::Dictionary{})},
        {"UTF-16 with its mark", QByteArray("\xFF\xFE(\0x\0)\0", 8), Value(ns::Array{str("x")})},
        {"a UTF-8 mark", "\xEF\xBB\xBF( y )", Value(ns::Array{str("y")})},
    };
    for (const Case& c : cases) {
        ns::Error error;
        PropertyListFormat format = PropertyListFormat::Binary;
        const Value read = PropertyList::read(c.text, &error, &format);
        EXPECT_TRUE(read.isEqual(c.expected)) << c.what << ": " << error.description.toStdString();
        EXPECT_EQ(format, PropertyListFormat::OpenStep) << c.what;
    }
    // XML is still told from text by its start.
    PropertyListFormat format = PropertyListFormat::Binary;
    EXPECT_TRUE(PropertyList::read("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>", nullptr,
                                   &format)
                    .isEqual(str("x")));
    EXPECT_EQ(format, PropertyListFormat::Xml);
}

TEST(OpenStepPropertyList, MalformedTextSaysWhereAndWhat) {
    struct Case {
        QByteArray text;
        const char* reason;
    } cases[] = {
        {"{ a = b;", "line 1: a dictionary that is not closed"},
        {"(\n a,\n b", "line 3: an array that is not closed"},
        {"{ a b; }", "without \"=\""},
        {"{ a = b c = d; }", "without \";\""},
        {"( a b )", "not separated by \",\""},
        {"{ a = ; }", "starts no value"},
        {"<0fb>", "odd number"},
        {"<0fbx>", "no hexadecimal digit"},
        {"<0f", "not closed with \">\""},
        {"( \"open )", "a string that is not closed"},
        {"( a ) b", "text after the property list"},
        {"#", "starts no value"},
        {"{ a = }", "starts no value"},
        {"\"\\U\"", "without hexadecimal digits"},
    };
    for (const Case& c : cases) {
        ns::Error error;
        EXPECT_TRUE(PropertyList::read(c.text, &error).isNil()) << c.text.toStdString();
        EXPECT_EQ(error.code, PropertyList::ReadCorrupt);
        EXPECT_TRUE(error.description.contains(QLatin1String(c.reason)))
            << c.text.toStdString() << ": " << error.description.toStdString();
    }
}

TEST(OpenStepPropertyList, NestingIsLimitedAndTextIsNeverWritten) {
    const int limit = PropertyList::kMaxDepth;
    const QByteArray deepest = QByteArray(limit, '(') + QByteArray(limit, ')');
    EXPECT_FALSE(PropertyList::read(deepest).isNil());
    ns::Error error;
    const QByteArray deeper = QByteArray(limit + 1, '(') + QByteArray(limit + 1, ')');
    EXPECT_TRUE(PropertyList::read(deeper, &error).isNil());
    EXPECT_TRUE(error.description.contains(QStringLiteral("nesting"))) << error.description.toStdString();
    // A million unclosed arrays stop at the limit, without a stack of a million frames.
    EXPECT_TRUE(PropertyList::read(QByteArray(1000000, '('), &error).isNil());

    EXPECT_TRUE(PropertyList::write(str("x"), PropertyListFormat::OpenStep, &error).isEmpty());
    EXPECT_EQ(error.code, PropertyList::WriteInvalid);
}

// A keyed archive written as text reads back as the archive it was: bare numbers are numbers
// there (object references, the version, stored numbers), quoted digits stay text.
TEST(OpenStepPropertyList, AKeyedArchiveReadsFromText) {
    const Value root(ns::Dictionary{
        {"title", str("Scene")},
        {"digits", str("12")},
        {"count", Value(3)},
        {"ratio", Value(0.25)},
        {"whole", Value(2.0)},
        {"on", Value(true)},
        {"bytes", Value(QByteArray("\x01\x02", 2))},
        {"items", Value(ns::Array{str("a"), Value(-7), Value(ns::Dictionary{{"k", str("v")}})})},
    });
    const QByteArray binary = ns::KeyedArchiver::archivedDataWithRootObject(root);
    ASSERT_FALSE(binary.isEmpty());
    const Value plist = PropertyList::read(binary);
    const QByteArray text = openstep::text(plist);
    ASSERT_TRUE(text.startsWith("{"));
    ns::Error error;
    const Value back = ns::KeyedUnarchiver::unarchivedValueWithData(text, &error);
    EXPECT_TRUE(back.isEqual(root)) << error.description.toStdString() << "\n" << text.left(600).toStdString();

    // A document's own dictionary reads its bare numbers as numbers too.
    EXPECT_TRUE(PropertyList::readStoredNumbers("{ version = 3; scale = 1.5; name = \"12\"; id = a1; }")
                    .isEqual(Value(ns::Dictionary{{"version", Value(3)}, {"scale", Value(1.5)}, {"name", str("12")},
                                                  {"id", str("a1")}})));

    ns::DecodeBudget budget(std::uint64_t(text.size()));
    const QByteArray converted = PropertyList::binaryForm(text, budget, &error);
    EXPECT_TRUE(PropertyList::read(converted).isEqual(plist));
}


// A text pays for what reading it builds as it is read, the room its arrays grow into too, so
// that one its budget cannot pay for is refused where the budget runs out, before the rest of
// it is read (this one would otherwise end in a syntax error: its array is never closed).
TEST(OpenStepPropertyList, ATextPastItsBudgetIsRefusedWhileItIsRead) {
    QByteArray text = "(";
    for (int i = 0; i < 400000; ++i)
        text.append("1,");
    for (const bool storedNumbers : {false, true}) {
        SCOPED_TRACE(storedNumbers ? "stored numbers" : "strings");
        ns::DecodeBudget budget(0);  // the smallest budget: 32 MB
        ns::Error error;
        EXPECT_TRUE(PropertyList::read(text, budget, &error, storedNumbers).isNil());
        EXPECT_EQ(error.description, QStringLiteral("The property list would take more memory than its size allows."));
        EXPECT_TRUE(budget.exhausted());
    }
    // A text its budget pays for reads whole.
    ns::DecodeBudget budget(std::uint64_t(text.size()));
    ns::Error error;
    text.append(')');
    const Value read = PropertyList::read(text, budget, &error, true);
    ASSERT_EQ(read.kind(), ns::ValueKind::Array) << error.description.toStdString();
    EXPECT_EQ(read.toArray().size(), 400000u);
}

// A long text steps the read's progress between its elements, as an archive does between its
// objects (a window's events run and its Cancel is seen while the text is parsed, not after);
// a step that stops the read ends it there, with nothing of the text handed out.
TEST(OpenStepPropertyList, ALongTextStepsTheReadsProgressAndACancelEndsIt) {
    QByteArray text = "{\n";
    for (int i = 0; i < 200000; ++i)
        text.append(QByteArray("key") + QByteArray::number(i) + " = \"value " + QByteArray::number(i) + "\";\n");
    text.append("}\n");

    int steps = 0;
    Value read;
    {
        ns::KeyedUnarchiver::ProgressScope scope([&] { ++steps; }, std::chrono::steady_clock::duration::zero());
        read = PropertyList::read(text);
        ASSERT_EQ(read.kind(), ns::ValueKind::Dictionary);
    }
    EXPECT_EQ(read.toDictionary().size(), 200000u);
    EXPECT_GT(steps, 1000) << "steps between the elements of the text";

    // Cancelled at the tenth step: the read ends there.
    steps = 0;
    ns::KeyedUnarchiver::ProgressScope scope(
        [&] {
            if (++steps == 10)
                throw ns::KeyedUnarchiver::ProgressScope::Stopped{};
        },
        std::chrono::steady_clock::duration::zero());
    EXPECT_THROW(PropertyList::readStoredNumbers(text), ns::KeyedUnarchiver::ProgressScope::Stopped);
    EXPECT_EQ(steps, 10);
}
