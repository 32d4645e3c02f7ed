/*
 * Decides what one key press asks for without touching the panel. The switch picks the action,
 * then two later steps settle whether the shortcut look-up may run and what a digit key means.
 * Delete, Up and Down return from inside the switch and so skip both steps, while the other keys
 * fall through to them.
 */
#include "timeline/ZVTimelineKeyMap.h"

int timelineDigitForKeyCode(std::uint16_t keyCode) {
    switch (keyCode) {
    case ui::key::Digit1: return 1;
    case ui::key::Digit2: return 2;
    case ui::key::Digit3: return 3;
    case ui::key::Digit4: return 4;
    case ui::key::Digit5: return 5;
    case ui::key::Digit6: return 6;
    case ui::key::Digit7: return 7;
    case ui::key::Digit8: return 8;
    case ui::key::Digit9: return 9;
    default: return 0;
    }
}

ZVTimelineKeyCommand timelineKeyCommand(const ui::Event& event, const ZVTimelineKeyState& state) {
    ZVTimelineKeyCommand c;
    // The look-up is on until something turns it off, so a key the switch does not know still
    // reaches it.
    c.shortcut = true;
    const bool shift = event.hasShift();
    switch (event.keyCode) {
    case ui::key::Delete:
    case ui::key::ForwardDelete:  // the Delete key of a PC keyboard
        c.action = ZVTimelineKeyAction::DeleteTimelines;
        c.shortcut = false;
        return c;
    case ui::key::A:
        if (event.hasCommand())
            c.action = ZVTimelineKeyAction::SelectAll;
        break;
    case ui::key::Space:
        c.action = ZVTimelineKeyAction::TogglePlay;
        break;
    case ui::key::Left:
    case ui::key::Right:
        c.action = event.hasCommand() ? ZVTimelineKeyAction::StretchTimelines : ZVTimelineKeyAction::MoveTimelines;
        c.backwards = event.keyCode == ui::key::Left;
        // Shift+Left gives -10 and a plain Right gives 1. Command changes the action but not the
        // step.
        c.stepTenths = (shift ? 10.0 : 1.0) * (c.backwards ? -1.0 : 1.0);
        break;
    case ui::key::Down:
        c.action = ZVTimelineKeyAction::SelectRowDown;
        c.shortcut = false;
        return c;
    case ui::key::Up:
        c.action = ZVTimelineKeyAction::SelectRowUp;
        c.shortcut = false;
        return c;
    case ui::key::Tab:
        // Shift only sets the direction. Option is tested before the playing state, so Option+Tab
        // changes rows during playback too.
        c.backwards = shift;
        if (event.hasOption())
            c.action = ZVTimelineKeyAction::SelectNextRow;
        else if (state.playing)
            c.action = ZVTimelineKeyAction::SelectAttributeKeytime;
        else if (state.selection == ZVTimelineKeySelection::Other)
            c.action = ZVTimelineKeyAction::JumpToAttributeKeytime;
        else
            // The multi-selection attribute has no keytimes of its own: like the main row,
            // it steps through the animation's.
            c.action = ZVTimelineKeyAction::JumpToAnimationKeytime;
        break;
    default:
        break;
    }
    // Shift is missing from this mask on purpose: a shifted character still reaches the look-up.
    // Command+Left keeps its stretch action and only loses the shortcut.
    if (event.modifierFlags & (ui::kCommandKeyMask | ui::kControlKeyMask | ui::kAlternateKeyMask))
        c.shortcut = false;
    // The range also holds keys whose digit is 0. With Command they are passed on like the digits,
    // and without it they leave the number step at None.
    if (event.keyCode >= 18 && event.keyCode <= 29) {
        if (event.hasCommand()) {
            c.numberStep = ZVTimelineNumberStep::PassOn;
        } else if (const int n = timelineDigitForKeyCode(event.keyCode)) {
            c.numberStep = ZVTimelineNumberStep::Number;
            c.number = n;
        }
    }
    return c;
}
