#include "platform/svg/SVGReader.h"

#include "platform/ca/Transaction.h"
#include "platform/svg/SVGPathData.h"
#include "platform/svg/SVGReadAhead.h"
#include "platform/svg/SVGReaderContext.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace svg {

namespace {

struct UseLink {
    int node = -1;
    std::shared_ptr<const UseLink> up;
    int depth = 0;
};

// What an element draws as. The reader asks this of every element more than once, so the
// name is compared once, among the names of its length.
enum class Element { Other, Rect, Circle, Ellipse, Line, Polyline, Polygon, Path, Text, G, A, Switch, Svg, Use };

Element elementKind(QStringView name) {
    switch (name.size()) {
    case 1:
        return sameName(name, u"g") ? Element::G : sameName(name, u"a") ? Element::A : Element::Other;
    case 3:
        return sameName(name, u"svg") ? Element::Svg : sameName(name, u"use") ? Element::Use : Element::Other;
    case 4:
        return sameName(name, u"rect")   ? Element::Rect
               : sameName(name, u"path") ? Element::Path
               : sameName(name, u"text") ? Element::Text
               : sameName(name, u"line") ? Element::Line
                                         : Element::Other;
    case 6:
        return sameName(name, u"circle")   ? Element::Circle
               : sameName(name, u"switch") ? Element::Switch
                                           : Element::Other;
    case 7:
        return sameName(name, u"ellipse")   ? Element::Ellipse
               : sameName(name, u"polygon") ? Element::Polygon
                                            : Element::Other;
    case 8:
        return sameName(name, u"polyline") ? Element::Polyline : Element::Other;
    default:
        return Element::Other;
    }
}

bool isShape(Element kind) { return kind >= Element::Rect && kind <= Element::Path; }

bool isContainer(Element kind) { return kind >= Element::G && kind <= Element::Use; }

// Characters counted past this stay here (far past any budget, never overflowing).
constexpr qint64 kSaturatedCharacters = qint64(1) << 60;

// The child a switch draws: the first that may be chosen whose conditions hold; -1 for none.
int switchChoice(ReadContext& cx, const XmlNode& sw) {
    for (int c : sw.children) {
        const XmlNode& child = cx.node(c);
        if (!child.isText() && mayBeChosenBySwitch(child.name) && cx.conditionsHold(child))
            return c;
    }
    return -1;
}

// The transform a view box and preserveAspectRatio give a viewport of w × h.
cg::AffineTransform viewBoxTransform(const std::vector<double>& box, const QString& aspect, double w, double h) {
    if (box.size() != 4 || box[2] <= 0 || box[3] <= 0)
        return {};
    const QStringList words = aspect.simplified().split(u' ', Qt::SkipEmptyParts);
    QString align = words.value(0, QStringLiteral("xMidYMid"));
    if (align == u"defer")
        align = words.value(1, QStringLiteral("xMidYMid"));
    const bool slice = words.contains(QStringLiteral("slice"));
    double sx = w / box[2], sy = h / box[3];
    double tx = 0, ty = 0;
    if (align != u"none") {
        const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
        sx = sy = s;
        const double freeX = w - box[2] * s, freeY = h - box[3] * s;
        if (align.startsWith(u"xMid"))
            tx = freeX / 2;
        else if (align.startsWith(u"xMax"))
            tx = freeX;
        if (align.endsWith(u"YMid"))
            ty = freeY / 2;
        else if (align.endsWith(u"YMax"))
            ty = freeY;
    }
    return cg::concat(cg::concat(cg::AffineTransform::makeTranslation(-box[0], -box[1]),
                                 cg::AffineTransform::makeScale(sx, sy)),
                      cg::AffineTransform::makeTranslation(tx, ty));
}

cg::AffineTransform elementTransform(ReadContext& cx, const XmlNode& n, QStringView key = u"transform") {
    return cx.transform(n.attributeView(key));
}

// The outline of a basic shape or path, its points mapped by `t` as they are made (one pass
// over them less than mapping the finished outline); empty for an element that draws nothing.
cg::BezierPath shapeOutline(ReadContext& cx, const XmlNode& n, Element kind, const Style& style,
                            const cg::AffineTransform& t) {
    const double w = cx.width, h = cx.height, d = cx.diagonal, fs = style.fontSize;
    if (kind == Element::Rect) {
        const double rw = cx.length(n, u"width", w, fs), rh = cx.length(n, u"height", h, fs);
        if (rw <= 0 || rh <= 0)
            return {};
        const bool hasRx = n.hasAttribute(u"rx"), hasRy = n.hasAttribute(u"ry");
        double rx = cx.length(n, u"rx", w, fs), ry = cx.length(n, u"ry", h, fs);
        if (hasRx && !hasRy)
            ry = rx;
        else if (hasRy && !hasRx)
            rx = ry;
        return rectPath(cx.length(n, u"x", w, fs), cx.length(n, u"y", h, fs), rw, rh, std::max(0.0, rx),
                        std::max(0.0, ry), t);
    }
    if (kind == Element::Circle) {
        const double r = cx.length(n, u"r", d, fs);
        if (r <= 0)
            return {};
        return ellipsePath(cx.length(n, u"cx", w, fs), cx.length(n, u"cy", h, fs), r, r, t);
    }
    if (kind == Element::Ellipse) {
        const double rx = cx.length(n, u"rx", w, fs), ry = cx.length(n, u"ry", h, fs);
        if (rx <= 0 || ry <= 0)
            return {};
        return ellipsePath(cx.length(n, u"cx", w, fs), cx.length(n, u"cy", h, fs), rx, ry, t);
    }
    if (kind == Element::Line) {
        cg::BezierPath path(PathMemory::instance());
        path.moveToPoint(t.transformPoint({cx.length(n, u"x1", w, fs), cx.length(n, u"y1", h, fs)}));
        path.lineToPoint(t.transformPoint({cx.length(n, u"x2", w, fs), cx.length(n, u"y2", h, fs)}));
        return path;
    }
    if (kind == Element::Polyline || kind == Element::Polygon) {
        QString bad;
        const std::vector<double> v = parseNumberList(n.attributeView(u"points"), &bad);
        cx.badNumber(bad);
        return pointsPath(v, kind == Element::Polygon, t);
    }
    if (kind == Element::Path) {
        cg::BezierPath path(PathMemory::instance());
        const PathDataResult r = appendPathData(n.attributeView(u"d"), t, path);
        cx.badNumber(r.badNumber);
        return path;
    }
    return {};
}

// The characters of an element's attributes; for a text, of its whole content too.
qint64 charactersRead(const std::vector<XmlNode>& nodes, int index, Element kind) {
    auto attributes = [](const XmlNode& n) {
        qint64 c = 0;
        for (const auto& a : n.attributes)
            c += a.value.size();
        return c;
    };
    const XmlNode& n = nodes[std::size_t(index)];
    qint64 total = attributes(n);
    if (kind == Element::Text && n.end > index)
        for (std::size_t j = std::size_t(index) + 1; j < std::size_t(n.end) && j < nodes.size(); ++j)
            total += nodes[j].isText() ? nodes[j].text.size() : attributes(nodes[j]);
    return total;
}

// What drawing the drawing takes, `use` instances counted each time they are drawn: the
// layers made (at most), and the characters of attributes and text read. A chain of uses
// that each repeat the one before grows exponentially with its length: counting first
// (linear in the elements and references) refuses such a file before any of it is built.
// Elements hidden by their style count too, so these are upper bounds; without uses the
// layers are at most the elements and the characters are those of the file's elements.
struct DrawingCount {
    qint64 layers = 0;
    qint64 characters = 0;      // with every instance
    qint64 charactersOnce = 0;  // of each element drawn, once
};

DrawingCount countDrawing(ReadContext& cx, qint64 layerCap, qint64 characterCap) {
    const std::vector<XmlNode>& nodes = cx.tree.nodes;
    enum : signed char { Unvisited, Open, Done };
    std::vector<signed char> state(nodes.size(), Unvisited);
    std::vector<qint64> count(nodes.size(), 0), characters(nodes.size(), 0);
    DrawingCount result;
    // The elements whose layers an element's own count includes: a container's children (a
    // switch draws the one it chooses), the element a use draws (a symbol's children).
    auto parts = [&](int index, std::vector<int>& out) {
        out.clear();
        const XmlNode& n = nodes[std::size_t(index)];
        const Element kind = elementKind(n.name);
        auto addChildren = [&](const XmlNode& of) {
            for (int c : of.children)
                if (!nodes[std::size_t(c)].isText())
                    out.push_back(c);
        };
        if (kind == Element::Use) {
            const int target = cx.referenced(n);
            if (target < 0)
                return;
            if (nodes[std::size_t(target)].name == u"symbol")
                addChildren(nodes[std::size_t(target)]);
            else
                out.push_back(target);
        } else if (kind == Element::Switch) {
            if (const int chosen = switchChoice(cx, n); chosen >= 0)
                out.push_back(chosen);
        } else if (isContainer(kind)) {
            addChildren(n);
        }
    };
    // The root element is the tree's root, not a layer below it.
    auto own = [&](int index) -> qint64 {
        const Element kind = elementKind(nodes[std::size_t(index)].name);
        return index != 0 && (isShape(kind) || isContainer(kind) || kind == Element::Text) ? 1 : 0;
    };
    struct Frame {
        int node;
        std::vector<int> parts;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({0, {}});
    parts(0, stack.back().parts);
    state[0] = Open;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.parts.size()) {
            const int part = f.parts[f.next++];
            // A reference back into the open chain is a cycle the reading refuses itself.
            if (state[std::size_t(part)] == Unvisited) {
                state[std::size_t(part)] = Open;
                Frame inner{part, {}};
                parts(part, inner.parts);
                stack.push_back(std::move(inner));
            }
            continue;
        }
        const qint64 read = charactersRead(nodes, f.node, elementKind(nodes[std::size_t(f.node)].name));
        result.charactersOnce = std::min(characterCap, result.charactersOnce + read);
        qint64 total = own(f.node);
        qint64 chars = read;
        for (int part : f.parts)
            if (state[std::size_t(part)] == Done) {
                total = std::min(layerCap, total + count[std::size_t(part)]);
                chars = std::min(characterCap, chars + characters[std::size_t(part)]);
            }
        count[std::size_t(f.node)] = total;
        characters[std::size_t(f.node)] = chars;
        state[std::size_t(f.node)] = Done;
        stack.pop_back();
    }
    result.layers = count[0];
    result.characters = characters[0];
    return result;
}

// Why the drawing, use instances counted each time they are drawn, is refused: it makes
// more layers than the budget, or its uses read more characters again than the budget; empty
// when it is within both.
QString drawingBudgetExceeded(ReadContext& cx) {
    const qint64 repeated = cx.limits.maxRepeatedCharacters;
    const DrawingCount c = countDrawing(cx, qint64(cx.limits.maxLayers) + 1, kSaturatedCharacters);
    if (c.layers > cx.limits.maxLayers)
        return cx.tooManyLayers();
    if (c.characters - c.charactersOnce > repeated)
        return QStringLiteral("The drawing's use elements read more than %1 characters of the file again.").arg(repeated);
    return QString();
}

// An element whose children are being drawn.
struct Frame {
    int node = -1;
    Placement at;
    std::shared_ptr<const Style> style;
    std::shared_ptr<const UseLink> uses;
    bool firstOnly = false;  // a switch: draws the first child it may choose whose conditions hold
    bool taken = false;
};

// Draws the elements in document order, each as soon as the tree has it. The elements are
// visited in a loop, not by recursion on their depth; a use draws what it names by a walk of
// its own, and uses nest at most maxUseDepth deep.
class TreeWalk {
public:
    explicit TreeWalk(ReadContext& cx) : cx_(cx), counted_(cx.progress == nullptr) {}

    // Whether the drawing was counted whole.
    bool counted() const { return counted_; }

    // Reads the whole drawing under `root`.
    void drawAll(const std::shared_ptr<ca::Layer>& root, const cg::AffineTransform& rootTransform) {
        walk(1, -1, Frame{0, Placement{root.get(), rootTransform, 1}, cx_.rootStyle, nullptr});
        if (cx_.failed())
            return;
        // Group frames from their contents, innermost first; a group with nothing drawn goes.
        for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) {
            ca::Layer& g = *it->layer;
            const cg::Rect frame = cx_.contents[std::size_t(it->content)];
            if (cg::rectIsNull(frame)) {
                g.removeFromSuperlayer();
                continue;
            }
            g.setFrame(frame);
            g.setBounds(frame);
            cx_.addContent(it->parentContent, frame);
        }
    }

private:
    // Draws the nodes from `first` up to `last` (-1: the end of the tree) that lie under the
    // element `base` stands for.
    void walk(int first, int last, Frame base) {
        std::vector<Frame> frames;
        frames.push_back(std::move(base));
        for (int j = first; (last < 0 || j < last) && !cx_.failed(); ++j) {
            if (!cx_.has(j))
                break;
            cx_.registerNodes(j + 1);
            const XmlNode& n = cx_.node(j);
            if (n.isText() || cx_.failed())
                continue;
            while (frames.size() > 1 && !cx_.contains(frames.back().node, j))
                frames.pop_back();
            Frame& parent = frames.back();
            if (n.parent != parent.node)
                continue;  // inside an element that is not drawn, or drawn whole
            if (parent.firstOnly && (parent.taken || !mayBeChosenBySwitch(n.name)))
                continue;
            if (!cx_.conditionsHold(n)) {
                ++cx_.undrawn.conditional;
                continue;
            }
            parent.taken = true;
            const Element kind = elementKind(n.name);
            if (!isShape(kind) && !isContainer(kind) && kind != Element::Text) {
                noteNotImported(n.name);
                continue;
            }
            if (!cx_.rootStyleFinal) {
                cx_.finalizeRootStyle();
                frames.front().style = cx_.rootStyle;
                if (cx_.failed())
                    break;
            }
            // The frames do not change until this element's own is added, below.
            const Placement& at = parent.at;
            QString bad;
            const std::shared_ptr<const Style> style =
                resolveStyle(n, parent.style, cx_.sheet, cx_.diagonal, &bad, &cx_.styles);
            cx_.badNumber(bad);
            if (!style->displayed) {
                ++cx_.undrawn.hidden;
                continue;
            }
            cg::AffineTransform ctm = cg::concat(elementTransform(cx_, n), at.ctm);
            if (isShape(kind) || kind == Element::Text) {
                ++cx_.undrawn.drawable;
                const Placement here{at.parent, ctm, at.opacity, at.content};
                if (kind == Element::Text) {
                    cx_.awaitClosed(j);
                    emitText(cx_, j, style, here);
                } else {
                    // A gradient fill or stroke is placed by the outline's box in the
                    // element's own space; otherwise the outline is made in root coordinates
                    // at once.
                    const bool placesGradient =
                        style->fill.kind == PaintKind::Url || style->stroke.kind == PaintKind::Url;
                    cg::BezierPath outline =
                        shapeOutline(cx_, n, kind, *style, placesGradient ? cg::AffineTransform{} : ctm);
                    cg::Rect userBox;
                    if (placesGradient) {
                        userBox = outline.bounds();
                        outline.transformUsingAffineTransform(ctm);
                    }
                    emitShape(cx_, n, *style, here, std::move(outline), userBox);
                }
                continue;
            }
            // A container: its own layer, holding its children.
            std::shared_ptr<const UseLink> uses = parent.uses;
            int contentNode = j;
            if (kind == Element::Use) {
                // A use may draw a whole subtree again: the drawing is counted whole first.
                if (!countLayersOnce())
                    break;
                const int target = cx_.referenced(n);
                if (target < 0)
                    continue;
                for (int a = j; a >= 0; a = cx_.node(a).parent)
                    if (a == target)
                        return cx_.fail(
                            QStringLiteral("A use element of the file refers to an element that contains it."));
                for (const UseLink* u = uses.get(); u; u = u->up.get())
                    if (u->node == target)
                        return cx_.fail(QStringLiteral("The file's use elements refer to each other in a cycle."));
                const int depth = uses ? uses->depth + 1 : 1;
                if (depth > cx_.limits.maxUseDepth)
                    return cx_.fail(QStringLiteral("The file's use elements nest deeper than %1 levels.")
                                        .arg(cx_.limits.maxUseDepth));
                uses = std::make_shared<const UseLink>(UseLink{target, uses, depth});
                ctm = cg::concat(offset(n), ctm);
                contentNode = target;
            } else if (kind == Element::Svg) {
                const cg::AffineTransform fitted = viewport(n, n);
                ctm = cg::concat(cg::concat(fitted, offset(n)), ctm);
            }
            if (!cx_.countLayer())
                break;
            auto group = cx_.blocks.make<ca::Layer>();
            group->setName(layerNameFrom(n.attributeView(u"id")));
            // Most children of a group make a layer each. Only a tree read whole is looked at
            // here: a followed one is still being written.
            if (contentNode == j && !cx_.progress)
                group->reserveSublayers(n.children.size());
            at.parent->addSublayer(group);
            const int content = int(cx_.contents.size());
            cx_.contents.push_back(cg::kRectNull);
            groups_.push_back({group, content, at.content});
            // The group's opacity applies to it as a whole: its children are composited first,
            // so where they overlap they do not show darker.
            group->setOpacity(float(style->opacity));
            const Placement inner{group.get(), ctm, at.opacity, content};
            if (contentNode != j) {
                // The element a use names is drawn as if it stood in the use's place; a symbol
                // as a group with its own view box over the use's size.
                const XmlNode& content = cx_.node(contentNode);
                const int contentEnd = content.end;  // closed: the reference waited for it
                if (contentEnd < 0)
                    continue;  // the read stopped inside it: the tree's error is the answer
                if (content.name == u"symbol") {
                    const Placement symbolAt{group.get(), cg::concat(viewport(n, content), ctm), inner.opacity,
                                             inner.content};
                    QString badStyle;
                    auto symbolStyle = resolveStyle(content, style, cx_.sheet, cx_.diagonal, &badStyle, &cx_.styles);
                    walk(contentNode + 1, contentEnd, Frame{contentNode, symbolAt, symbolStyle, uses});
                } else {
                    walk(contentNode, contentEnd, Frame{content.parent, inner, style, uses});
                }
                continue;
            }
            frames.push_back(Frame{j, inner, style, uses, kind == Element::Switch});
        }
    }

    // The view box of `boxNode` fitted to the viewport of `sizeNode`'s width and height (else
    // the root's): a nested svg is both, a symbol fits its box to the use's size.
    cg::AffineTransform viewport(const XmlNode& sizeNode, const XmlNode& boxNode) {
        auto side = [&](QStringView key, double whole) {
            return sizeNode.hasAttribute(key) ? cx_.length(sizeNode, key, whole) : whole;
        };
        const double w = side(u"width", cx_.width);
        const double h = side(u"height", cx_.height);
        QString bad;
        const std::vector<double> box = parseNumberList(boxNode.attributeView(u"viewBox"), &bad);
        cx_.badNumber(bad);
        return viewBoxTransform(box, boxNode.attribute(u"preserveAspectRatio"), w, h);
    }

    // Where a use or nested svg places its content: its x and y.
    cg::AffineTransform offset(const XmlNode& n) {
        return cg::AffineTransform::makeTranslation(cx_.length(n, u"x", cx_.width), cx_.length(n, u"y", cx_.height));
    }

    // Counts what the whole drawing would take, once; false when it is too much.
    bool countLayersOnce() {
        if (counted_)
            return !cx_.failed();
        counted_ = true;
        cx_.awaitFinished();
        if (!cx_.tree.error.isEmpty() || cx_.failed())
            return false;
        if (const QString why = drawingBudgetExceeded(cx_); !why.isEmpty())
            cx_.fail(why);
        return !cx_.failed();
    }

    // Notes a drawing element that is not imported, by its name.
    void noteNotImported(const QString& name) {
        static const QStringList kDrawingElements{QStringLiteral("image"), QStringLiteral("foreignObject"),
                                                  QStringLiteral("flowRoot"), QStringLiteral("video"),
                                                  QStringLiteral("textArea")};
        if (kDrawingElements.contains(name) && !cx_.undrawn.notImported.contains(name))
            cx_.undrawn.notImported.append(name);
    }

    ReadContext& cx_;
    // The groups made, in the order made, with where their contents' frames are gathered.
    struct Group {
        std::shared_ptr<ca::Layer> layer;
        int content;
        int parentContent;
    };
    std::vector<Group> groups_;
    // Read whole, the drawing was counted before the walk.
    bool counted_;
};

// Why a drawing made no layer, from what it held that made none.
QString emptyDrawingReason(const ReadContext::Undrawn& undrawn) {
    auto elements = [](int n) {
        return n == 1 ? QStringLiteral("1 element") : QStringLiteral("%1 elements").arg(n);
    };
    QStringList why;
    if (!undrawn.notImported.isEmpty())
        why << QStringLiteral("its %1 elements are not imported").arg(undrawn.notImported.join(QStringLiteral(" and ")));
    if (undrawn.conditional > 0)
        why << QStringLiteral("%1 whose requiredFeatures, requiredExtensions or systemLanguage do not hold here")
                   .arg(elements(undrawn.conditional));
    if (undrawn.hidden > 0)
        why << QStringLiteral("%1 not displayed").arg(elements(undrawn.hidden));
    if (undrawn.drawable > 0)
        why << QStringLiteral("its shapes and text draw nothing (they have no size, or are invisible)");
    if (why.isEmpty())
        return QStringLiteral("The drawing holds no shape, text or group.");
    return QStringLiteral("The drawing holds nothing that can be imported: %1.").arg(why.join(QStringLiteral("; ")));
}

// Files smaller than this (a drawing of a few dozen elements) are read on one thread. The
// two threads hand every element over from one processor's cache to the other's; for a
// small drawing that costs about what making its layers alongside the reading saves, and
// where the two processors lie far apart (as a virtual machine's may) far more.
constexpr qsizetype kReadAheadBytes = 4096;

// Files from this size on (a drawing of some hundreds of elements, read in a millisecond or
// more) are followed napping: the few dozen microseconds a nap may last past the read's end
// cost less than looking on slows the read. A smaller file's read is over in about a nap.
constexpr qsizetype kNappingBytes = 65536;

// The layers of the tree, made as it is read when `progress` follows a read on another
// thread; the same as making them from the finished tree. Null with `abandoned` set when a
// style rule came too late for what was made: the caller makes the finished tree again.
ReadResult makeLayers(const XmlTree& tree, const XmlProgress* progress, const ReaderLimits& limits,
                      bool* abandoned) {
    ReadContext cx(tree, limits, progress);
    // The lists of the paths made take their memory beside the layers.
    const PathMemory::Scope pathMemory(cx.blocks);
    // The tree's own error comes before anything made from it.
    auto treeError = [&]() -> QString {
        cx.awaitFinished();
        if (!tree.error.isEmpty())
            return tree.error;
        return tree.nodes.empty() ? QStringLiteral("The file could not be read.") : QString();
    };
    if (!cx.has(0))
        return {nullptr, treeError()};
    const XmlNode& svgNode = cx.node(0);
    if (svgNode.name != u"svg") {
        const QString error = treeError();
        return {nullptr, error.isEmpty() ? QStringLiteral("The file is not an SVG drawing.") : error};
    }
    cx.registerNodes(progress ? 1 : int(tree.nodes.size()));
    QString bad;
    const std::vector<double> box = parseNumberList(svgNode.attributeView(u"viewBox"), &bad);
    cx.badNumber(bad);
    const bool hasBox = box.size() == 4 && box[2] > 0 && box[3] > 0;
    // Percentages of an unknown window mean the view box's size.
    auto side = [&](QStringView key, double boxSide) -> double {
        const QString v = svgNode.attribute(key);
        if (v.isNull() || v.trimmed().endsWith(u'%'))
            return hasBox ? boxSide : 0;
        QString badLength;
        const auto len = parseLength(v, boxSide, 16, &badLength);
        cx.badNumber(badLength);
        return len && *len > 0 ? *len : (hasBox ? boxSide : 0);
    };
    cx.width = side(u"width", hasBox ? box[2] : 0);
    cx.height = side(u"height", hasBox ? box[3] : 0);
    const bool sizeFromContent = cx.width <= 0 || cx.height <= 0;
    if (sizeFromContent) {
        // Neither a size nor a view box: percentages of lengths refer to a nominal window.
        cx.width = cx.width > 0 ? cx.width : 100;
        cx.height = cx.height > 0 ? cx.height : 100;
    }
    cx.diagonal = std::sqrt((cx.width * cx.width + cx.height * cx.height) / 2);
    if (cx.failed()) {
        const QString error = treeError();
        return {nullptr, error.isEmpty() ? cx.error : error};
    }
    const cg::AffineTransform rootTransform =
        hasBox ? viewBoxTransform(box, svgNode.attribute(u"preserveAspectRatio"), cx.width, cx.height)
               : cg::AffineTransform{};
    cx.resolveRootStyle();
    TreeWalk walk(cx);
    // Read whole, the drawing is counted before anything is made. Followed, it is counted
    // before the first use is drawn, or at the end. Without uses every element makes at most
    // one layer, so only more elements than the budget need counting.
    auto mayExceed = [&] { return cx.hasUses || qint64(tree.nodes.size()) - 1 > limits.maxLayers; };
    if (!progress && mayExceed())
        if (const QString why = drawingBudgetExceeded(cx); !why.isEmpty())
            return {nullptr, why};
    auto root = ca::Layer::layer();
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    root->setFrame({0, 0, cx.width, cx.height});
    if (!progress)
        root->reserveSublayers(tree.nodes.front().children.size());
    walk.drawAll(root, rootTransform);
    if (progress) {
        cx.awaitFinished();
        if (!cx.abandoned && tree.error.isEmpty())
            cx.registerNodes(int(tree.nodes.size()));
    }
    if (!cx.abandoned && !cx.rootStyleFinal)
        cx.finalizeRootStyle();
    if (!cx.failed() && sizeFromContent) {
        // The root's layers' frames, gathered as they were placed.
        const cg::Rect content = cx.contents[0];
        if (!cg::rectIsNull(content))
            root->setFrame({0, 0, std::max(1.0, cg::rectGetMaxX(content)), std::max(1.0, cg::rectGetMaxY(content))});
    }
    ca::Transaction::commit();
    if (cx.abandoned) {
        *abandoned = true;
        return {};
    }
    if (progress) {
        if (const QString error = treeError(); !error.isEmpty())
            return {nullptr, error};
        if (!walk.counted() && mayExceed())
            if (const QString why = drawingBudgetExceeded(cx); !why.isEmpty())
                return {nullptr, why};
    }
    if (cx.failed())
        return {nullptr, cx.error};
    return {root, QString(), root->sublayers().empty() ? emptyDrawingReason(cx.undrawn) : QString()};
}

} // namespace

bool ReadContext::has(int index) {
    if (!progress)
        return index < known_;
    // A refused file's answer is its refusal: nothing more is made from it.
    if (refused())
        return false;
    if (index < known_)
        return true;
    progress->waitUntil([&] { return progress->published() > index; });
    learnPublished();
    return index < known_ && !refused();
}

bool ReadContext::refused() const { return progress && progress->finished() && !tree.error.isEmpty(); }

void ReadContext::learnPublished() {
    known_ = progress->published();
    if (!nodes_ && known_ > 0)
        nodes_ = tree.nodes.data();  // room for every node was made before the first was published
}

void ReadContext::awaitClosed(int index) const {
    if (!progress)
        return;
    const XmlNode& n = node(index);
    progress->waitUntil([&] { return XmlProgress::endOf(n) >= 0; });
}

bool ReadContext::contains(int container, int index) const {
    const XmlNode& c = node(container);
    const int end = progress ? XmlProgress::endOf(c) : c.end;
    return end < 0 || index < end;
}

void ReadContext::awaitFinished() {
    if (!progress)
        return;
    progress->awaitFinished();
    learnPublished();
}

void ReadContext::registerNodes(int end) {
    end = std::min(end, known_);
    for (; registered_ < end && !abandoned; ++registered_) {
        const XmlNode& n = node(registered_);
        if (n.isText())
            continue;
        if (const QStringView id = n.attributeView(u"id"); !id.isEmpty()) {
            const QString key = id.toString();
            if (!ids.contains(key))
                ids.insert(key, registered_);
        }
        if (sameName(n.name, u"use"))
            hasUses = true;
        if (sameName(n.name, u"style")) {
            awaitClosed(registered_);
            QString css;
            for (int c : n.children)
                css += node(c).text;
            sheet.addRules(css);
            styles.clear();
            if (rootStyleFinal) {
                // The rules apply to what was made before them.
                abandoned = true;
                fail(QStringLiteral("The drawing must be made again."));
            } else if (rootStyle) {
                resolveRootStyle();
            }
        }
    }
}

int ReadContext::elementById(const QString& id) {
    for (;;) {
        if (refused())
            return -1;
        if (const auto found = ids.constFind(id); found != ids.constEnd()) {
            awaitClosed(*found);
            return *found;
        }
        if (abandoned)
            return -1;
        if (registered_ < known_) {
            registerNodes(known_);
            continue;
        }
        if (!progress || (progress->finished() && known_ == progress->published()))
            return -1;
        // Not read yet, or not in the file: read on.
        has(known_);
    }
}

cg::AffineTransform ReadContext::transform(QStringView text) {
    if (text.isEmpty())
        return {};
    if (std::count(text.begin(), text.end(), u'(') > kMostTransforms) {
        fail(QStringLiteral("A transform of the file lists more than %1 transforms.").arg(kMostTransforms));
        return {};
    }
    QString bad;
    const std::optional<cg::AffineTransform> t = parseTransform(text, &bad);
    badNumber(bad);
    return t.value_or(cg::AffineTransform{});
}

void ReadContext::resolveRootStyle() {
    rootBadNumber.clear();
    rootStyle = std::make_shared<const Style>(resolveStyle(node(0), Style{}, sheet, diagonal, &rootBadNumber));
}

void ReadContext::finalizeRootStyle() {
    rootStyleFinal = true;
    badNumber(rootBadNumber);
}

QString layerNameFrom(QStringView name) {
    if (name.size() <= kLongestLayerName)
        return name.toString();
    qsizetype cut = kLongestLayerName;
    if (name[cut - 1].isHighSurrogate())
        --cut;
    return name.first(cut).toString();
}

const ReaderLimits& SVGReader::defaultLimits() {
    static const ReaderLimits limits;
    return limits;
}

ReadResult SVGReader::readFile(const QString& path, const ReaderLimits& limits) {
    QByteArray bytes;
    QString error;
    if (!readFileBytes(path, limits.xml, &bytes, &error))
        return {nullptr, error};
    return readData(bytes, limits);
}

// The most nodes a tree kept for the next read may have room for.
constexpr std::size_t kSpareTreeNodes = 1024;

ReadResult SVGReader::readData(const QByteArray& bytes, const ReaderLimits& limits, ReadAhead ahead) {
    if (ahead == ReadAhead::Always ||
        (ahead == ReadAhead::Automatic && bytes.size() >= kReadAheadBytes && twoProcessors() &&
         ReadAheadPolicy::instance().twoThreads(bytes.size()))) {
        const bool measured = ahead == ReadAhead::Automatic && ReadAheadPolicy::measures(bytes.size());
        auto job = std::make_shared<ReadAheadJob>(bytes, limits.xml, measured);
        job->progress.setNapping(bytes.size() >= kNappingBytes);
        std::optional<SpentTimer> timer;
        if (measured)
            timer.emplace();
        if (ReadAheadThread::instance().start(job)) {
            try {
                bool abandoned = false;
                ReadResult result = makeLayers(job->tree, &job->progress, limits, &abandoned);
                if (abandoned) {
                    job->progress.awaitFinished();
                    result = readTree(job->tree, limits);
                }
                if (timer) {
                    job->layers = timer->spent();
                    ReadAheadPolicy::instance().tell(*job);
                }
                return result;
            } catch (const std::bad_alloc&) {
                job->progress.cancel();
                return {nullptr, QStringLiteral("There is not enough memory to read the file.")};
            }
        }
    }
    // The tree's room is kept from one read to the next on the same thread: making it costs
    // a small drawing about as much as reading one of its elements does.
    thread_local std::unique_ptr<XmlTree> spare;
    std::unique_ptr<XmlTree> tree = spare ? std::move(spare) : std::make_unique<XmlTree>();
    readXml(bytes, limits.xml, *tree);
    ReadResult result = readTree(*tree, limits);
    tree->clear();
    if (tree->nodes.capacity() <= kSpareTreeNodes)
        spare = std::move(tree);
    return result;
}

ReadResult SVGReader::readTree(const XmlTree& tree, const ReaderLimits& limits) {
    if (!tree.ok())
        return {nullptr, tree.error.isEmpty() ? QStringLiteral("The file could not be read.") : tree.error};
    try {
        bool abandoned = false;
        return makeLayers(tree, nullptr, limits, &abandoned);
    } catch (const std::bad_alloc&) {
        return {nullptr, QStringLiteral("There is not enough memory to read the file.")};
    }
}

GradientReport gradientReport(const ca::GradientLayer& layer) {
    GradientReport report;
    report.mask = std::dynamic_pointer_cast<ca::ShapeLayer>(layer.mask());
    return report;
}

} // namespace svg
