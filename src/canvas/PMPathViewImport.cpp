// PMPathView: SVG files as scene layers — the conversion of the SVG reader's live-layer tree
// (or the fallback reader's shapes), name validation, and the import of a file centred on
// the last drop point in one undoable insertion.
#include "canvas/PMPathView.h"

#include "document/JMSVGDocument.h"
#include "foundation/IdentifierSanitizer.h"
#include "foundation/WarningAlert.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/cg/Font.h"
#include "platform/ns/UndoManager.h"
#include "platform/svg/SVGReader.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// An SVG radial gradient's ramp starts at its centre: the start radius is too small to show
// (a stored 0 reads as the default fifth of the end radius, which would draw a flat centre).
constexpr double kNoFlatCentre = 1e-6;

// Points of a layer's path placed in the scene: with a root, (x + ox, Hr − oy − y), where o
// is the layer's frame origin in the root's coordinates and Hr the root's height; without
// one the points stay.
cg::BezierPath placedPath(const cg::BezierPath& path, const ca::Layer& layer, const ca::Layer* root) {
    cg::BezierPath placed = path;
    if (!root)
        return placed;
    const cg::Point o = root->convertPoint(layer.frame().origin, layer.superlayer().get());
    placed.transformUsingAffineTransform(cg::AffineTransform{1, 0, 0, -1, o.x, root->bounds().size.height - o.y});
    return placed;
}

bool hasColor(const cg::Color& c) { return c.alpha > 0; }

// A name as imports give it: every composed character holding ":", "-" or a blank becomes
// "_" first (the identifier sanitiser would drop them), then the name is made an identifier.
QString validatedLayerName(const QString& whole) {
    // A name no longer than a layer's may be (an id of megabytes is cut first).
    const QString name = svg::layerNameFrom(whole);
    QString replaced;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QStringView piece = QStringView(name).mid(start, end - start);
        const bool replace = piece.contains(u':') || piece.contains(u'-') || piece.contains(u' ');
        replaced += replace ? QStringLiteral("_") : piece.toString();
        start = end;
    }
    return sanitizedIdentifier(replaced, QStringLiteral("layer"));
}

// A layer without fill takes a fully transparent white; its opacity stays that of the live
// layer (the scene layer's opacity also governs the stroke).
void setTransparentFill(PMPathGroup& group) {
    group.setFillColor(cg::Color::colorWithSRGBRed(1, 1, 1, 0));
}

// The caps, joins, miter limit and dashes of a shape's stroke (a gradient's stroke is its
// mask's). The readers give the limit the file states, SVG's 4 where it states none.
void applyStrokeStyle(PMPathGroup& group, const ca::ShapeLayer& layer) {
    if (layer.lineCap() == ca::kLineCapButt)
        group.setLineCapStyle(0);
    else if (layer.lineCap() == ca::kLineCapRound)
        group.setLineCapStyle(1);
    else if (layer.lineCap() == ca::kLineCapSquare)
        group.setLineCapStyle(2);
    if (layer.lineJoin() == ca::kLineJoinBevel)
        group.setLineJoinStyle(2);
    else if (layer.lineJoin() == ca::kLineJoinMiter)
        group.setLineJoinStyle(0);
    else if (layer.lineJoin() == ca::kLineJoinRound)
        group.setLineJoinStyle(1);
    group.setMiterLimit(layer.miterLimit());
    const std::vector<double>& dash = layer.lineDashPattern();
    if (dash.size() >= 2) {
        // A longer list (dash, gap, dash, gap…) is kept whole for the drawing; its first pair
        // stays what the inspector shows and edits.
        if (dash.size() > 2)
            group.setLineDashArray(dash);
        group.setLineDash(float(dash[0]));
        group.setLineGap(float(dash[1]));
        group.setLinePhase(layer.lineDashPhase());
    }
}

void applyShapeStyle(PMPathGroup& group, const ca::ShapeLayer& layer) {
    if (hasColor(layer.fillColor()))
        group.setFillColor(layer.fillColor());
    else
        setTransparentFill(group);
    if (hasColor(layer.strokeColor())) {
        group.setBorderColor(layer.strokeColor());
        if (layer.lineWidth() > 0)
            group.setBorderWidth(layer.lineWidth());
    } else {
        group.setBorderWidth(0);
    }
    applyStrokeStyle(group, layer);
    group.setFillColorOpacity(layer.opacity());
    group.setFillRule(layer.fillRule() == ca::kFillRuleEvenOdd ? 1 : 0);
}

} // namespace

std::shared_ptr<PMPathGroup> PMPathView::pathGroupFromShapeLayer(const ca::ShapeLayer& layer, const ca::Layer* root) {
    if (cg::rectIsZero(layer.frame()) || !layer.path())
        return nullptr;
    auto group = ZVPathGroup::pathWithBezierPath(placedPath(*layer.path(), layer, root), frame_);
    if (!group)
        return nullptr;
    applyShapeStyle(*group, layer);
    return group;
}

std::shared_ptr<PMPathGroup> PMPathView::pathGroupFromTextLayer(const ca::TextLayer& layer, const ca::Layer* root) {
    cg::Rect frame = layer.frame();
    // Turned text: its frame before the turn (about its centre) and the turn's angle, which
    // the scene, y up, counts the other way round.
    const cg::AffineTransform turn = layer.affineTransform();
    double degrees = 0;
    if (!turn.isIdentity()) {
        const cg::Size size = layer.bounds().size;
        const cg::Point centre = layer.position();
        frame = {centre.x - size.width * layer.anchorPoint().x, centre.y - size.height * layer.anchorPoint().y,
                 size.width, size.height};
        degrees = -std::atan2(turn.b, turn.a) * 180 / std::numbers::pi;
    }
    if (cg::rectIsZero(frame))
        return nullptr;
    if (root) {
        // The frame in the root's coordinates, turned upwards within the root (as the points
        // of shapes are): its bottom edge goes where its top was.
        const cg::Point inRoot = root->convertPoint(frame.origin, layer.superlayer().get());
        const cg::Rect r = root->bounds();
        frame.origin = {inRoot.x, (cg::rectGetMinY(r) + r.size.height) - (inRoot.y + frame.size.height)};
    }
    auto group = ZVPathGroup::pathTextWithText(layer.plainString(), frame, frame_);
    if (!group)
        return nullptr;
    group->setFillColor(layer.foregroundColor());
    if (layer.alignmentMode() == ca::kAlignmentLeft)
        group->setTextAlignment(0);
    else if (layer.alignmentMode() == ca::kAlignmentCenter)
        group->setTextAlignment(1);
    else if (layer.alignmentMode() == ca::kAlignmentRight)
        group->setTextAlignment(2);
    if (!layer.font().isNil()) {
        group->setFontSize(std::int64_t(layer.fontSize()));
        // A face's own name (a bold run's) gives its family and that face's style.
        const QString name = layer.fontName();
        QString style;
        const std::optional<cg::Font> face = cg::Font::fontWithName(name, layer.fontSize());
        const QString family = face ? face->familyName() : QString();
        if (face && !family.isEmpty() && family != name)
            for (const cg::FontMember& member : cg::Font::availableMembersOfFontFamily(family))
                if (member.fontName == name)
                    style = member.styleName;
        if (style.isEmpty())
            group->setFontFamilyName(name);
        else
            group->setFontFamilyName(family, style);
    }
    group->setFillColorOpacity(layer.opacity());
    if (degrees != 0)
        group->setRotation(degrees);
    return group;
}

std::shared_ptr<PMPathGroup> PMPathView::pathGroupFromGradientLayer(const ca::GradientLayer& layer,
                                                                    const ca::Layer* root) {
    const svg::GradientReport report = svg::gradientReport(layer);
    return pathGroupFromGradientLayer(layer, root, report.mask, report.parentFrameUndefined, report.pointsInPercent);
}

std::shared_ptr<PMPathGroup> PMPathView::pathGroupFromGradientLayer(const ca::GradientLayer& layer,
                                                                    const ca::Layer* root,
                                                                    const std::shared_ptr<ca::ShapeLayer>& mask,
                                                                    bool parentFrameUndefined, bool pointsInPercent) {
    if (cg::rectIsZero(layer.frame()) || !mask || !mask->path())
        return nullptr;
    auto group = ZVPathGroup::pathWithBezierPath(placedPath(*mask->path(), layer, root), frame_);
    if (!group)
        return nullptr;
    group->setFillColorType(1);
    const std::vector<cg::Color>& colors = layer.colors();
    if (hasColor(mask->strokeColor())) {
        group->setBorderColor(mask->strokeColor());
        group->setBorderWidth(mask->lineWidth());
    } else {
        group->setBorderWidth(0);
    }
    // Its caps, joins, miter limit and dashes too, as a shape's: a dashed outline filled with a gradient
    // came in solid otherwise.
    applyStrokeStyle(*group, *mask);
    if (!layer.name().isEmpty())
        group->setNameWithoutNotification(validatedLayerName(layer.name()));
    group->setFillColorOpacity(layer.opacity());
    if (colors.empty()) {
        // No gradient: a transparent solid fill (the opacity stays, it also shows the stroke).
        group->setFillColorType(0);
        setTransparentFill(*group);
        return group;
    }
    std::vector<cg::Color> stopColors = colors;
    std::vector<double> locations;
    for (double l : layer.locations())
        locations.push_back(double(float(l)));
    // The model spreads its stops from 0 to 1 (its first and last stops sit at the ends), so
    // a gradient whose stops leave room at either end gets end stops of its first and last
    // colour there: a band from 20 % to 80 % stays a band.
    if (locations.size() == stopColors.size() && !locations.empty()) {
        if (locations.front() > 0) {
            locations.insert(locations.begin(), 0.0);
            stopColors.insert(stopColors.begin(), stopColors.front());
        }
        if (locations.back() < 1) {
            locations.push_back(1.0);
            stopColors.push_back(stopColors.back());
        }
    }
    group->setGradient(std::make_shared<cg::Gradient>(stopColors, locations, colors.front().space));
    const double W = root ? root->bounds().size.width : 0, H = root ? root->bounds().size.height : 0;
    const cg::Point start = layer.startPoint(), end = layer.endPoint();
    if (layer.type() == ca::kGradientAxial) {
        group->setGradientType(0);
        if (start.x == 0 && start.y == 0 && end.x == 0 && end.y == 0) {
            group->setInitialGradientRelativeLocation({0, 0.5});
            group->setEndGradientRelativeLocation({1, 0.5});
        } else if (!root || (!parentFrameUndefined && (pointsInPercent || (W == 1 && H == 1)))) {
            group->setInitialGradientRelativeLocation(start);
            group->setEndGradientRelativeLocation(end);
        } else if (parentFrameUndefined) {
            group->setInitialGradientRelativeLocation({start.x / W, start.y / H});
            group->setEndGradientRelativeLocation({end.x / W, end.y / H});
        } else {
            group->setInitialGradientLocation({W * start.x, H - H * start.y});
            group->setEndGradientLocation({W * end.x, H - H * end.y});
        }
        return group;
    }
    group->setGradientType(1);
    if (!root || (!parentFrameUndefined && pointsInPercent)) {
        group->setInitialGradientRelativeLocation({start.x / 100, start.y / 100});
        group->setEndGradientRelativeLocation({start.x / 100, start.y / 100});
        group->setInitialRadialGradientRelativeRadius(kNoFlatCentre);
        group->setEndRadialGradientRadius(end.x * group->bezierPathBounds().size.width);
    } else if (parentFrameUndefined) {
        group->setInitialGradientRelativeLocation({start.x / W, start.y / H});
        group->setEndGradientRelativeLocation({end.x / W, end.y / H});
    } else {
        const double rx = std::fabs(start.x - W * end.x), ry = std::fabs(start.y - H * end.y);
        group->setInitialGradientLocation({start.x, H - start.y});
        group->setInitialRadialGradientRelativeRadius(kNoFlatCentre);
        if (ry > 0 && std::fabs(rx - ry) > 1e-6 * std::max(rx, ry)) {
            // An ellipse: the end point is the corner of its box, and the end radius measures
            // that box.
            group->setEndGradientLocation({start.x + rx, H - start.y - ry});
            group->setEndRadialGradientRelativeRadius(1);
        } else {
            group->setEndGradientLocation({start.x, H - start.y});
            group->setEndRadialGradientRadius(rx);
        }
    }
    return group;
}

PMPathView::GroupList PMPathView::pathsFromSVGLayer(const ca::Layer& layer, const ca::Layer* root) {
    // Depth first with an explicit stack: a group's children are converted into it.
    struct Pending {
        const ca::Layer* layer;
        std::shared_ptr<PMPathGroup> into;  // null: the result list
    };
    GroupList result;
    std::vector<Pending> stack;
    auto pushSublayers = [&](const ca::Layer& l, const std::shared_ptr<PMPathGroup>& into) {
        const auto& subs = l.sublayers();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            stack.push_back({it->get(), into});
    };
    pushSublayers(layer, nullptr);
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        const ca::Layer& sub = *item.layer;
        std::shared_ptr<PMPathGroup> made;
        bool isGroup = false;
        if (auto shape = dynamic_cast<const ca::ShapeLayer*>(&sub)) {
            made = pathGroupFromShapeLayer(*shape, root);
            if (made && !sub.name().isEmpty())
                made->setNameWithoutNotification(validatedLayerName(sub.name()));
        } else if (auto gradient = dynamic_cast<const ca::GradientLayer*>(&sub)) {
            made = pathGroupFromGradientLayer(*gradient, root);
        } else if (auto text = dynamic_cast<const ca::TextLayer*>(&sub)) {
            made = pathGroupFromTextLayer(*text, root);
        } else {
            cg::Rect frame = sub.frame();
            if (root) {
                // The group's frame in the scene's upward coordinates, like its children's.
                const cg::Point o = root->convertPoint(frame.origin, sub.superlayer().get());
                frame.origin = {o.x, root->bounds().size.height - o.y - frame.size.height};
            }
            made = ZVPathGroup::pathWithBasicLayerFrame(frame, frame_);
            if (made) {
                made->setShapeType(PMShapeTypeGroup);
                // A group's opacity is its layer's, over its children as one.
                if (sub.opacity() < 1)
                    made->setFillColorOpacity(sub.opacity());
                if (!sub.name().isEmpty())
                    made->setNameWithoutNotification(validatedLayerName(sub.name()));
                isGroup = true;
            }
        }
        if (!made)
            continue;
        if (made->undoManager() != undoManager_)
            made->setUndoManager(undoManager_);
        if (item.into)
            item.into->addChild(made);
        else
            result.push_back(made);
        if (isGroup)
            pushSublayers(sub, made);
    }
    return result;
}

PMPathView::GroupList PMPathView::pathContainersFromSVGImage(const ca::Layer& root) {
    importState_.gradientWarningCount = 0;
    importState_.textWarningCount = 0;
    importState_.shadowWarningCount = 0;
    return pathsFromSVGLayer(root, &root);
}

PMPathView::GroupList PMPathView::pathContainersFromLayers(const std::vector<std::shared_ptr<ca::ShapeLayer>>& layers) {
    GroupList result;
    for (const auto& layer : layers)
        if (auto group = pathGroupFromShapeLayer(*layer, nullptr))
            result.push_back(group);
    return result;
}

std::optional<PMPathView::GroupList> PMPathView::pathContainersfromSVGPath(const QString& path, QString* error,
                                                                          bool* readWhole) {
    if (readWhole)
        *readWhole = false;
    try {
        const svg::ReadResult read = svg::SVGReader::readFile(path);
        if (read.ok()) {
            if (readWhole)
                *readWhole = true;
            GroupList layers = pathContainersFromSVGImage(*read.root);
            // A drawing that makes nothing says why.
            if (layers.empty() && error)
                *error = read.emptyReason.isEmpty()
                             ? QStringLiteral("The drawing makes no layer that can be imported.")
                             : read.emptyReason;
            return layers;
        }
        // The fallback reader takes the basic shapes of what the reader refused; what the
        // guarded XML front refuses it refuses too, and the reader's reason is the one shown.
        QString fallbackWhy;
        std::shared_ptr<JMSVGDocument> document = JMSVGDocument::documentWithPath(path, &fallbackWhy);
        if (!document) {
            if (error)
                *error = read.error;
            return std::nullopt;
        }
        // The user is told that the file was not read whole, whatever the fallback found.
        if (error)
            *error = read.error;
        return pathContainersFromLayers(document->layers());
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("There is not enough memory to import the file.");
        return std::nullopt;
    }
}

void PMPathView::validateNameForPathGroup(PMPathGroup& layer) {
    // Children first, without recursion on the depth of the tree.
    std::vector<PMPathGroup*> order;
    std::vector<PMPathGroup*> stack{&layer};
    while (!stack.empty()) {
        PMPathGroup* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        for (const auto& child : g->children())
            stack.push_back(child.get());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        PMPathGroup& g = **it;
        const QString valid = validatedLayerName(g.name());
        if (valid != g.name())
            g.setNameWithoutNotification(valid);
    }
}

bool PMPathView::isImagePNG(const QByteArray& data) {
    return data.size() >= 5 && quint8(data[0]) == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
}

bool PMPathView::draggingEntered(const QStringList& fileNames) const {
    static const QStringList accepted{QStringLiteral("svg"), QStringLiteral("png"), QStringLiteral("jpg")};
    for (const QString& name : fileNames)
        if (!accepted.contains(QFileInfo(name).suffix()))
            return false;
    return true;
}

bool PMPathView::performDragOperation(const QStringList& fileNames, cg::Point canvasPoint) {
    setLastMouseDragLocation(canvasPoint);
    addImportedFilesFromPaths(fileNames);
    return true;
}

void PMPathView::addImportedFilesFromPaths(const QStringList& paths) {
    for (const QString& path : paths)
        addImportedFileFromPath(path);
}

namespace {

// The file name without its extension and without a trailing "@2x".
QString baseNameOfImport(const QString& path) {
    QString name = QFileInfo(path).completeBaseName();
    if (name.endsWith(QStringLiteral("@2x")))
        name.chop(3);
    return name;
}

// `headline` with the file's name for its %1, then the reason when there is one.
void warnImport(const QString& headline, const QString& path, const QString& reason) {
    QString text = headline.arg(QFileInfo(path).fileName());
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    showWarningText(text);
}

// A drawing the reader refused whose basic shapes the fallback reader took: what was
// imported is less than the file holds, and the user is told why.
void warnPartialImport(const QString& path, const QString& reason) {
    if (!reason.isEmpty())
        warnImport(QStringLiteral("Only the basic shapes of \"%1\" were imported"), path, reason);
}

} // namespace

void PMPathView::warnFailedImport(const QString& path, const QString& reason) {
    warnImport(QStringLiteral("Fail to import \"%1\""), path, reason);
}

void PMPathView::addImportedFileFromPath(const QString& path) {
    if (QFileInfo(path).suffix().toLower() != QStringLiteral("svg"))
        return;
    QString reason;
    std::optional<GroupList> read = pathContainersfromSVGPath(path, &reason);
    if (!read || read->empty()) {
        warnFailedImport(path, reason);
        return;
    }
    GroupList& layers = *read;
    cg::Rect u = cg::kRectNull;
    for (const auto& layer : layers)
        u = cg::rectUnion(u, layer->bezierPathBounds());
    const cg::Point d{lastMouseDragLocation().x - cg::rectGetMidX(u), lastMouseDragLocation().y - cg::rectGetMidY(u)};
    for (const auto& layer : layers)
        layer->addPositionDisplacement(d);
    if (layers.size() == 1)
        layers.front()->setNameWithoutNotification(validatedLayerName(baseNameOfImport(path)));
    for (const auto& layer : layers) {
        if (layer->shapeType() == PMShapeTypeGroup)
            layer->setLockRatioEnabled(true);
        validateNameForPathGroup(*layer);
    }
    if (!canNestLayers(layers, nullptr))
        return;
    setupInitialStateForPathContainers(layers);
    addPathContainerss(layers);
    updateDisplay();
    warnPartialImport(path, reason);
}

void PMPathView::importSVGPath(const QString& path) {
    QString reason;
    std::optional<GroupList> read = pathContainersfromSVGPath(path, &reason);
    if (!read || read->empty()) {
        warnFailedImport(path, reason);
        return;
    }
    cg::Rect u = cg::kRectNull;
    for (const auto& layer : *read)
        u = cg::rectUnion(u, layer->bezierPathBounds());
    const cg::Rect model{0, 0, width_, height_};
    const cg::Rect grown = cg::rectUnion(model, u);
    if (grown.size.width > width_ || grown.size.height > height_)
        setCanvasSize(grown.size);
    for (const auto& layer : *read) {
        layer->setLockRatioEnabled(true);
        validateNameForPathGroup(*layer);
    }
    if (!canNestLayers(*read, nullptr))
        return;
    setupInitialStateForPathContainers(*read);
    {
        ChangeAnnouncement announce = announceChange(QStringLiteral("pathContainers"));
        _setPathContainers(*read);
    }
    warnPartialImport(path, reason);
}
