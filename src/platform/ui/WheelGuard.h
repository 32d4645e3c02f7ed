#pragma once
// ui::guardWheel: over a panel of fields (an inspector, an options or export panel) the mouse
// wheel scrolls the panel. A value control in it — a text field, a spin box, a slider, a
// pop-up — takes the wheel only while it has the keyboard focus; otherwise the wheel goes to the
// scroll area around it, so a wheel turned to scroll the panel never changes a value on its way.
//
// One application-wide event filter does this for every guarded panel, also for the controls
// the panel makes later (rows rebuilt for a new selection): it sees the wheel before the control
// does. The wheel gives such a control no focus either (its focus policy keeps Tab and click).
class QWidget;

namespace ui {

// Guards `panel` and everything inside it, for the panel's lifetime. Guarding twice is harmless.
void guardWheel(QWidget* panel);

} // namespace ui
