// The EPS path operators and the archivable image-path cells.
#include "document/SPImagePathContainer.h"
#include "document/ShapeUtilities.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <gtest/gtest.h>

namespace {

// Writes a path as text so that a whole path compares as one string. A move gives "m", a line "l",
// a curve "c" and a close "f", with a space after each of them, which is why the expected strings
// below end in a space. Coordinates are cut to whole numbers, so 1.9 would read as 1.
std::string describe(const cg::CGPath& path) {
    std::string s;
    path.apply([&](const cg::CGPathElement& e) {
        switch (e.type) {
        case cg::CGPathElementType::MoveToPoint:
            s += "m" + std::to_string(int(e.points[0].x)) + "," + std::to_string(int(e.points[0].y)) + " ";
            break;
        case cg::CGPathElementType::AddLineToPoint:
            s += "l" + std::to_string(int(e.points[0].x)) + "," + std::to_string(int(e.points[0].y)) + " ";
            break;
        case cg::CGPathElementType::AddCurveToPoint:
            // A curve element carries three points, the two control points and then the end. The
            // letter takes the place of the comma before the first, so (1,2), (3,4), (5,6) become
            // "c1,2,3,4,5,6".
            for (int i = 0; i < 3; ++i)
                s += (i ? "," : "c") + std::to_string(int(e.points[i].x)) + "," + std::to_string(int(e.points[i].y));
            s += " ";
            break;
        case cg::CGPathElementType::CloseSubpath:
            s += "f ";
            break;
        default:
            break;
        }
    });
    return s;
}

// In the "v" row the current point 0,0 serves as the first control point; in the "y" row the end
// 5,6 serves as the second one too. In the "9 l" row the 9 replaces the 7 while the 8 stays, hence
// l9,8.
TEST(ShapeUtilities, EPSOperatorTable) {
    struct Case {
        const char* text;
        const char* path;
    } cases[] = {
        {"10 20 m 30 40 l f", "m10,20 l30,40 f "},
        {"10 20 M 30 40 L F", "m10,20 l30,40 f "},
        {"0 0 m 10 0 20 10 v", "m0,0 c0,0,10,0,20,10 "},
        {"0 0 m 1 2 3 4 5 6 c", "m0,0 c1,2,3,4,5,6 "},
        {"0 0 m 1 2 5 6 y", "m0,0 c1,2,5,6,5,6 "},
        // Too few numbers: the missing ones are those left from before.
        {"7 8 m 9 l", "m7,8 l9,8 "},
        // Further numbers are ignored; text without an operator adds nothing.
        {"1 2 3 4 5 6 7 8 m 1 1", "m1,2 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(ShapeUtilities::createCGPathRefFromEPSString(QString::fromLatin1(c.text))), c.path) << c.text;
}

// Cells are found by keypath. Setting "contents" a second time replaces its path in place, so
// three calls leave two cells and "mask" keeps index 1.
TEST(SPImagePathContainer, CellsAreSetFoundAndArchived) {
    auto owner = std::make_shared<ns::Object>();
    auto container = SPImagePathContainer::initWithOwner(owner);
    EXPECT_EQ(container->owner(), owner);
    EXPECT_TRUE(container->cells().empty());
    container->setupCellWithKeypath(QStringLiteral("contents"), QStringLiteral("/a.png"));
    container->setupCellWithKeypath(QStringLiteral("mask"), QStringLiteral("/b.png"));
    container->setupCellWithKeypath(QStringLiteral("contents"), QStringLiteral("/c.png"));
    ASSERT_EQ(container->cells().size(), 2u);
    EXPECT_EQ(container->cellWithKeypath(QStringLiteral("contents"))->imagePath(), QStringLiteral("/c.png"));
    EXPECT_FALSE(container->cellWithKeypath(QStringLiteral("missing")));

    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(container));
    const ns::Value back = ns::KeyedUnarchiver::unarchivedValueWithData(data);
    auto read = back.toObjectOf<SPImagePathContainer>();
    ASSERT_TRUE(read);
    // The size must be asserted before index 1 is used below.
    ASSERT_EQ(read->cells().size(), 2u);
    EXPECT_EQ(read->cells()[1]->keypath(), QStringLiteral("mask"));
    EXPECT_EQ(read->cells()[1]->imagePath(), QStringLiteral("/b.png"));
    EXPECT_FALSE(read->owner());  // the owner is not archived
}

// An archive whose cell holds no text where a path belongs, or whose list holds something
// that is not a cell (nothing among it), is refused with an error rather than read as empty,
// shorter or with a hole.
TEST(SPImagePathContainer, ArchivesOfTheWrongTypesAreRefused) {
    // The archive needs just one cell, and a null owner is accepted.
    auto container = SPImagePathContainer::initWithOwner(nullptr);
    container->setupCellWithKeypath(QStringLiteral("contents"), QStringLiteral("/a.png"));
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(container));
    // The archive with its first object that holds `key` edited (the edit may add objects).
    auto edited = [&](const QString& key, auto edit) {
        // Each call starts from the good archive again, so the edits do not add up.
        ns::Dictionary top = ns::PropertyList::read(data).toDictionary();
        ns::Array objects = top.at(QStringLiteral("$objects")).toArray();
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // Entries of other kinds, such as the text at index 0, are passed over before they are
            // taken as dictionaries.
            if (objects[i].kind() != ns::ValueKind::Dictionary || !objects[i].toDictionary().count(key))
                continue;
            // The edit works on a copy because it may append to `objects`, which can move the
            // elements and would leave a reference into the array dangling. The copy is put back
            // by index afterwards.
            ns::Dictionary d = objects[i].toDictionary();
            edit(d, objects);
            objects[i] = ns::Value(std::move(d));
            break;
        }
        // `objects` was copied out of the top dictionary, so the edited list has to be stored
        // again.
        top[QStringLiteral("$objects")] = ns::Value(objects);
        return ns::PropertyList::write(ns::Value(top));
    };
    const QByteArray numberForPath = edited(QStringLiteral("imagePath"), [](ns::Dictionary& cell, ns::Array&) {
        cell[QStringLiteral("imagePath")] = ns::Value(std::int64_t(5));
    });
    const QByteArray textInList = edited(QStringLiteral("NS.objects"), [](ns::Dictionary& list, ns::Array& objects) {
        // The text goes at the end because objects refer to one another by index: those already
        // there keep theirs, and the new one has size() - 1.
        objects.push_back(ns::Value(QStringLiteral("no cell")));
        list[QStringLiteral("NS.objects")] = ns::Value(ns::Array{ns::PropertyList::uid(objects.size() - 1)});
    });
    const QByteArray nothingInList = edited(QStringLiteral("NS.objects"), [](ns::Dictionary& list, ns::Array&) {
        list[QStringLiteral("NS.objects")] = ns::Value(ns::Array{ns::PropertyList::uid(0)});  // "$null"
    });
    const std::pair<const char*, QByteArray> cases[] = {{"a number for the path", numberForPath},
                                                         {"text in the list", textInList},
                                                         {"nothing in the list", nothingInList}};
    for (const auto& [what, bad] : cases) {
        SCOPED_TRACE(what);
        // A new error per case keeps one set by an earlier case from passing for this one.
        ns::Error error;
        EXPECT_FALSE(ns::KeyedUnarchiver::unarchivedValueWithData(bad, &error).toObjectOf<SPImagePathContainer>());
        EXPECT_TRUE(error.isSet());
    }
}

} // namespace
