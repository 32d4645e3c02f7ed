#pragma once
// Fonts measured and drawn without a paint device, one unit to the point.
#include <QFont>

namespace cg {

// `font` with its size changed so that its outlines and metrics are as large in units as the
// font is in points: Qt sizes a font given in points at the screen's resolution. A font sized
// in pixels comes back as it is.
QFont pointSizedFont(QFont font);

} // namespace cg
