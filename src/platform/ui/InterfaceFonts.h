#pragma once
// Fonts the interface draws its own marks with, named as the platform names them ("GillSans"
// for the value marks of the timeline's rows). The name stays the platform's; only drawing
// needs a face. A family this system lacks is drawn in the first installed look-alike of one
// table (for Gill Sans, a narrow humanist sans keeps the marks within their handles), and
// otherwise in whatever fontconfig substitutes. Sizes are in points, one point one unit of the
// drawing space, as the model's fonts are.
#include <QFont>
#include <QString>
#include <QStringList>

namespace ui {

// The installed families that stand in for `family`, best first (empty when there is none).
QStringList lookAlikesOf(const QString& family);
// The font to draw with for the platform's font `name` at `pointSize`.
QFont interfaceFont(const QString& name, double pointSize);

} // namespace ui
