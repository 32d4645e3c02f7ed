/*
 * Turns a colour into the source expression that recreates it, in Objective-C or Swift.
 * methodTextFromColor picks the form: greys leave first, written from their red component, then
 * come the names that basicColorString recognises, then the hexadecimal form if it was asked for,
 * and plain components last. Each form returns at once, so the order decides the output: a grey or
 * a basic opaque colour is never written in hexadecimal, whatever the flag says. Both functions
 * keep no state and take the class name as text.
 */
#include "codegen/ZVColorCodeText.h"

#include "foundation/ColorHexString.h"

namespace codegen {

namespace {

QString g3(double v) { return gText(v, 3); }

} // namespace

CodeText basicColorString(double red, double green, double blue, double alpha, const QString& colorClass,
                          bool isSwift, bool swift3) {
    // The named colours are opaque, so a name would lose any other alpha.
    if (alpha != 1)
        return std::nullopt;
    struct Named {
        double r, g, b;
        const char* name;
    };
    static const Named table[] = {
        {1, 0, 0, "red"},       {0, 1, 0, "green"},   {0, 0, 1, "blue"},     {0, 1, 1, "cyan"},
        {1, 1, 0, "yellow"},    {1, 0, 1, "magenta"}, {1, 0.5, 0, "orange"}, {0.5, 0, 0.5, "purple"},
        {0.6, 0.4, 0.2, "brown"}, {1, 1, 1, "white"}, {0, 0, 0, "black"},
    };
    for (const Named& n : table) {
        // The match is exact, without tolerance: 0.6, 0.4, 0.2 is "brown", while 0.6, 0.4, 0.21
        // matches no row and falls through to the caller's other forms.
        if (red != n.r || green != n.g || blue != n.b)
            continue;
        const QString name = QString::fromLatin1(n.name);
        if (!isSwift)
            return fill(QStringLiteral("[%@ %@Color]"), {colorClass, name});
        return swift3 ? fill(QStringLiteral("%@.%@"), {colorClass, name})
                      : fill(QStringLiteral("%@.%@Color()"), {colorClass, name});
    }
    return std::nullopt;
}

CodeText methodTextFromColor(const cg::Color& color, const QString& colorClass, bool useHexString, bool isSwift,
                             bool swift3) {
    const double a = color.alpha;
    if (color.isGray()) {
        const double w = color.red;
        // Only the exact end levels count; 0.99 is written by its white level as 0.99.
        if (w == 1 || w == 0) {
            const QString name = w == 1 ? QStringLiteral("white") : QStringLiteral("black");
            const QString level = w == 1 ? QStringLiteral("1") : QStringLiteral("0");
            if (isSwift) {
                if (a == 1)
                    return swift3 ? fill(QStringLiteral("%@.%@"), {colorClass, name})
                                  : fill(QStringLiteral("%@.%@Color()"), {colorClass, name});
                // No name can carry an alpha, so translucent white or black is spelled out: white
                // at 0.5 gives "UIColor(red:1, green:1, blue:1, alpha:0.5)".
                return fill(QStringLiteral("%@(red:%@, green:%@, blue:%@, alpha:%@)"),
                            {colorClass, level, level, level, g3(a)});
            }
            if (a == 1)
                return fill(QStringLiteral("[%@ %@Color]"), {colorClass, name});
            return fill(QStringLiteral("[%@ colorWithRed:%@ green:%@ blue:%@ alpha:%@]"),
                        {colorClass, level, level, level, g3(a)});
        }
        if (isSwift)
            return fill(QStringLiteral("%@(white: %@, alpha: %@)"), {colorClass, g3(w), g3(a)});
        return fill(QStringLiteral("[%@ colorWithWhite:%@ alpha:%@]"), {colorClass, g3(w), g3(a)});
    }

    const double r = color.red, g = color.green, b = color.blue;
    if (CodeText named = basicColorString(r, g, b, a, colorClass, isSwift, swift3))
        return named;
    // An alpha other than 1 is written beside the hexadecimal text, through withAlphaComponent in
    // Swift and a second argument in Objective-C.
    if (useHexString) {
        const QString hex = hexString(color);
        if (isSwift) {
            const QString base = fill(QStringLiteral("%@(hexString:%@)"), {colorClass, swiftStringLiteral(hex)});
            return a == 1 ? base : fill(QStringLiteral("%@.withAlphaComponent(%@)"), {base, g3(a)});
        }
        if (a == 1)
            return fill(QStringLiteral("[%@ colorWithHexString:%@]"), {colorClass, objcStringLiteral(hex)});
        return fill(QStringLiteral("[%@ colorWithHexString:%@ alpha:%@]"), {colorClass, objcStringLiteral(hex), g3(a)});
    }
    if (isSwift)
        return fill(QStringLiteral("%@(red:%@, green: %@, blue:%@, alpha:%@)"), {colorClass, g3(r), g3(g), g3(b), g3(a)});
    return fill(QStringLiteral("[%@ colorWithRed:%@ green: %@ blue:%@ alpha:%@]"), {colorClass, g3(r), g3(g), g3(b), g3(a)});
}

} // namespace codegen
