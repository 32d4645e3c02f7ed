#include "platform/svg/SVGReader.h"

#include "platform/ca/Transaction.h"
#include "platform/svg/SVGPathData.h"
#include "platform/svg/SVGReaderContext.h"

#include <cmath>
#include <new>

namespace svg {

namespace {

struct UseLink {
    int node = -1;
    std::shared_ptr<const UseLink> up;
    int depth = 0;
};

struct WorkItem {
    int node = -1;
    Placement at;
    std::shared_ptr<const Style> parentStyle;
    std::shared_ptr<const UseLink> uses;
};

// What an element draws as. The reader asks this of every element more than once, so the
// name is compared once, among the names of its length.
enum class Element { Other, Rect, Circle, Ellipse, Line, Polyline, Polygon, Path, Text, G, A, Switch, Svg, Use };

Element elementKind(QStringView name) {
    switch (name.size()) {
    case 1:
        return name == u"g" ? Element::G : name == u"a" ? Element::A : Element::Other;
    case 3:
        return name == u"svg" ? Element::Svg : name == u"use" ? Element::Use : Element::Other;
    case 4:
        return name == u"rect"   ? Element::Rect
               : name == u"path" ? Element::Path
               : name == u"text" ? Element::Text
               : name == u"line" ? Element::Line
                                 : Element::Other;
    case 6:
        return name == u"circle" ? Element::Circle : name == u"switch" ? Element::Switch : Element::Other;
    case 7:
        return name == u"ellipse" ? Element::Ellipse : name == u"polygon" ? Element::Polygon : Element::Other;
    case 8:
        return name == u"polyline" ? Element::Polyline : Element::Other;
    default:
        return Element::Other;
    }
}

bool isShape(Element kind) { return kind >= Element::Rect && kind <= Element::Path; }

bool isContainer(Element kind) { return kind >= Element::G && kind <= Element::Use; }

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
    const QStringView text = n.attributeView(key);
    if (text.isEmpty())
        return {};
    QString bad;
    const auto t = parseTransform(text, &bad);
    cx.badNumber(bad);
    return t.value_or(cg::AffineTransform{});
}

// The outline of a basic shape or path in the element's own user space; empty for an
// element that draws nothing.
cg::BezierPath shapeOutline(ReadContext& cx, const XmlNode& n, Element kind, const Style& style) {
    const double w = cx.width, h = cx.height, d = cx.diagonal, fs = style.fontSize;
    const cg::AffineTransform identity;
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
                        std::max(0.0, ry), identity);
    }
    if (kind == Element::Circle) {
        const double r = cx.length(n, u"r", d, fs);
        if (r <= 0)
            return {};
        return ellipsePath(cx.length(n, u"cx", w, fs), cx.length(n, u"cy", h, fs), r, r, identity);
    }
    if (kind == Element::Ellipse) {
        const double rx = cx.length(n, u"rx", w, fs), ry = cx.length(n, u"ry", h, fs);
        if (rx <= 0 || ry <= 0)
            return {};
        return ellipsePath(cx.length(n, u"cx", w, fs), cx.length(n, u"cy", h, fs), rx, ry, identity);
    }
    if (kind == Element::Line) {
        cg::BezierPath path;
        path.moveToPoint({cx.length(n, u"x1", w, fs), cx.length(n, u"y1", h, fs)});
        path.lineToPoint({cx.length(n, u"x2", w, fs), cx.length(n, u"y2", h, fs)});
        return path;
    }
    if (kind == Element::Polyline || kind == Element::Polygon) {
        QString bad;
        const std::vector<double> v = parseNumberList(n.attributeView(u"points"), &bad);
        cx.badNumber(bad);
        return pointsPath(v, kind == Element::Polygon);
    }
    if (kind == Element::Path) {
        cg::BezierPath path;
        const PathDataResult r = appendPathData(n.attributeView(u"d"), identity, path);
        cx.badNumber(r.badNumber);
        return path;
    }
    return {};
}

// How many layers the drawing would make at most, `use` instances counted each time they
// are drawn, saturating past `cap`. A chain of uses that each repeat the one before grows
// exponentially with its length: counting first (linear in the elements and references)
// refuses such a file before any of it is built. Elements hidden by their style count too,
// so this is an upper bound; without uses it is at most the number of elements.
qint64 expandedLayerCount(const ReadContext& cx, qint64 cap) {
    const std::vector<XmlNode>& nodes = cx.tree.nodes;
    enum : signed char { Unvisited, Open, Done };
    std::vector<signed char> state(nodes.size(), Unvisited);
    std::vector<qint64> count(nodes.size(), 0);
    // The elements whose layers an element's own count includes: a container's children (a
    // switch draws its first only), the element a use draws (a symbol's children).
    auto parts = [&](int index, std::vector<int>& out) {
        out.clear();
        const XmlNode& n = nodes[std::size_t(index)];
        const Element kind = elementKind(n.name);
        auto addChildren = [&](const XmlNode& of, bool firstOnly) {
            for (int c : of.children)
                if (!nodes[std::size_t(c)].isText()) {
                    out.push_back(c);
                    if (firstOnly)
                        return;
                }
        };
        if (kind == Element::Use) {
            const int target = cx.referenced(n);
            if (target < 0)
                return;
            if (nodes[std::size_t(target)].name == u"symbol")
                addChildren(nodes[std::size_t(target)], false);
            else
                out.push_back(target);
        } else if (isContainer(kind)) {
            addChildren(n, kind == Element::Switch);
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
        qint64 total = own(f.node);
        for (int part : f.parts)
            if (state[std::size_t(part)] == Done)
                total = std::min(cap, total + count[std::size_t(part)]);
        count[std::size_t(f.node)] = total;
        state[std::size_t(f.node)] = Done;
        stack.pop_back();
    }
    return count[0];
}

// Reads the whole drawing under `root`.
void buildTree(ReadContext& cx, const std::shared_ptr<ca::Layer>& root, const cg::AffineTransform& rootTransform,
               const Style& rootStyle) {
    std::vector<WorkItem> stack;
    std::vector<std::shared_ptr<ca::Layer>> groups;
    auto rootStylePtr = std::make_shared<const Style>(rootStyle);
    auto pushChildren = [&](int nodeIndex, const Placement& at, const std::shared_ptr<const Style>& style,
                            const std::shared_ptr<const UseLink>& uses, bool firstOnly) {
        const std::vector<int>& children = cx.node(nodeIndex).children;
        if (firstOnly) {
            for (int c : children)
                if (!cx.node(c).isText()) {
                    stack.push_back({c, at, style, uses});
                    break;
                }
            return;
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (!cx.node(*it).isText())
                stack.push_back({*it, at, style, uses});
    };
    pushChildren(0, Placement{root, rootTransform, 1}, rootStylePtr, nullptr, false);
    while (!stack.empty() && !cx.failed()) {
        WorkItem item = std::move(stack.back());
        stack.pop_back();
        const XmlNode& n = cx.node(item.node);
        const Element kind = elementKind(n.name);
        if (!isShape(kind) && !isContainer(kind) && kind != Element::Text)
            continue;
        QString bad;
        const std::shared_ptr<const Style> style = resolveStyle(n, item.parentStyle, cx.sheet, cx.diagonal, &bad);
        cx.badNumber(bad);
        if (!style->displayed)
            continue;
        cg::AffineTransform ctm = cg::concat(elementTransform(cx, n), item.at.ctm);
        if (isShape(kind)) {
            emitShape(cx, n, *style, Placement{item.at.parent, ctm, item.at.opacity}, shapeOutline(cx, n, kind, *style));
            continue;
        }
        if (kind == Element::Text) {
            emitText(cx, item.node, style, Placement{item.at.parent, ctm, item.at.opacity});
            continue;
        }
        // A container: its own layer, holding its children.
        int contentNode = item.node;
        std::shared_ptr<const UseLink> uses = item.uses;
        if (kind == Element::Use) {
            const int target = cx.referenced(n);
            if (target < 0)
                continue;
            for (int a = item.node; a >= 0; a = cx.node(a).parent)
                if (a == target)
                    return cx.fail(QStringLiteral("A use element of the file refers to an element that contains it."));
            for (const UseLink* u = uses.get(); u; u = u->up.get())
                if (u->node == target)
                    return cx.fail(QStringLiteral("The file's use elements refer to each other in a cycle."));
            const int depth = uses ? uses->depth + 1 : 1;
            if (depth > cx.limits.maxUseDepth)
                return cx.fail(
                    QStringLiteral("The file's use elements nest deeper than %1 levels.").arg(cx.limits.maxUseDepth));
            uses = std::make_shared<const UseLink>(UseLink{target, uses, depth});
            ctm = cg::concat(cg::AffineTransform::makeTranslation(cx.length(n, u"x", cx.width),
                                                                  cx.length(n, u"y", cx.height)),
                             ctm);
            contentNode = target;
        } else if (kind == Element::Svg) {
            const double w = n.hasAttribute(u"width") ? cx.length(n, u"width", cx.width) : cx.width;
            const double h = n.hasAttribute(u"height") ? cx.length(n, u"height", cx.height) : cx.height;
            QString badBox;
            const std::vector<double> box = parseNumberList(n.attributeView(u"viewBox"), &badBox);
            cx.badNumber(badBox);
            ctm = cg::concat(cg::concat(viewBoxTransform(box, n.attribute(u"preserveAspectRatio"), w, h),
                                        cg::AffineTransform::makeTranslation(cx.length(n, u"x", cx.width),
                                                                             cx.length(n, u"y", cx.height))),
                             ctm);
        }
        if (!cx.countLayer())
            break;
        auto group = cx.blocks.make<ca::Layer>();
        group->setName(n.attribute(u"id"));
        item.at.parent->addSublayer(group);
        groups.push_back(group);
        const Placement inner{group, ctm, item.at.opacity * style->opacity};
        const XmlNode& content = cx.node(contentNode);
        if (contentNode != item.node) {
            // The element a use names is drawn as if it stood in the use's place; a symbol
            // as a group with its own view box over the use's size.
            if (content.name == u"symbol") {
                const double w = n.hasAttribute(u"width") ? cx.length(n, u"width", cx.width) : cx.width;
                const double h = n.hasAttribute(u"height") ? cx.length(n, u"height", cx.height) : cx.height;
                QString badBox;
                const std::vector<double> box = parseNumberList(content.attributeView(u"viewBox"), &badBox);
                cx.badNumber(badBox);
                const Placement symbolAt{group,
                                         cg::concat(viewBoxTransform(box, content.attribute(u"preserveAspectRatio"),
                                                                     w, h),
                                                    ctm),
                                         inner.opacity};
                auto symbolStyle = resolveStyle(content, style, cx.sheet, cx.diagonal, &badBox);
                pushChildren(contentNode, symbolAt, symbolStyle, uses, false);
            } else {
                stack.push_back({contentNode, inner, style, uses});
            }
            continue;
        }
        pushChildren(contentNode, inner, style, uses, kind == Element::Switch);
    }
    if (cx.failed())
        return;
    // Group frames from their contents, innermost first; a group with nothing drawn goes.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        ca::Layer& g = **it;
        cg::Rect frame = cg::kRectNull;
        for (const auto& sub : g.sublayers())
            frame = cg::rectUnion(frame, sub->frame());
        if (cg::rectIsNull(frame)) {
            g.removeFromSuperlayer();
            continue;
        }
        g.setFrame(frame);
        g.setBounds(frame);
    }
}

} // namespace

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

ReadResult SVGReader::readData(const QByteArray& bytes, const ReaderLimits& limits) {
    return readTree(readXml(bytes, limits.xml), limits);
}

ReadResult SVGReader::readTree(const XmlTree& tree, const ReaderLimits& limits) {
    if (!tree.ok())
        return {nullptr, tree.error.isEmpty() ? QStringLiteral("The file could not be read.") : tree.error};
    const XmlNode& svgNode = tree.nodes[0];
    if (svgNode.name != u"svg")
        return {nullptr, QStringLiteral("The file is not an SVG drawing.")};
    ReadContext cx(tree, limits);
    try {
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            const XmlNode& n = tree.nodes[i];
            if (n.isText())
                continue;
            const QString id = n.attribute(u"id");
            if (!id.isEmpty() && !cx.ids.contains(id))
                cx.ids.insert(id, int(i));
            if (n.name == u"style") {
                QString css;
                for (int c : n.children)
                    css += tree.nodes[std::size_t(c)].text;
                cx.sheet.addRules(css);
            }
        }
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
        if (cx.failed())
            return {nullptr, cx.error};
        const cg::AffineTransform rootTransform =
            hasBox ? viewBoxTransform(box, svgNode.attribute(u"preserveAspectRatio"), cx.width, cx.height)
                   : cg::AffineTransform{};
        Style rootStyle = resolveStyle(svgNode, Style{}, cx.sheet, cx.diagonal, &bad);
        cx.badNumber(bad);
        if (expandedLayerCount(cx, qint64(limits.maxLayers) + 1) > limits.maxLayers)
            return {nullptr, QStringLiteral("The drawing makes more than %1 layers.").arg(limits.maxLayers)};
        auto root = ca::Layer::layer();
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        root->setFrame({0, 0, cx.width, cx.height});
        buildTree(cx, root, rootTransform, rootStyle);
        if (!cx.failed() && sizeFromContent) {
            cg::Rect content = cg::kRectNull;
            for (const auto& sub : root->sublayers())
                content = cg::rectUnion(content, sub->frame());
            if (!cg::rectIsNull(content))
                root->setFrame({0, 0, std::max(1.0, cg::rectGetMaxX(content)), std::max(1.0, cg::rectGetMaxY(content))});
        }
        ca::Transaction::commit();
        if (cx.failed())
            return {nullptr, cx.error};
        return {root, QString()};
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
