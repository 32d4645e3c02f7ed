#pragma once
// The state of one read, shared by the reader's shape, gradient and text parts.
#include "platform/ca/Layer.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/svg/SVGConditions.h"
#include "platform/svg/SVGLayerBlocks.h"
#include "platform/svg/SVGReader.h"
#include "platform/svg/SVGStyle.h"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QRawFont>

#include <array>
#include <bit>
#include <memory>
#include <optional>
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
    // By glyph: its advance in the font's design metrics, and in the raw font's, which its
    // kerned advances are measured against.
    struct Advance {
        double design = 0;
        double raw = 0;
        bool known = false;
    };
    // The glyph of each Latin-1 character, asked of the font once: one more than the glyph's
    // index, 0 until known.
    std::array<quint32, 256> latin{};
    // The glyphs of the first few scripts a font holds, by index; the rest by hash.
    static constexpr quint32 kDenseGlyphs = 1024;
    std::vector<Advance> dense;
    QHash<quint32, Advance> advances;
    // By pair of glyphs (the first in the high half): what kerning adds to the first's raw
    // advance when the second follows it. A font kerns pair by pair, so a run's kerned
    // advances are its pairs'. Each pair has one slot, by a hash of the two, which holds the
    // pair last measured there: a text's pairs repeat, and asking the font again for one
    // that was put out costs what a table that grows would.
    struct KernedPair {
        quint64 pair = 0;
        double delta = 0;
        bool known = false;
    };
    static constexpr std::size_t kKerningSlots = 512;
    std::vector<KernedPair> kerning;
    // Runs drawn as the outlines of their glyphs (turned, skewed or stroked text): the font
    // they are laid out in, made once, and each text's outlines at the font's size, by the
    // text. Laying a run out and asking the font engine for its outlines costs many times
    // what reading the rest of its element does, and a drawing repeats its words.
    struct Outline {
        cg::BezierPath path;  // from the start of the baseline
        QRectF box;
    };
    std::optional<QFont> outlineFont;
    QHash<QString, Outline> outlines;
    qsizetype outlineElements = 0;  // held by `outlines`
};

// What a run is measured with: the family written, whether bold and italic, and the size.
struct FontRequest {
    QString family;
    bool bold = false;
    bool italic = false;
    double size = -1;
    // Sizes by their bits: the same size is always the same request.
    bool operator==(const FontRequest& o) const {
        return std::bit_cast<quint64>(size) == std::bit_cast<quint64>(o.size) && bold == o.bold &&
               italic == o.italic && family == o.family;
    }
};

inline std::size_t qHash(const FontRequest& r, std::size_t seed = 0) {
    return qHashMulti(seed, r.family, r.bold, r.italic, std::bit_cast<quint64>(r.size));
}

// The most items one transform list may hold: drawings write a few.
constexpr int kMostTransforms = 256;

struct ReadContext {
    const XmlTree& tree;
    const ReaderLimits& limits;
    // The read the tree is being made by on another thread, followed as it goes; null when
    // the tree is complete.
    const XmlProgress* progress = nullptr;
    StyleSheet sheet;
    StyleMemo styles;  // emptied whenever the sheet takes more rules
    QHash<QString, int> ids;  // id → node index (the first element with it)
    // The fonts runs of text were measured with by a read off the application's thread, by
    // family, weight and size: looking a family up in the font database costs far more than
    // measuring a run.
    QHash<FontRequest, std::shared_ptr<MeasuringFont>> measuringFonts;
    // The fonts the last runs were measured with: a text goes back and forth between a few
    // (a bold word in a line of regular ones). Held here, a font stays while it is in use even
    // when the fonts kept between reads are emptied.
    struct RecentFont {
        FontRequest request;
        std::shared_ptr<MeasuringFont> font;
    };
    std::array<RecentFont, 4> recentFonts;
    std::size_t nextRecentFont = 0;
    // Gradients resolved so far (with their href chains), by element.
    QHash<int, std::shared_ptr<const ResolvedGradient>> gradients;
    double width = 0, height = 0;  // the root's size
    double diagonal = 0;           // sqrt((w² + h²) / 2), for percentages of line widths
    int layers = 0;
    LayerBlocks blocks;  // where the layers are made
    // The union of the frames of the layers placed in each group so far, by Placement's
    // content: gathered as each frame is set, a group's frame needs no second pass over its
    // layers (by then long out of the processor's caches).
    std::vector<cg::Rect> contents{cg::kRectNull};
    void addContent(int content, const cg::Rect& frame) {
        cg::Rect& gathered = contents[std::size_t(content)];
        gathered = cg::rectUnion(gathered, frame);
    }
    qint64 pathElements = 0;
    QString error;
    // The root element's style, and the text of a number in it that was not finite or too
    // large (reported once the style is final: it is made again while style rules arrive).
    std::shared_ptr<const Style> rootStyle;
    QString rootBadNumber;
    // Set once anything below the root was styled: rules read later would change it.
    bool rootStyleFinal = false;
    // A style rule came after what it may style was made: the drawing must be made again
    // from the whole tree.
    bool abandoned = false;
    // The file has use elements (each may draw a whole subtree again).
    bool hasUses = false;
    // The user's languages, found when an element first asks for them.
    std::optional<QStringList> languages;
    // What the drawing held that made no layer, to say why a drawing that makes none does.
    struct Undrawn {
        QStringList notImported;  // names of drawing elements the reader does not import
        int hidden = 0;           // elements not displayed
        int conditional = 0;      // elements whose conditions do not hold
        int drawable = 0;         // shapes and texts met
    } undrawn;

    ReadContext(const XmlTree& t, const ReaderLimits& l, const XmlProgress* p = nullptr)
        : tree(t), limits(l), progress(p), known_(p ? 0 : int(t.nodes.size())),
          nodes_(p ? nullptr : t.nodes.data()) {}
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
    // Why a drawing that makes too many layers is refused.
    QString tooManyLayers() const {
        return QStringLiteral("The drawing makes more than %1 layers.").arg(limits.maxLayers);
    }
    // Counts a layer about to be made; false (and the error) past the cap.
    bool countLayer() {
        if (++layers > limits.maxLayers) {
            fail(tooManyLayers());
            return false;
        }
        return true;
    }
    const XmlNode& node(int index) const { return nodes_[index]; }
    // Whether the tree has node `index`, waiting for the read to reach it.
    bool has(int index);
    // Waits until the element at `index` is closed: its children and text are all read.
    void awaitClosed(int index) const;
    // Whether node `index` lies in the subtree of element `container` (read so far).
    bool contains(int container, int index) const;
    // Waits until the read has finished (and every node is known).
    void awaitFinished();
    // Takes in the ids and style rules of the nodes before `end`.
    void registerNodes(int end);
    // The closed element with the id, or -1 (waiting for the read when it is not known yet).
    int elementById(const QString& id);
    // The element an href ("#id") names, or -1.
    int referenced(const XmlNode& n) {
        const QStringView href = n.attributeView(u"href").trimmed();
        if (!href.startsWith(u'#'))
            return -1;
        return elementById(href.mid(1).toString());
    }
    // Resolves the root's style again with the rules known now.
    void resolveRootStyle();
    // Makes the root's style final before anything below it is styled.
    void finalizeRootStyle();
    // Whether the element's requiredFeatures, requiredExtensions and systemLanguage hold.
    bool conditionsHold(const XmlNode& n) {
        if (!hasConditions(n))
            return true;
        if (!languages)
            languages = userLanguages();
        return svg::conditionsHold(n, *languages);
    }
    // A transform list (the identity when absent or unreadable); a list of more than
    // kMostTransforms items fails the read: it would be read again for each use of its
    // element.
    cg::AffineTransform transform(QStringView text);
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

private:
    // The read finished with a refusal.
    bool refused() const;
    void learnPublished();

    int known_ = 0;       // nodes known to be read
    int registered_ = 0;  // nodes whose ids and rules are taken in
    const XmlNode* nodes_;
};

// Where an element's layers go and what it inherits.
struct Placement {
    // Kept alive by the tree being made (the root, and each group in its parent).
    ca::Layer* parent = nullptr;
    cg::AffineTransform ctm;
    double opacity = 1;  // of the groups above
    // Where the frames of the layers placed in `parent` are gathered (ReadContext::contents).
    int content = 0;
};

// A shape's outline, in root coordinates, becomes a shape or gradient layer under `at`;
// `userBox` is the outline's box in the element's own user space, which places a gradient
// fill (unused otherwise).
void emitShape(ReadContext& cx, const XmlNode& node, const Style& style, const Placement& at,
               cg::BezierPath path, const cg::Rect& userBox);
// A text element becomes text layers under `at`.
void emitText(ReadContext& cx, int textNode, const std::shared_ptr<const Style>& style, const Placement& at);

} // namespace svg
