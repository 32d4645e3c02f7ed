#include "platform/svg/SVGStyle.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>

namespace svg {

namespace {

enum class Property {
    Fill, FillOpacity, FillRule, Stroke, StrokeOpacity, StrokeWidth, StrokeMiterLimit, StrokeLineCap,
    StrokeLineJoin, StrokeDashArray, StrokeDashOffset, FontFamily, FontSize, FontWeight, FontStyle, TextAnchor, Visibility,
    Color, Opacity, Display, StopColor, StopOpacity, Font
};

// The properties the reader draws with, by their attribute and declaration names. Every
// attribute of every element is looked up here: a name is compared only with the few of its
// length, which costs less than hashing it.
std::optional<Property> propertyNamed(QStringView name) {
    struct Named {
        QStringView name;
        Property property;
    };
    static constexpr Named table[] = {
        {u"fill", Property::Fill},
        {u"fill-opacity", Property::FillOpacity},
        {u"fill-rule", Property::FillRule},
        {u"stroke", Property::Stroke},
        {u"stroke-opacity", Property::StrokeOpacity},
        {u"stroke-width", Property::StrokeWidth},
        {u"stroke-miterlimit", Property::StrokeMiterLimit},
        {u"stroke-linecap", Property::StrokeLineCap},
        {u"stroke-linejoin", Property::StrokeLineJoin},
        {u"stroke-dasharray", Property::StrokeDashArray},
        {u"stroke-dashoffset", Property::StrokeDashOffset},
        {u"font-family", Property::FontFamily},
        {u"font-size", Property::FontSize},
        {u"font-weight", Property::FontWeight},
        {u"font-style", Property::FontStyle},
        {u"text-anchor", Property::TextAnchor},
        {u"visibility", Property::Visibility},
        {u"color", Property::Color},
        {u"opacity", Property::Opacity},
        {u"display", Property::Display},
        {u"stop-color", Property::StopColor},
        {u"stop-opacity", Property::StopOpacity},
        {u"font", Property::Font}};
    static const auto byLength = [] {
        std::array<QVarLengthArray<Named, 4>, 18> lengths;
        for (const Named& entry : table)
            lengths.at(std::size_t(entry.name.size())).append(entry);
        return lengths;
    }();
    if (name.size() >= qsizetype(byLength.size()))
        return std::nullopt;
    for (const Named& entry : byLength[std::size_t(name.size())])
        if (sameName(entry.name, name))
            return entry.property;
    return std::nullopt;
}

double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

// The one of `words` that `value` is, or null. Styles take the word's own string, made once,
// rather than a copy of the file's characters for each element.
template <std::size_t N>
const QString* keywordIn(QStringView value, const std::array<QString, N>& words) {
    for (const QString& word : words)
        if (sameName(word, value))
            return &word;
    return nullptr;
}

const std::array<QString, 3> kLineCaps{QStringLiteral("butt"), QStringLiteral("round"), QStringLiteral("square")};
const std::array<QString, 3> kLineJoins{QStringLiteral("miter"), QStringLiteral("round"), QStringLiteral("bevel")};
const std::array<QString, 3> kTextAnchors{QStringLiteral("start"), QStringLiteral("middle"), QStringLiteral("end")};

// An opacity: a number or a percentage.
std::optional<double> parseOpacity(QStringView v, QString* bad) {
    const QStringView t = trimmedView(v);
    if (t.endsWith(u'%')) {
        if (const auto n = parseNumber(t.left(t.size() - 1), bad))
            return clampUnit(*n / 100);
        return std::nullopt;
    }
    if (const auto n = parseNumber(t, bad))
        return clampUnit(*n);
    return std::nullopt;
}

std::optional<int> fontWeightNamed(QStringView value) {
    if (value == u"bold" || value == u"bolder")
        return 700;
    if (value == u"normal" || value == u"lighter")
        return 400;
    // A number alone: "700", not "12px".
    if (!value.isEmpty() && value.front().isDigit())
        if (const auto w = parseNumber(value))
            return int(std::clamp(*w, 1.0, 1000.0));
    return std::nullopt;
}

std::optional<bool> fontStyleNamed(QStringView value) {
    if (value == u"italic" || value == u"oblique")
        return true;
    if (value == u"normal")
        return false;
    return std::nullopt;
}

void applyProperty(Style& s, const Style& parent, Property name, QStringView rawValue, double diagonal,
                   QString* bad);

// The font shorthand: "[style] [variant] [weight] size[/line-height] family, …". Everything it
// leaves out goes back to its initial value, as the shorthand means; a value without a size
// (a system font name) changes nothing.
void applyFontShorthand(Style& s, const Style& parent, QStringView value, double diagonal, QString* bad) {
    if (value == u"inherit") {
        s.italic = parent.italic;
        s.fontWeight = parent.fontWeight;
        s.fontSize = parent.fontSize;
        s.fontFamily = parent.fontFamily;
        return;
    }
    bool italic = false;
    int weight = 400;
    qsizetype pos = 0;
    while (pos < value.size()) {
        while (pos < value.size() && value[pos].isSpace())
            ++pos;
        qsizetype end = pos;
        while (end < value.size() && !value[end].isSpace())
            ++end;
        const QStringView token = value.mid(pos, end - pos);
        if (token.isEmpty())
            return;
        if (const std::optional<bool> style = fontStyleNamed(token)) {
            italic = *style;
        } else if (const std::optional<int> w = fontWeightNamed(token)) {
            weight = *w;
        } else if (token == u"small-caps") {
            // A variant the text layers do not draw.
        } else {
            // The size, then the families.
            const qsizetype slash = token.indexOf(u'/');
            QString sizeBad;
            const auto size = parseLength(slash < 0 ? token : token.left(slash), parent.fontSize, parent.fontSize, &sizeBad);
            const QStringView families = value.mid(end).trimmed();
            if (!size || *size <= 0 || families.isEmpty()) {
                if (bad && !sizeBad.isEmpty())
                    *bad = sizeBad;
                return;
            }
            s.italic = italic;
            s.fontWeight = weight;
            s.fontSize = *size;
            applyProperty(s, parent, Property::FontFamily, families, diagonal, bad);
            return;
        }
        pos = end;
    }
}

void applyProperty(Style& s, const Style& parent, Property name, QStringView rawValue, double diagonal,
                   QString* bad) {
    const QStringView value = trimmedView(rawValue);
    const bool inherit = value == u"inherit";
    if (name == Property::Fill) {
        if (inherit)
            s.fill = parent.fill;
        else if (const auto p = parsePaint(value))
            s.fill = *p;
    } else if (name == Property::Stroke) {
        if (inherit)
            s.stroke = parent.stroke;
        else if (const auto p = parsePaint(value))
            s.stroke = *p;
    } else if (name == Property::FillOpacity) {
        if (const auto o = inherit ? parent.fillOpacity : parseOpacity(value, bad))
            s.fillOpacity = *o;
    } else if (name == Property::StrokeOpacity) {
        if (const auto o = inherit ? parent.strokeOpacity : parseOpacity(value, bad))
            s.strokeOpacity = *o;
    } else if (name == Property::Opacity) {
        if (const auto o = inherit ? parent.opacity : parseOpacity(value, bad))
            s.opacity = *o;
    } else if (name == Property::StopOpacity) {
        if (const auto o = inherit ? parent.stopOpacity : parseOpacity(value, bad))
            s.stopOpacity = *o;
    } else if (name == Property::StopColor) {
        if (inherit)
            s.stopColor = parent.stopColor;
        else if (isKeyword(value, u"currentColor"))
            s.stopColor = s.color;
        else if (const auto c = parseColor(value))
            s.stopColor = *c;
    } else if (name == Property::Color) {
        if (inherit)
            s.color = parent.color;
        else if (const auto c = parseColor(value))
            s.color = *c;
    } else if (name == Property::FillRule) {
        s.evenOdd = inherit ? parent.evenOdd : value == u"evenodd" ? true : value == u"nonzero" ? false : s.evenOdd;
    } else if (name == Property::StrokeWidth) {
        if (inherit)
            s.strokeWidth = parent.strokeWidth;
        else if (const auto w = parseLength(value, diagonal, s.fontSize, bad); w && *w >= 0)
            s.strokeWidth = *w;
    } else if (name == Property::StrokeMiterLimit) {
        if (const auto m = inherit ? parent.miterLimit : parseNumber(value, bad); m && *m >= 1)
            s.miterLimit = *m;
    } else if (name == Property::StrokeLineCap) {
        if (inherit)
            s.lineCap = parent.lineCap;
        else if (const QString* cap = keywordIn(value, kLineCaps))
            s.lineCap = *cap;
    } else if (name == Property::StrokeLineJoin) {
        if (inherit)
            s.lineJoin = parent.lineJoin;
        else if (const QString* join = keywordIn(value, kLineJoins))
            s.lineJoin = *join;
        else if (value == u"miter-clip" || value == u"arcs")
            s.lineJoin = kLineJoins[0];  // drawn as miter joins
    } else if (name == Property::StrokeDashArray) {
        if (inherit) {
            s.dash = parent.dash;
        } else if (value == u"none") {
            s.dash.clear();
        } else {
            std::vector<double> dash = parseNumberList(value, bad);
            const bool valid = !dash.empty() && std::all_of(dash.begin(), dash.end(), [](double d) { return d >= 0; }) &&
                               std::any_of(dash.begin(), dash.end(), [](double d) { return d > 0; });
            if (valid) {
                // An odd count repeats, as SVG says.
                if (dash.size() % 2 == 1)
                    dash.insert(dash.end(), dash.begin(), dash.end());
                s.dash = std::move(dash);
            } else {
                s.dash.clear();
            }
        }
    } else if (name == Property::StrokeDashOffset) {
        if (const auto o = inherit ? parent.dashOffset : parseLength(value, diagonal, s.fontSize, bad))
            s.dashOffset = *o;
    } else if (name == Property::FontFamily) {
        if (inherit) {
            s.fontFamily = parent.fontFamily;
        } else {
            const qsizetype comma = value.indexOf(u',');
            QStringView first = (comma < 0 ? value : value.left(comma)).trimmed();
            if (first.size() >= 2 && (first.front() == u'"' || first.front() == u'\'') && first.back() == first.front())
                first = first.mid(1, first.size() - 2);
            // Most elements name the family their parent does: the parent's string is shared.
            if (!first.isEmpty() && first != s.fontFamily)
                s.fontFamily = first.toString();
        }
    } else if (name == Property::FontSize) {
        if (inherit)
            s.fontSize = parent.fontSize;
        else if (const auto size = parseLength(value, parent.fontSize, parent.fontSize, bad); size && *size > 0)
            s.fontSize = *size;
    } else if (name == Property::FontWeight) {
        if (inherit)
            s.fontWeight = parent.fontWeight;
        else if (const std::optional<int> weight = fontWeightNamed(value))
            s.fontWeight = *weight;
    } else if (name == Property::FontStyle) {
        if (inherit)
            s.italic = parent.italic;
        else if (const std::optional<bool> italic = fontStyleNamed(value))
            s.italic = *italic;
    } else if (name == Property::Font) {
        applyFontShorthand(s, parent, value, diagonal, bad);
    } else if (name == Property::TextAnchor) {
        if (inherit)
            s.textAnchor = parent.textAnchor;
        else if (const QString* anchor = keywordIn(value, kTextAnchors))
            s.textAnchor = *anchor;
    } else if (name == Property::Visibility) {
        s.visible = inherit ? parent.visible : !(value == u"hidden" || value == u"collapse");
    } else if (name == Property::Display) {
        s.displayed = value != u"none";
    }
}

} // namespace

void StyleSheet::addRules(QStringView css) {
    // Comments out first; then "selectors { declarations }" at the top level. At-rule blocks
    // (@media, @font-face …) are skipped whole.
    QString text;
    text.reserve(css.size());
    for (qsizetype i = 0; i < css.size(); ++i) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(u"*/", i + 2);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        text += css[i];
    }
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0)
            break;
        const QString selectors = text.mid(pos, open - pos).trimmed();
        // The block's end, counting nested braces.
        qsizetype depth = 1, i = open + 1;
        for (; i < text.size() && depth > 0; ++i)
            depth += text[i] == u'{' ? 1 : text[i] == u'}' ? -1 : 0;
        const QString body = text.mid(open + 1, i - open - 2);
        pos = i;
        if (selectors.startsWith(u'@'))
            continue;
        const auto declarations = parseStyleDeclarations(body);
        for (const QString& selectorText : selectors.split(u',')) {
            const QString selector = selectorText.trimmed();
            // Only simple selectors: tag, .class, #id, tag.class, *; combinators are skipped.
            if (selector.isEmpty() || selector.contains(u' ') || selector.contains(u'>') || selector.contains(u'[') ||
                selector.contains(u':') || selector.contains(u'+') || selector.contains(u'~'))
                continue;
            Rule rule;
            rule.declarations = declarations;
            qsizetype k = 0;
            while (k < selector.size() && selector[k] != u'.' && selector[k] != u'#')
                ++k;
            rule.element = selector.left(k);
            if (rule.element == u"*")
                rule.element.clear();
            while (k < selector.size()) {
                const QChar kind = selector[k++];
                qsizetype e = k;
                while (e < selector.size() && selector[e] != u'.' && selector[e] != u'#')
                    ++e;
                if (kind == u'.')
                    rule.classes.append(selector.mid(k, e - k));
                else
                    rule.id = selector.mid(k, e - k);
                k = e;
            }
            const QString key = !rule.id.isEmpty()        ? QStringLiteral("#") + rule.id
                                : !rule.classes.isEmpty() ? QStringLiteral(".") + rule.classes.front()
                                : !rule.element.isEmpty() ? rule.element
                                                          : QStringLiteral("*");
            hasIdRules_ = hasIdRules_ || !rule.id.isEmpty();
            byKey_[key].push_back(int(rules_.size()));
            rules_.push_back(std::move(rule));
        }
    }
}

std::vector<const std::vector<std::pair<QString, QString>>*> StyleSheet::matching(const XmlNode& node) const {
    std::vector<int> candidates;
    auto collect = [&](const QString& key) {
        const auto it = byKey_.constFind(key);
        if (it != byKey_.constEnd())
            candidates.insert(candidates.end(), it->begin(), it->end());
    };
    collect(QStringLiteral("*"));
    collect(node.name);
    const QString id = node.attribute(u"id");
    if (!id.isEmpty())
        collect(QStringLiteral("#") + id);
    const QString classAttribute = node.attribute(u"class");
    const QStringList classes = classAttribute.split(u' ', Qt::SkipEmptyParts);
    for (const QString& c : classes)
        collect(QStringLiteral(".") + c);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<const std::vector<std::pair<QString, QString>>*> out;
    for (int index : candidates) {
        const Rule& r = rules_[std::size_t(index)];
        if (!r.element.isEmpty() && r.element != node.name)
            continue;
        if (!r.id.isEmpty() && r.id != id)
            continue;
        if (!std::all_of(r.classes.begin(), r.classes.end(), [&](const QString& c) { return classes.contains(c); }))
            continue;
        out.push_back(&r.declarations);
    }
    return out;
}

namespace {

// What an element's own style starts from: its parent's, with the properties that are not
// inherited at their initial values.
void resetUninherited(Style& s) {
    s.opacity = 1;
    s.displayed = true;
    s.stopColor = cg::Color::colorWithSRGBRed(0, 0, 0, 1);
    s.stopOpacity = 1;
}

bool uninheritedAreInitial(const Style& s) {
    return s.opacity == 1 && s.displayed && s.stopColor == cg::Color::colorWithSRGBRed(0, 0, 0, 1) &&
           s.stopOpacity == 1;
}

// The properties an element's attributes set, found in one pass over them.
struct OwnAttributes {
    // Views of the node's own values (null when absent).
    QVarLengthArray<std::pair<Property, QStringView>, 32> presentation;  // colour aside
    QStringView color;
    QStringView style;

    explicit OwnAttributes(const XmlNode& node) {
        for (const auto& [name, value] : node.attributes) {
            if (const auto property = propertyNamed(name)) {
                if (*property != Property::Color)
                    presentation.append({*property, value});
                else if (color.isNull())
                    color = value;
            } else if (style.isNull() && name == u"style") {
                style = value;
            }
        }
    }
    bool isEmpty() const { return presentation.isEmpty() && color.isNull() && style.isNull(); }
};

// Sets on `s` (a copy of `parent`) what the element itself says: presentation attributes,
// then the sheet's rules, then the style attribute.
void applyOwnStyle(Style& s, const XmlNode& node, const OwnAttributes& own, const Style& parent,
                   const StyleSheet& sheet, double diagonal, QString* bad) {
    resetUninherited(s);
    // The colour first: currentColor anywhere in this element means its own colour.
    if (!own.color.isNull())
        applyProperty(s, parent, Property::Color, own.color, diagonal, bad);
    for (const auto& [property, value] : own.presentation)
        applyProperty(s, parent, property, value, diagonal, bad);
    if (!sheet.isEmpty())
        for (const auto* declarations : sheet.matching(node))
            for (const auto& [name, value] : *declarations)
                if (const auto property = propertyNamed(name))
                    applyProperty(s, parent, *property, value, diagonal, bad);
    if (!own.style.isEmpty())
        for (const auto& [name, value] : parseStyleDeclarations(own.style))
            if (const auto property = propertyNamed(name))
                applyProperty(s, parent, *property, value, diagonal, bad);
}

} // namespace

Style resolveStyle(const XmlNode& node, const Style& parent, const StyleSheet& sheet, double diagonal,
                   QString* bad) {
    Style s = parent;
    applyOwnStyle(s, node, OwnAttributes(node), parent, sheet, diagonal, bad);
    return s;
}

namespace {

// What decides an element's own style, written out as the key of a StyleMemo: each part
// tagged and with its length, so that no two different elements write the same key.
class OwnStyleKey {
public:
    OwnStyleKey(const XmlNode& node, const OwnAttributes& own, const StyleSheet& sheet) {
        add(1, own.color);
        for (const auto& [property, value] : own.presentation)
            add(char16_t(0x100 + int(property)), value, true);
        add(2, own.style);
        if (!sheet.isEmpty()) {
            // What the rules match an element by.
            add(3, node.name);
            add(4, node.attributeView(u"class"));
            if (sheet.hasIdRules())
                add(5, node.attributeView(u"id"));
        }
    }
    std::u16string_view text() const { return {text_.constData(), std::size_t(text_.size())}; }
    std::size_t hash(const Style* parent) const {
        return ::qHash(QStringView(text_.constData(), text_.size()), ::qHash(static_cast<const void*>(parent)));
    }

private:
    // Parts that are absent are left out, as resolving leaves them out.
    void add(char16_t tag, QStringView value, bool evenWhenAbsent = false) {
        if (value.isNull() && !evenWhenAbsent)
            return;
        const char16_t head[3] = {tag, char16_t(value.size() & 0xffff), char16_t(quint64(value.size()) >> 16)};
        text_.append(head, 3);
        text_.append(value.utf16(), value.size());
    }
    QVarLengthArray<char16_t, 256> text_;
};

// Keys longer than this (a long style attribute) are not kept: each would cost its copy.
constexpr std::size_t kLongestMemoKey = 1024;
// The memo's room: a few hundred entries, each element's style looked for among a few
// neighbouring ones. A drawing's styles under their parents number some dozens to hundreds;
// with one place each, which of them put each other out would turn on where their parents
// lie in memory, and a read could repeat five times the work of the same read before it.
constexpr std::size_t kMemoEntries = 256;
constexpr std::size_t kMemoWays = 4;

// Where a style of `hash` may be kept: one of kMemoWays places from the hash on.
std::size_t memoPlace(std::size_t hash, std::size_t way) { return (hash + way) % kMemoEntries; }

} // namespace

struct StyleMemo::Entry {
    std::shared_ptr<const Style> parent;
    std::u16string key;
    std::size_t hash = 0;
    std::shared_ptr<const Style> style;
};

StyleMemo::StyleMemo() = default;
StyleMemo::~StyleMemo() = default;

void StyleMemo::clear() { entries_.clear(); }

std::shared_ptr<const Style> StyleMemo::find(const std::shared_ptr<const Style>& parent, std::u16string_view key,
                                             std::size_t hash) const {
    if (entries_.empty())
        return nullptr;
    for (std::size_t way = 0; way < kMemoWays; ++way) {
        const Entry& e = entries_[memoPlace(hash, way)];
        if (e.hash == hash && e.parent == parent && e.key == key)
            return e.style;
    }
    return nullptr;
}

void StyleMemo::keep(const std::shared_ptr<const Style>& parent, std::u16string_view key, std::size_t hash,
                     std::shared_ptr<const Style> style) {
    if (key.size() > kLongestMemoKey)
        return;
    if (entries_.empty())
        entries_.resize(kMemoEntries);
    // A free place among the neighbours, else each in turn.
    std::size_t way = 0;
    while (way < kMemoWays && entries_[memoPlace(hash, way)].style)
        ++way;
    if (way == kMemoWays)
        way = replaced_++ % kMemoWays;
    Entry& e = entries_[memoPlace(hash, way)];
    e.parent = parent;
    e.key.assign(key);
    e.hash = hash;
    e.style = std::move(style);
}

std::shared_ptr<const Style> resolveStyle(const XmlNode& node, const std::shared_ptr<const Style>& parent,
                                          const StyleSheet& sheet, double diagonal, QString* badNumber,
                                          StyleMemo* memo) {
    const OwnAttributes own(node);
    if (own.isEmpty() && sheet.isEmpty()) {
        // Nothing of its own: the parent's style, with what is not inherited at its start.
        if (uninheritedAreInitial(*parent))
            return parent;
        auto s = std::make_shared<Style>(*parent);
        resetUninherited(*s);
        return s;
    }
    if (memo && !memo->worthAsking())
        memo = nullptr;
    std::optional<OwnStyleKey> key;
    std::size_t hash = 0;
    if (memo) {
        key.emplace(node, own, sheet);
        hash = key->hash(parent.get());
        if (auto kept = memo->find(parent, key->text(), hash))
            return kept;
    }
    auto s = std::make_shared<Style>(*parent);
    QString bad;
    applyOwnStyle(*s, node, own, *parent, sheet, diagonal, &bad);
    // A style with an unreadable number fails the read: it is not kept.
    if (memo && bad.isEmpty())
        memo->keep(parent, key->text(), hash, s);
    if (badNumber && !bad.isEmpty())
        *badNumber = bad;
    return s;
}

} // namespace svg
