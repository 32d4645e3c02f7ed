#pragma once
// ui::Event: one mouse or keyboard event as the editing tools see it, with the platform's
// event types, modifier masks and US-layout virtual key codes kept as they are, so the tools'
// tables read literally. Qt's events are translated at the window (eventFromQt…): Command is
// Ctrl, Option is Alt, Control is Meta.
//
// ui::EventSource: where a mouse-tracking loop reads the rest of a drag. A tool that takes a
// press runs `while (!(e = source.nextDragOrUp()).isMouseUp()) …` inside the press handler;
// nothing else is dispatched meanwhile. In the application the source runs a nested event
// loop on the widget (WidgetEventSource); tests feed a scripted queue. A source that has no
// more events (a closed window, the end of a script) answers a mouse-up at the last
// location, so every loop ends.
#include "platform/cg/Geometry.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace ui {

enum class EventType : int {
    None = 0,
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    ScrollWheel = 22,
};

inline constexpr std::uint64_t kShiftKeyMask = 1ull << 17;
inline constexpr std::uint64_t kControlKeyMask = 1ull << 18;
inline constexpr std::uint64_t kAlternateKeyMask = 1ull << 19;
inline constexpr std::uint64_t kCommandKeyMask = 1ull << 20;

// Masks of event types (1 << type); a tracking loop reads left drags and releases (0x44).
inline constexpr std::uint64_t kLeftMouseUpMask = 1ull << 2;
inline constexpr std::uint64_t kLeftMouseDraggedMask = 1ull << 6;
inline constexpr std::uint64_t kDragOrUpMask = kLeftMouseUpMask | kLeftMouseDraggedMask;

// Virtual key codes of the US layout.
namespace key {
inline constexpr std::uint16_t A = 0, D = 2, G = 5, V = 9, W = 13, E = 14, R = 15, T = 17, O = 31, U = 32, P = 35,
                               L = 37, Equal = 24, Return = 36, Tab = 48, Space = 49, Delete = 51, Escape = 53,
                               ForwardDelete = 117, Left = 123, Right = 124, Down = 125, Up = 126;
inline constexpr std::uint16_t Digit1 = 18, Digit2 = 19, Digit3 = 20, Digit4 = 21, Digit5 = 23, Digit6 = 22,
                               Digit7 = 26, Digit8 = 28, Digit9 = 25, Digit0 = 29;
inline constexpr std::uint16_t Unknown = 0xFFFF;
} // namespace key

struct Event {
    EventType type = EventType::None;
    // In the view's own points, y up (the view's height minus the widget's y).
    cg::Point locationInWindow;
    std::uint64_t modifierFlags = 0;
    std::uint16_t keyCode = key::Unknown;
    int clickCount = 1;
    double deltaY = 0;
    // The text a key press typed (empty for keys that type nothing, and for mouse events).
    QString characters;

    bool isMouseUp() const { return type == EventType::LeftMouseUp; }
    bool hasShift() const { return (modifierFlags & kShiftKeyMask) != 0; }
    bool hasControl() const { return (modifierFlags & kControlKeyMask) != 0; }
    bool hasOption() const { return (modifierFlags & kAlternateKeyMask) != 0; }
    bool hasCommand() const { return (modifierFlags & kCommandKeyMask) != 0; }

    static Event mouse(EventType type, cg::Point location, std::uint64_t modifiers = 0, int clickCount = 1) {
        Event e;
        e.type = type;
        e.locationInWindow = location;
        e.modifierFlags = modifiers;
        e.clickCount = clickCount;
        return e;
    }
    static Event keyDown(std::uint16_t code, std::uint64_t modifiers = 0, QString characters = {}) {
        Event e;
        e.type = EventType::KeyDown;
        e.keyCode = code;
        e.modifierFlags = modifiers;
        e.characters = std::move(characters);
        return e;
    }
};

class EventSource {
public:
    virtual ~EventSource() = default;
    // The next left drag or release; a release at the last location when there is none.
    Event nextDragOrUp();
    // Where the pointer was last seen (mouseLocationOutsideOfEventStream).
    cg::Point lastLocation() const { return last_; }
    void setLastLocation(cg::Point p) { last_ = p; }

protected:
    // The next drag or release event, or nothing when no more will come.
    virtual std::optional<Event> takeNextDragOrUp() = 0;

private:
    cg::Point last_;
};

// Events queued ahead, for tests and benchmarks.
class ScriptedEventSource : public EventSource {
public:
    void push(const Event& e) { queue_.push_back(e); }
    void drag(cg::Point p, std::uint64_t modifiers = 0) { push(Event::mouse(EventType::LeftMouseDragged, p, modifiers)); }
    void up(cg::Point p, std::uint64_t modifiers = 0) { push(Event::mouse(EventType::LeftMouseUp, p, modifiers)); }
    std::size_t pending() const { return queue_.size(); }
    void clear() { queue_.clear(); }

protected:
    std::optional<Event> takeNextDragOrUp() override;

private:
    std::deque<Event> queue_;
};

// ---- The event being handled ----
// The event a view is handling now (the application's current event): views set it around the
// dispatch of a press, so that what the press reaches can read its modifier keys.
const Event* currentEvent();
// The current event's modifier flags; 0 when none is being handled.
std::uint64_t currentEventModifierFlags();
class CurrentEventScope {
public:
    explicit CurrentEventScope(const Event& event);
    ~CurrentEventScope();
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    const Event* previous_;
};

// ---- From Qt ----
std::uint64_t modifierFlagsFromQt(int qtModifiers);
// The US virtual key code of a Qt key; key::Unknown for keys the tools do not know.
std::uint16_t keyCodeFromQtKey(int qtKey);
// A mouse event of `widget` in its y-up points (`viewHeight` is the widget's height).
Event eventFromQtMouse(const QMouseEvent& event, EventType type, double viewHeight);
Event eventFromQtKey(const QKeyEvent& event, EventType type);

} // namespace ui
