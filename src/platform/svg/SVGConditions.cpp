/*
 * Evaluates the conditional attributes of SVG elements: required features, required extensions and
 * system language. The attributes are joined by "and": the first one that fails settles the
 * answer, and an element without them passes. The language list is an argument, so a caller can
 * fetch it once with userLanguages and use it for many elements. Nothing is kept between calls.
 */
#include "platform/svg/SVGConditions.h"

#include <QLocale>

namespace svg {

namespace {

// The SVG 1.1 features whose elements and properties the reader draws.
bool isDrawnFeature(QStringView feature) {
    // The prefix and the name after it must match exactly, case included: "...feature#Shape" is
    // accepted, "...feature#shape" is not.
    static constexpr QStringView kPrefix = u"http://www.w3.org/TR/SVG11/feature#";
    static constexpr QStringView kDrawn[] = {
        u"CoreAttribute",  u"Structure",           u"BasicStructure",       u"ConditionalProcessing",
        u"Style",          u"Shape",               u"BasicText",            u"PaintAttribute",
        u"BasicPaintAttribute", u"OpacityAttribute", u"GraphicsAttribute",   u"BasicGraphicsAttribute",
        u"Gradient",       u"XlinkAttribute"};
    if (!feature.startsWith(kPrefix))
        return false;
    const QStringView name = feature.mid(kPrefix.size());
    for (QStringView drawn : kDrawn)
        if (name == drawn)
            return true;
    return false;
}

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Whether `test` holds for every item of a list separated by `separator` (blanks when
// null); a list without items does not hold.
template <class Test>
bool everyItem(QStringView list, QChar separator, Test test) {
    bool any = false;
    qsizetype i = 0;
    const qsizetype n = list.size();
    while (i < n) {
        // Skipping separators along with blanks drops empty items, as in "en,,fr", and ensures
        // that the item found next has at least one character unless the list has ended.
        while (i < n && (isSpace(list[i]) || list[i] == separator))
            ++i;
        qsizetype end = i;
        // With a separator, blanks don't end an item and are trimmed afterwards: "en , fr" gives
        // "en " up to index 3, trimmed to "en", then "fr" from index 5.
        while (end < n && (separator.isNull() ? !isSpace(list[end]) : list[end] != separator))
            ++end;
        const QStringView item = list.mid(i, end - i).trimmed();
        if (!item.isEmpty()) {
            any = true;
            if (!test(item))
                return false;
        }
        i = end;
    }
    return any;
}

// A listed tag may be more specific than the user's language, not less: "en-US" holds for the
// user's "en", but "en" doesn't hold for "en-us". The hyphen test keeps "eng" from matching "en".
bool languageHolds(QStringView tag, const QStringList& languages) {
    for (const QString& user : languages)
        if (tag.compare(user, Qt::CaseInsensitive) == 0 ||
            (tag.size() > user.size() && tag[user.size()] == u'-' && tag.startsWith(user, Qt::CaseInsensitive)))
            return true;
    return false;
}

} // namespace

QStringList userLanguages() {
    const QLocale locale;
    QStringList languages;
    // The C locale names no language, so the list stays empty and no systemLanguage condition can
    // hold.
    if (locale.language() == QLocale::C)
        return languages;
    for (const QString& tag : locale.uiLanguages()) {
        // One spelling for all entries lets the duplicate check work on plain equality.
        const QString lower = tag.toLower().replace(u'_', u'-');
        if (!languages.contains(lower))
            languages.append(lower);
        // Adds the bare language after each full tag, so that a document listing just "en" matches
        // a user with "en-us". Tags en-US and en-GB give en-us, en, en-gb.
        const QString language = lower.section(u'-', 0, 0);
        if (!languages.contains(language))
            languages.append(language);
    }
    return languages;
}

bool hasConditions(const XmlNode& n) {
    for (const auto& [name, value] : n.attributes) {
        // Comparing lengths first spares most names the full comparison; each number is the length
        // of the name beside it and must change with it.
        const qsizetype size = name.size();
        if ((size == 16 && sameName(name, u"requiredFeatures")) ||
            (size == 18 && sameName(name, u"requiredExtensions")) || (size == 14 && sameName(name, u"systemLanguage")))
            return true;
    }
    return false;
}

bool conditionsHold(const XmlNode& n, const QStringList& languages) {
    // No extension is supported, so the attribute's presence alone fails the element, whatever it
    // lists.
    if (!n.attributeView(u"requiredExtensions").isNull())
        return false;
    if (const QStringView features = n.attributeView(u"requiredFeatures"); !features.isNull())
        if (!everyItem(features, QChar(), isDrawnFeature))
            return false;
    if (const QStringView listed = n.attributeView(u"systemLanguage"); !listed.isNull()) {
        bool any = false;
        // Holds when any language listed is the user's (an empty list holds for none).
        everyItem(listed, u',', [&](QStringView tag) {
            // Returning true each time keeps the walk going, as everyItem stops at the first
            // false; the answer is gathered in the captured flag instead.
            any = any || languageHolds(tag, languages);
            return true;
        });
        if (!any)
            return false;
    }
    return true;
}

// Names outside this list, such as "defs" or "title", answer false.
bool mayBeChosenBySwitch(QStringView name) {
    static constexpr QStringView kChosen[] = {u"rect",   u"circle", u"ellipse", u"line", u"polyline",
                                              u"polygon", u"path",  u"text",    u"g",    u"a",
                                              u"switch", u"svg",    u"use",     u"image", u"foreignObject"};
    for (QStringView chosen : kChosen)
        if (sameName(name, chosen))
            return true;
    return false;
}

} // namespace svg
