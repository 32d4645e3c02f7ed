// The timeline's key map as a table: key, modifiers and the panel's state in, action out.
#include "timeline/ZVTimelineKeyMap.h"

#include <gtest/gtest.h>

namespace {

using A = ZVTimelineKeyAction;
using N = ZVTimelineNumberStep;
using S = ZVTimelineKeySelection;
constexpr std::uint64_t kShift = ui::kShiftKeyMask, kOption = ui::kAlternateKeyMask, kCommand = ui::kCommandKeyMask,
                        kControl = ui::kControlKeyMask;

// One row of the table: a key press and the panel's state, followed by the command expected from
// them.
struct Case {
    const char* what;
    std::uint16_t key;
    std::uint64_t mods;
    bool playing;
    // What the panel has selected. It decides the meaning of a plain Tab: none, the main row or
    // several rows go to the animation's keytimes, anything else to the attribute's own.
    S selection;
    A action;
    // Direction of a step. It is compared just for the actions that have one.
    bool backwards;
    // Signed distance in tenths of an interval: 1 for an arrow, 10 with Shift, negative towards
    // the left, and 0 for keys that move nothing.
    double stepTenths;
    // Whether the key may also go on to the shortcuts. In these rows Command, Option and Control
    // rule that out while Shift does not; the Delete keys, Up and Down stay out even without a
    // modifier.
    bool shortcut;
    // Number means the digit picks something here, PassOn leaves it to the window, and None says
    // the key is no usable digit.
    N number;
    // Counts in Number rows; elsewhere the 0 is a filler.
    int digit;
};

TEST(ZVTimelineKeyMap, TableOfKeys) {
    // Some rows fix which rule wins. Option+Shift+Tab while playing still selects a row,
    // backwards, so Option comes before the playing state. Command+Shift+Right combines both
    // modifiers: Command turns the move into a stretch and Shift makes it 10 tenths.
    const Case cases[] = {
        {"Delete removes timelines and skips shortcuts", ui::key::Delete, kCommand, false, S::Other, A::DeleteTimelines,
         false, 0, false, N::None, 0},
        {"the PC Delete key as well", ui::key::ForwardDelete, 0, false, S::Other, A::DeleteTimelines, false, 0, false,
         N::None, 0},
        {"Command+A selects all, no shortcut with Command", ui::key::A, kCommand, false, S::None, A::SelectAll, false, 0,
         false, N::None, 0},
        {"A alone is a shortcut key only", ui::key::A, 0, false, S::None, A::None, false, 0, true, N::None, 0},
        {"space plays", ui::key::Space, 0, false, S::None, A::TogglePlay, false, 0, true, N::None, 0},
        {"right moves a tenth", ui::key::Right, 0, false, S::Other, A::MoveTimelines, false, 1, true, N::None, 0},
        {"shift+right moves a whole interval", ui::key::Right, kShift, false, S::Other, A::MoveTimelines, false, 10, true,
         N::None, 0},
        {"left moves back", ui::key::Left, 0, false, S::Other, A::MoveTimelines, true, -1, true, N::None, 0},
        {"command+left shortens", ui::key::Left, kCommand, false, S::Other, A::StretchTimelines, true, -1, false, N::None,
         0},
        {"command+shift+right lengthens by an interval", ui::key::Right, kCommand | kShift, false, S::Other,
         A::StretchTimelines, false, 10, false, N::None, 0},
        {"down never reaches the shortcuts", ui::key::Down, 0, false, S::None, A::SelectRowDown, false, 0, false, N::None,
         0},
        {"up never reaches the shortcuts", ui::key::Up, kShift, false, S::None, A::SelectRowUp, false, 0, false, N::None,
         0},
        {"option+tab selects the next row", ui::key::Tab, kOption | kShift, true, S::Other, A::SelectNextRow, true, 0,
         false, N::None, 0},
        {"tab while playing steps the attribute", ui::key::Tab, 0, true, S::Other, A::SelectAttributeKeytime, false, 0,
         true, N::None, 0},
        {"shift+tab while playing steps back", ui::key::Tab, kShift, true, S::Other, A::SelectAttributeKeytime, true, 0,
         true, N::None, 0},
        {"tab with nothing selected: the animation's keytimes", ui::key::Tab, 0, false, S::None,
         A::JumpToAnimationKeytime, false, 0, true, N::None, 0},
        {"tab on the main row: the animation's keytimes", ui::key::Tab, kShift, false, S::MainRow,
         A::JumpToAnimationKeytime, true, 0, true, N::None, 0},
        {"tab with several rows acts like the main row", ui::key::Tab, 0, false, S::Multiple, A::JumpToAnimationKeytime,
         false, 0, true, N::None, 0},
        {"tab on one attribute: its keytimes", ui::key::Tab, 0, false, S::Other, A::JumpToAttributeKeytime, false, 0,
         true, N::None, 0},
        {"digit 3 picks a keytime", ui::key::Digit3, 0, false, S::Other, A::None, false, 0, true, N::Number, 3},
        {"digit 6 sits at key code 22", ui::key::Digit6, 0, false, S::Other, A::None, false, 0, true, N::Number, 6},
        {"option+2 picks a timeline, no shortcut", ui::key::Digit2, kOption, false, S::Other, A::None, false, 0, false,
         N::Number, 2},
        {"command+digit goes to the window", ui::key::Digit1, kCommand, false, S::Other, A::None, false, 0, false,
         N::PassOn, 0},
        {"equals is no number", ui::key::Equal, 0, false, S::Other, A::None, false, 0, true, N::None, 0},
        {"0 is no number", ui::key::Digit0, 0, false, S::Other, A::None, false, 0, true, N::None, 0},
        {"minus is no number", 27, 0, false, S::Other, A::None, false, 0, true, N::None, 0},
        {"control keeps the shortcuts out", ui::key::T, kControl, false, S::None, A::None, false, 0, false, N::None, 0},
    };
    for (const Case& c : cases) {
        // Adds the row's description to a failure, since the checks below are the same lines for
        // the whole table.
        SCOPED_TRACE(c.what);
        ZVTimelineKeyState state;
        state.playing = c.playing;
        state.selection = c.selection;
        // The typed text is "x" whatever the key, so the expected results can come only from the
        // key code and modifiers.
        const ZVTimelineKeyCommand got = timelineKeyCommand(ui::Event::keyDown(c.key, c.mods, QStringLiteral("x")), state);
        EXPECT_EQ(got.action, c.action);
        // For other actions the direction has no meaning, so the table's false there is not held
        // against the result.
        if (c.action == A::MoveTimelines || c.action == A::StretchTimelines || c.action == A::SelectNextRow ||
            c.action == A::SelectAttributeKeytime || c.action == A::JumpToAnimationKeytime ||
            c.action == A::JumpToAttributeKeytime) {
            EXPECT_EQ(got.backwards, c.backwards);
        }
        // Compared for the whole table, so a key that moves nothing must report a step of 0 and
        // not a leftover value.
        EXPECT_EQ(got.stepTenths, c.stepTenths);
        EXPECT_EQ(got.shortcut, c.shortcut);
        EXPECT_EQ(got.numberStep, c.number);
        if (c.number == N::Number) {
            EXPECT_EQ(got.number, c.digit);
        }
    }
}

} // namespace
