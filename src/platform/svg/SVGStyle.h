#pragma once
// The SVG style cascade the reader uses: the properties it draws with, the rules of <style>
// elements, and the resolution of one element's style from its parent's.
#include "platform/svg/SVGValues.h"
#include "platform/svg/SVGXml.h"

#include <QHash>
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

namespace svg {

struct Style {
    // Inherited.
    Paint fill{PaintKind::Color, cg::Color::colorWithSRGBRed(0, 0, 0, 1), {}};
    Paint stroke{};
    double fillOpacity = 1;
    double strokeOpacity = 1;
    double strokeWidth = 1;
    double miterLimit = 4;
    QString lineCap = QStringLiteral("butt");
    QString lineJoin = QStringLiteral("miter");
    bool evenOdd = false;
    std::vector<double> dash;
    double dashOffset = 0;
    QString fontFamily = QStringLiteral("sans-serif");
    double fontSize = 16;
    int fontWeight = 400;
    bool italic = false;  // font-style italic or oblique
    QString textAnchor = QStringLiteral("start");
    bool visible = true;
    cg::Color color = cg::Color::colorWithSRGBRed(0, 0, 0, 1);
    // Not inherited.
    double opacity = 1;
    bool displayed = true;
    cg::Color stopColor = cg::Color::colorWithSRGBRed(0, 0, 0, 1);
    double stopOpacity = 1;
};

// The rules of every <style> element, indexed by what their simple selectors name.
class StyleSheet {
public:
    void addRules(QStringView css);
    // The declarations of the rules that match an element, in document order.
    std::vector<const std::vector<std::pair<QString, QString>>*> matching(const XmlNode& node) const;
    bool isEmpty() const { return rules_.empty(); }
    // Whether a rule names an element by its id.
    bool hasIdRules() const { return hasIdRules_; }

private:
    struct Rule {
        QString element;  // empty: any
        QStringList classes;
        QString id;
        std::vector<std::pair<QString, QString>> declarations;
    };
    std::vector<Rule> rules_;
    QHash<QString, std::vector<int>> byKey_;  // "#id", ".class", "tag", "*"
    bool hasIdRules_ = false;
};

// Styles resolved before in one read, by the parent's style and what the element says itself:
// a drawing repeats a few styles over thousands of elements, and resolving one costs far more
// than finding it. An entry holds the parent style it was found under, so that no other style
// takes that address while the entry is kept. Emptied when the style rules change.
class StyleMemo {
public:
    StyleMemo();
    ~StyleMemo();
    StyleMemo(const StyleMemo&) = delete;
    StyleMemo& operator=(const StyleMemo&) = delete;
    void clear();

    // Counts a style about to be resolved; whether the memo is worth asking: a small drawing
    // repeats too little to repay writing out the keys.
    bool worthAsking() { return ++asked_ > kFirstUnasked; }
    // The style kept for `parent` and `key` (the element's own style, written out), or null.
    std::shared_ptr<const Style> find(const std::shared_ptr<const Style>& parent, std::u16string_view key,
                                      std::size_t hash) const;
    void keep(const std::shared_ptr<const Style>& parent, std::u16string_view key, std::size_t hash,
              std::shared_ptr<const Style> style);

private:
    static constexpr int kFirstUnasked = 48;
    struct Entry;
    std::vector<Entry> entries_;
    int asked_ = 0;
    std::size_t replaced_ = 0;  // which of a full set of neighbours the next style puts out
};

// The style of `node` given its parent's: presentation attributes, then the sheet's rules,
// then the style attribute. `viewportDiagonal` resolves percentages of line widths.
// `badNumber` receives the text of a number that was not finite or too large.
Style resolveStyle(const XmlNode& node, const Style& parent, const StyleSheet& sheet, double viewportDiagonal,
                   QString* badNumber);
// The same, shared: an element that sets nothing of its own shares its parent's style, and
// one that says what an element resolved before said under the same parent shares that
// element's (when given a memo).
std::shared_ptr<const Style> resolveStyle(const XmlNode& node, const std::shared_ptr<const Style>& parent,
                                          const StyleSheet& sheet, double viewportDiagonal, QString* badNumber,
                                          StyleMemo* memo = nullptr);

} // namespace svg
