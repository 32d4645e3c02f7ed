/*
 * Picks the colours for the current appearance once, in commonInit, which both constructors run,
 * and turns them into a style sheet. A later change of appearance does not restyle the label.
 */
#include "foundation/ui/PMLabel.h"

#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"

namespace {
// Adding 0.5 makes the truncating cast round: a channel of 0.5 gives 128. Alpha is passed on
// unscaled.
QString css(const cg::Color& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(int(c.red * 255 + 0.5))
        .arg(int(c.green * 255 + 0.5))
        .arg(int(c.blue * 255 + 0.5))
        .arg(c.alpha);
}
} // namespace

PMLabel::PMLabel(QWidget* parent) : QLabel(parent) { commonInit(); }

PMLabel::PMLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { commonInit(); }

void PMLabel::commonInit() {
    // A literal used here must be one colorWithHexString can parse, because the result is
    // dereferenced directly.
    if (PMGlobalHelper::isDarkMode()) {
        background_ = *colorWithHexString(QStringLiteral("#2D2E30"));
        border_.reset();
    } else {
        background_ = *colorWithHexString(QStringLiteral("#DCDCDC"));
        border_ = *colorWithHexString(QStringLiteral("#CDCDCE"));
    }
    QString style = QStringLiteral("PMLabel { background-color: %1; ").arg(css(background_));
    // Qt style sheets take whole pixels; a 1 px line at the screen's scale stands for the
    // half-point hairline.
    if (border_)
        style += QStringLiteral("border: 1px solid %1; ").arg(css(*border_));
    setStyleSheet(style + u'}');
}
