/*
 * Builds the path in one left-to-right scan: the text is cut at each operator letter, the words
 * before the letter fill an operand array, and the letter then adds its segment. The array and the
 * current point are kept from one operator to the next, so each case that draws must also update
 * the current point for a later v.
 */
#include "document/ShapeUtilities.h"

#include <array>
#include <cmath>

cg::CGPath ShapeUtilities::createCGPathRefFromEPSString(QStringView text) {
    static const QString operators = QStringLiteral("mMcCvVlLyYfF");
    cg::CGPath path;
    std::array<double, 6> v{};
    cg::Point current{0, 0};
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype op = pos;
        while (op < text.size() && !operators.contains(text[op]))
            ++op;
        // Numbers after the last operator have no letter to use them, so "10 20 m 30 40" yields
        // the move alone.
        if (op >= text.size())
            break;
        const QStringView operands = text.mid(pos, op - pos);
        std::size_t count = 0;
        for (qsizetype i = 0; i < operands.size() && count < v.size();) {
            while (i < operands.size() && operands[i].isSpace())
                ++i;
            // Blanks that end the operands leave an empty word here; it fails to convert and fills
            // no place.
            const qsizetype start = i;
            while (i < operands.size() && !operands[i].isSpace())
                ++i;
            bool ok = false;
            const double d = operands.mid(start, i - start).toFloat(&ok);
            if (ok)
                v[count++] = std::isfinite(d) ? d : 0;
        }
        switch (text[op].toLower().unicode()) {
        case u'm':
            current = {v[0], v[1]};
            path.moveToPoint(current);
            break;
        case u'l':
            current = {v[0], v[1]};
            path.addLineToPoint(current);
            break;
        case u'c':
            path.addCurveToPoint({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
            current = {v[4], v[5]};
            break;
        // After "0 0 m", "1 2 3 4 v" curves to (3, 4) with control points (0, 0) and (1, 2).
        case u'v':
            path.addCurveToPoint(current, {v[0], v[1]}, {v[2], v[3]});
            current = {v[2], v[3]};
            break;
        case u'y':
            path.addCurveToPoint({v[0], v[1]}, {v[2], v[3]}, {v[2], v[3]});
            current = {v[2], v[3]};
            break;
        case u'f':
            path.closeSubpath();
            break;
        default:
            break;
        }
        pos = op + 1;
    }
    return path;
}
