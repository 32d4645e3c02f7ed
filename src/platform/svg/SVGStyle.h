#pragma once
// The SVG style cascade the reader uses: the properties it draws with, the rules of <style>
// elements, and the resolution of one element's style from its parent's.
#include "platform/svg/SVGValues.h"
#include "platform/svg/SVGXml.h"

#include <QHash>
#include <QString>

#include <memory>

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

private:
    struct Rule {
        QString element;  // empty: any
        QStringList classes;
        QString id;
        std::vector<std::pair<QString, QString>> declarations;
    };
    std::vector<Rule> rules_;
    QHash<QString, std::vector<int>> byKey_;  // "#id", ".class", "tag", "*"
};

// The style of `node` given its parent's: presentation attributes, then the sheet's rules,
// then the style attribute. `viewportDiagonal` resolves percentages of line widths.
// `badNumber` receives the text of a number that was not finite or too large.
Style resolveStyle(const XmlNode& node, const Style& parent, const StyleSheet& sheet, double viewportDiagonal,
                   QString* badNumber);
// The same, shared: an element that sets nothing of its own shares its parent's style.
std::shared_ptr<const Style> resolveStyle(const XmlNode& node, const std::shared_ptr<const Style>& parent,
                                          const StyleSheet& sheet, double viewportDiagonal, QString* badNumber);

} // namespace svg
