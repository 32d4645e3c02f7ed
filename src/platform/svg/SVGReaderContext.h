#pragma once
// The state of one read, shared by the reader's shape, gradient and text parts.
#include "platform/ca/Layer.h"
#include "platform/cg/Font.h"
#include "platform/svg/SVGLayerBlocks.h"
#include "platform/svg/SVGReader.h"
#include "platform/svg/SVGStyle.h"

#include <QHash>
#include <QRawFont>

#include <memory>
#include <vector>

namespace svg {

struct ResolvedGradient;

// A font runs of text are measured with, and what measuring asked of it so far: a drawing's
// runs share a few fonts and a few dozen glyphs, and asking the font engine for an advance
// costs far more than looking it up.
struct MeasuringFont {
    explicit MeasuringFont(const cg::Font& f) : font(f) {}
    cg::Font font;
    QRawFont raw;  // at the font's size: its glyph indexes
    double ascender = 0, descender = 0;
    QHash<quint32, double> advances;
};

struct ReadContext {
    const XmlTree& tree;
    const ReaderLimits& limits;
    StyleSheet sheet;
    QHash<QString, int> ids;  // id → node index (the first element with it)
    // The fonts runs of text were measured with, by family, weight and size: looking a family
    // up in the font database costs far more than measuring a run.
    QHash<QString, std::shared_ptr<MeasuringFont>> measuringFonts;
    // The font the last run was measured with, and what it was asked for by.
    struct {
        QString family;
        bool bold = false;
        double size = -1;
        MeasuringFont* font = nullptr;
    } lastFont;
    // Gradients resolved so far (with their href chains), by element.
    QHash<int, std::shared_ptr<const ResolvedGradient>> gradients;
    double width = 0, height = 0;  // the root's size
    double diagonal = 0;           // sqrt((w² + h²) / 2), for percentages of line widths
    int layers = 0;
    LayerBlocks blocks;  // where the layers are made
    qint64 pathElements = 0;
    QString error;

    ReadContext(const XmlTree& t, const ReaderLimits& l) : tree(t), limits(l) {}
    bool failed() const { return !error.isEmpty(); }
    void fail(const QString& why) {
        if (error.isEmpty())
            error = why;
    }
    void badNumber(const QString& text) {
        if (!text.isEmpty())
            fail(QStringLiteral("The file holds the number \"%1\", which is not finite or too large to draw.")
                     .arg(text));
    }
    // Counts a layer about to be made; false (and the error) past the cap.
    bool countLayer() {
        if (++layers > limits.maxLayers) {
            fail(QStringLiteral("The drawing makes more than %1 layers.").arg(limits.maxLayers));
            return false;
        }
        return true;
    }
    const XmlNode& node(int index) const { return tree.nodes[std::size_t(index)]; }
    // The element an href ("#id") names, or -1.
    int referenced(const XmlNode& n) const {
        const QStringView href = n.attributeView(u"href").trimmed();
        if (!href.startsWith(u'#'))
            return -1;
        return ids.value(href.mid(1).toString(), -1);
    }
    // A length attribute in user units (0 when absent or unreadable).
    double length(const XmlNode& n, QStringView key, double percentBase, double fontSize = 16) {
        const QStringView v = n.attributeView(key);
        if (v.isNull())
            return 0;
        QString bad;
        const auto value = parseLength(v, percentBase, fontSize, &bad);
        badNumber(bad);
        return value.value_or(0);
    }
};

// Where an element's layers go and what it inherits.
struct Placement {
    std::shared_ptr<ca::Layer> parent;
    cg::AffineTransform ctm;
    double opacity = 1;  // of the groups above
};

// A shape's outline (in root coordinates) becomes a shape or gradient layer under `at`.
void emitShape(ReadContext& cx, const XmlNode& node, const Style& style, const Placement& at,
               cg::BezierPath userPath);
// A text element becomes text layers under `at`.
void emitText(ReadContext& cx, int textNode, const std::shared_ptr<const Style>& style, const Placement& at);

} // namespace svg
