/*
 * Tests a pasteboard that works in a fixed order: types are declared, data is written for declared
 * types, and a reader asks for the types it can use and reads one. A declaration empties the board
 * and raises the change count by one, which tells a reader that the content is new. Boards with
 * the same name are the same object, and the general board can be replaced and put back.
 */
#include "platform/ns/Pasteboard.h"

#include <gtest/gtest.h>

namespace {

using ns::Pasteboard;

const QString kLayers = QStringLiteral("Kelvane pasteboard type");
const QString kKeyframes = QStringLiteral("Kelvane Keyframe type");

TEST(PasteboardTest, DeclaringClearsTheBoardAndBumpsTheChangeCount) {
    Pasteboard board(QStringLiteral("test"));
    // The checks are relative to this first count, so the test does not depend on where counting
    // starts.
    const std::int64_t start = board.changeCount();
    EXPECT_EQ(board.declareTypes({kLayers, Pasteboard::NSStringPboardType}), start + 1);
    EXPECT_TRUE(board.setDataForType(QByteArrayLiteral("layers"), kLayers));
    EXPECT_TRUE(board.setStringForType(QStringLiteral("code é"), Pasteboard::NSStringPboardType));
    EXPECT_EQ(board.dataForType(kLayers), QByteArrayLiteral("layers"));
    EXPECT_EQ(board.stringForType(Pasteboard::NSStringPboardType), QStringLiteral("code é"));
    // Writing data leaves the count alone; the next declaration empties everything.
    EXPECT_EQ(board.changeCount(), start + 1);
    EXPECT_EQ(board.declareTypes({kKeyframes}), start + 2);
    EXPECT_EQ(board.types(), QStringList{kKeyframes});
    EXPECT_FALSE(board.dataForType(kLayers));
    EXPECT_FALSE(board.stringForType(Pasteboard::NSStringPboardType));
}

TEST(PasteboardTest, UndeclaredTypesTakeNoDataAndDeclaredOnesMayCarryNone) {
    Pasteboard board;
    // The repeated type is kept once, at its first place.
    board.declareTypes({kLayers, kLayers, kKeyframes});
    EXPECT_EQ(board.types(), (QStringList{kLayers, kKeyframes}));
    EXPECT_FALSE(board.setDataForType(QByteArrayLiteral("x"), Pasteboard::NSTIFFPboardType));
    EXPECT_FALSE(board.dataForType(Pasteboard::NSTIFFPboardType));
    // Declared without data: found as available, read as nothing.
    EXPECT_EQ(board.availableTypeFromArray({kKeyframes}), kKeyframes);
    EXPECT_FALSE(board.dataForType(kKeyframes));
    // Adding types keeps those already declared, so two become three; a new declaration would have
    // replaced them.
    board.addTypes({Pasteboard::NSStringPboardType});
    EXPECT_TRUE(board.setStringForType(QStringLiteral("t"), Pasteboard::NSStringPboardType));
    EXPECT_EQ(board.types().size(), 3);
}

TEST(PasteboardTest, AvailableTypeIsTheFirstOfTheListThatIsDeclared) {
    struct Case {
        QStringList declared;
        QStringList asked;
        std::optional<QString> expected;
    };
    // The order of the asking list decides, not that of the declaration: with layers declared
    // before keyframes but keyframes asked for first, the answer is keyframes. An empty list on
    // either side finds nothing.
    const Case cases[] = {
        {{kLayers, kKeyframes}, {kKeyframes, kLayers}, kKeyframes},
        {{kLayers}, {Pasteboard::NSTIFFPboardType, kLayers}, kLayers},
        {{kLayers}, {Pasteboard::NSTIFFPboardType}, std::nullopt},
        {{}, {kLayers}, std::nullopt},
        {{kLayers}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        Pasteboard board;
        board.declareTypes(c.declared);
        EXPECT_EQ(board.availableTypeFromArray(c.asked), c.expected) << c.asked.join(u',').toStdString();
    }
}

TEST(PasteboardTest, NamedBoardsAreSharedByNameAndApartFromTheGeneralOne) {
    auto timeline = Pasteboard::pasteboardWithName(QStringLiteral("ZVTimeline"));
    EXPECT_EQ(timeline, Pasteboard::pasteboardWithName(QStringLiteral("ZVTimeline")));
    EXPECT_NE(timeline, Pasteboard::generalPasteboard());
    // Asking by the general board's own name leads to the same object, so there is one general
    // board whichever way it is reached.
    EXPECT_EQ(Pasteboard::pasteboardWithName(Pasteboard::NSGeneralPboard), Pasteboard::generalPasteboard());
    timeline->declareTypes({kKeyframes});
    EXPECT_FALSE(Pasteboard::generalPasteboard()->availableTypeFromArray({kKeyframes}));
}

TEST(PasteboardTest, TheGeneralBoardCanBeReplacedAndRestored) {
    auto mine = std::make_shared<Pasteboard>(Pasteboard::NSGeneralPboard);
    // The general board is shared by the whole process, so the current one is kept here and set
    // again at the end for later tests.
    auto before = Pasteboard::generalPasteboard();
    Pasteboard::setGeneralPasteboard(mine);
    EXPECT_EQ(Pasteboard::generalPasteboard(), mine);
    // Null takes the replacement out again, after which mine is no longer the general board.
    Pasteboard::setGeneralPasteboard(nullptr);
    EXPECT_NE(Pasteboard::generalPasteboard(), mine);
    Pasteboard::setGeneralPasteboard(before);
}

} // namespace
