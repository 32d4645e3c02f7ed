#pragma once
// The timeline's keyboard as a table: what one key press asks of the panel, worked out from
// the event (key code, modifier flags, typed characters) and the few facts of the panel's
// state that decide between rows of the table. The panel carries the answer out
// (ZVAnimatorPanelKeys.cpp); keeping the decision pure lets the whole table be tested
// without widgets.
//
// Keys the timeline does not know still go through the shortcut look-up, which runs only
// when neither Command, Control nor Option is held: a Command+A that selects every timeline
// must not also add the timeline whose shortcut is "a". Digits select keytimes (with Option,
// timelines); with Command they are left to the window's menus.
#include "platform/ui/Event.h"

#include <QString>

#include <cstdint>

enum class ZVTimelineKeyAction : std::int32_t {
    None,
    DeleteTimelines,       // remove the selected rows' timelines from the animation
    SelectAll,             // every timeline with a cell on screen
    TogglePlay,
    StretchTimelines,      // move the end of the selected timelines by `step`
    MoveTimelines,         // move the selected timelines by `step`
    SelectRowDown,
    SelectRowUp,
    SelectNextRow,         // the row after the last selected one (Option+Tab)
    SelectAttributeKeytime,  // playing: the selected attribute's next (previous) keytime
    JumpToAnimationKeytime,  // the playhead to the animation's next (previous) keytime
    JumpToAttributeKeytime,  // the playhead to the selected attribute's next (previous) keytime
};

// What the selected keyframe attribute is, as the Tab key tells them apart.
enum class ZVTimelineKeySelection : std::int32_t {
    None,
    MainRow,   // the "All" row's attribute
    Multiple,  // the multi-selection attribute
    Other,
};

struct ZVTimelineKeyState {
    bool playing = false;
    ZVTimelineKeySelection selection = ZVTimelineKeySelection::None;
};

// What happens to the digit keys after the action.
enum class ZVTimelineNumberStep : std::int32_t {
    None,
    PassOn,  // Command and a key of the digit row: left to the window
    Number,  // a digit 1-9 without Command
};

struct ZVTimelineKeyCommand {
    ZVTimelineKeyAction action = ZVTimelineKeyAction::None;
    // Left arrow, Shift+Tab: backwards.
    bool backwards = false;
    // How many tenths of the ruler's major interval an arrow moves (1, or 10 with Shift),
    // signed: negative to the left.
    double stepTenths = 0;
    // Whether the shortcut look-up runs with the event's characters.
    bool shortcut = false;
    ZVTimelineNumberStep numberStep = ZVTimelineNumberStep::None;
    int number = 0;
};

ZVTimelineKeyCommand timelineKeyCommand(const ui::Event& event, const ZVTimelineKeyState& state);

// The digit a key code of the digit row stands for: 1-9, or 0 for "=", "-" and "0".
int timelineDigitForKeyCode(std::uint16_t keyCode);
