#pragma once
// Text helpers on attributed strings and fonts: plain text as an attributed string, word
// counts, case-insensitive comparison, joining with a plain separator, and fonts sized so a
// text fits an area.
#include "platform/cg/AttributedString.h"
#include "platform/cg/Font.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The text with no attributes.
cg::AttributedString attributedString(const QString& text);
qsizetype wordCount(const cg::AttributedString& text);
// The case-insensitive comparison of the plain texts: negative, 0 or positive.
int compare(const cg::AttributedString& a, const cg::AttributedString& b);
// A copy of the first element, then for every later one the separator (no attributes) and the
// element; nothing for an empty list.
std::optional<cg::AttributedString> componentsOfAttributedStringJoinedByString(
    const std::vector<cg::AttributedString>& list, const QString& separator);

// The font at 12 points scaled by scaleToAspectFit (padding 10) so the text fits the area.
cg::Font fontSizedForAreaSize(cg::Size area, const QString& text, const cg::Font& font);
// The same from a family or font name; nothing when no such font exists.
std::optional<cg::Font> fontSizedForAreaSizeUsingFontName(cg::Size area, const QString& text,
                                                          const QString& fontName);
// The column alignment measured in a model font.
QStringList alignStringsToSameWidthWithFont(const QStringList& list, const cg::Font& font, const QString& append);
