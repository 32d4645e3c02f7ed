/*
 * Turns Qt input into the tools' own events and supplies them to drag loops. Positions are flipped
 * to y up, and modifiers and keys are translated through fixed mappings. A drag loop pulls from an
 * EventSource, whose base class remembers the last position and makes up a release when the
 * concrete source runs dry. Separately, a global pointer names the event being handled, and nested
 * scopes set and restore it.
 */
#include "platform/ui/Event.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <unordered_map>

namespace ui {

Event EventSource::nextDragOrUp() {
    // After drags to (1, 1) and (4, 2) an exhausted source yields a release at (4, 2), and yields
    // it again on every further call.
    std::optional<Event> next = takeNextDragOrUp();
    if (!next)
        return Event::mouse(EventType::LeftMouseUp, last_);
    last_ = next->locationInWindow;
    return *next;
}

std::optional<Event> ScriptedEventSource::takeNextDragOrUp() {
    while (!queue_.empty()) {
        Event e = queue_.front();
        queue_.pop_front();
        // Other event types are removed from the queue and dropped, not kept for later.
        if (e.type == EventType::LeftMouseDragged || e.type == EventType::LeftMouseUp)
            return e;
    }
    return std::nullopt;
}

// The masks are combined, so Ctrl with Shift gives bit 20 and bit 17, 0x120000.
std::uint64_t modifierFlagsFromQt(int qtModifiers) {
    std::uint64_t flags = 0;
    if (qtModifiers & Qt::ShiftModifier)
        flags |= kShiftKeyMask;
    if (qtModifiers & Qt::ControlModifier)
        flags |= kCommandKeyMask;
    if (qtModifiers & Qt::AltModifier)
        flags |= kAlternateKeyMask;
    if (qtModifiers & Qt::MetaModifier)
        flags |= kControlKeyMask;
    return flags;
}

std::uint16_t keyCodeFromQtKey(int qtKey) {
    // Built once, on the first call. Some keys share a code: Backtab, which Qt reports for
    // Shift+Tab, counts as Tab (48), and Plus as Equal (24).
    static const std::unordered_map<int, std::uint16_t> table = {
        {Qt::Key_A, 0},        {Qt::Key_S, 1},          {Qt::Key_D, 2},         {Qt::Key_F, 3},
        {Qt::Key_H, 4},        {Qt::Key_G, 5},          {Qt::Key_Z, 6},         {Qt::Key_X, 7},
        {Qt::Key_C, 8},        {Qt::Key_V, 9},          {Qt::Key_B, 11},        {Qt::Key_Q, 12},
        {Qt::Key_W, 13},       {Qt::Key_E, 14},         {Qt::Key_R, 15},        {Qt::Key_Y, 16},
        {Qt::Key_T, 17},       {Qt::Key_1, 18},         {Qt::Key_2, 19},        {Qt::Key_3, 20},
        {Qt::Key_4, 21},       {Qt::Key_6, 22},         {Qt::Key_5, 23},        {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},       {Qt::Key_7, 26},         {Qt::Key_Minus, 27},    {Qt::Key_8, 28},
        {Qt::Key_0, 29},       {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31},     {Qt::Key_U, 32},
        {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},     {Qt::Key_P, 35},        {Qt::Key_Return, 36},
        {Qt::Key_L, 37},       {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40},
        {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43},  {Qt::Key_Slash, 44},
        {Qt::Key_N, 45},       {Qt::Key_M, 46},         {Qt::Key_Period, 47},   {Qt::Key_Tab, 48},
        {Qt::Key_Backtab, 48}, {Qt::Key_Space, 49},     {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51},
        {Qt::Key_Escape, 53},  {Qt::Key_Enter, 76},     {Qt::Key_Delete, 117},  {Qt::Key_Left, 123},
        {Qt::Key_Right, 124},  {Qt::Key_Down, 125},     {Qt::Key_Up, 126},      {Qt::Key_Plus, 24},
    };
    auto it = table.find(qtKey);
    // Zero cannot mean "not found", because it is the code of the A key.
    return it == table.end() ? key::Unknown : it->second;
}

Event eventFromQtMouse(const QMouseEvent& event, EventType type, double viewHeight) {
    const QPointF p = event.position();
    // Qt measures y down from the top: in a view 300 high, y = 20 becomes 280.
    Event e = Event::mouse(type, {p.x(), viewHeight - p.y()}, modifierFlagsFromQt(int(event.modifiers())));
    // Only presses can count as double clicks; drags and releases keep a count of 1.
    if (type == EventType::LeftMouseDown || type == EventType::RightMouseDown)
        e.clickCount = event.type() == QEvent::MouseButtonDblClick ? 2 : 1;
    return e;
}

Event eventFromQtKey(const QKeyEvent& event, EventType type) {
    // Position and click count keep their defaults, as a key event carries neither.
    Event e;
    e.type = type;
    e.keyCode = keyCodeFromQtKey(event.key());
    e.modifierFlags = modifierFlagsFromQt(int(event.modifiers()));
    e.characters = event.text();
    return e;
}

} // namespace ui

namespace ui {

namespace {
// Borrowed, not copied: the event must outlive the scope that set it.
const Event* gCurrentEvent = nullptr;
}

const Event* currentEvent() { return gCurrentEvent; }

std::uint64_t currentEventModifierFlags() { return gCurrentEvent ? gCurrentEvent->modifierFlags : 0; }

// The initialiser saves the outer event before the body replaces it. Scopes must end in reverse
// order, as local variables do, for each to restore the right one.
CurrentEventScope::CurrentEventScope(const Event& event) : previous_(gCurrentEvent) { gCurrentEvent = &event; }

CurrentEventScope::~CurrentEventScope() { gCurrentEvent = previous_; }

} // namespace ui
