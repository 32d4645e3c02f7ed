/*
 * Counting and comparing look at the plain characters alone, joining keeps the attributes of the
 * elements, and font fitting measures once at 12 points and scales from that.
 */
#include "foundation/AttributedStringHelpers.h"

#include "foundation/StringHelpers.h"

#include <cmath>

cg::AttributedString attributedString(const QString& text) { return cg::AttributedString(text); }

qsizetype wordCount(const cg::AttributedString& text) { return wordCount(text.string()); }

int compare(const cg::AttributedString& a, const cg::AttributedString& b) {
    const int c = a.string().compare(b.string(), Qt::CaseInsensitive);
    // Reduces Qt's result, whose magnitude may vary, to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::optional<cg::AttributedString> componentsOfAttributedStringJoinedByString(
    const std::vector<cg::AttributedString>& list, const QString& separator) {
    if (list.empty())
        return std::nullopt;
    cg::AttributedString joined = list.front();
    // Starting at 1 puts separators only between elements: three elements get two, a single one
    // none.
    for (std::size_t i = 1; i < list.size(); ++i) {
        joined.appendAttributedString(cg::AttributedString(separator));
        joined.appendAttributedString(list[i]);
    }
    return joined;
}

cg::Font fontSizedForAreaSize(cg::Size area, const QString& text, const cg::Font& font) {
    // Must equal the 12.0 multiplied below: a factor of 2.5 gives 30 points.
    const cg::Font base = font.withSize(12);
    cg::TextAttributes attributes;
    attributes[cg::attr::kFont] = base;
    const cg::Size content = cg::AttributedString(text, attributes).size();
    const double size = 12.0 * double(scaleToAspectFit(content, area, 10));
    // A text that cannot be measured (empty) gives no finite factor; keep 12 points.
    return base.withSize(std::isfinite(size) && size > 0 ? size : 12.0);
}

std::optional<cg::Font> fontSizedForAreaSizeUsingFontName(cg::Size area, const QString& text,
                                                          const QString& fontName) {
    // This size is provisional, as fontSizedForAreaSize sets its own.
    const auto font = cg::Font::fontWithName(fontName, 12);
    if (!font)
        return std::nullopt;
    return fontSizedForAreaSize(area, text, *font);
}

QStringList alignStringsToSameWidthWithFont(const QStringList& list, const cg::Font& font, const QString& append) {
    // The QFont conversion selects the other overload; passing font itself would recurse
    // endlessly.
    return alignStringsToSameWidthWithFont(list, font.toQFont(), append);
}
