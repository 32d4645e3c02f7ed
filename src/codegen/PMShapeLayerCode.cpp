// The shape-layer form of drawing code: every shape of an export becomes a shape layer (a text
// shape a text layer) of the exported view, declared as an instance variable or a property,
// created and styled in one method and given its path in another.
//
// Variables are not numbered per call here: the three texts are asked for separately, so each
// shape's path and layer variables are worked out from the whole export every time, the same
// way, and made unique (two shapes both named "Star" give star and star2).
#include "codegen/PMCodeGenerator.h"

#include "foundation/IdentifierSanitizer.h"
#include "foundation/StringHelpers.h"
#include "pathmodel/PMPathGroup.h"

#include <functional>

using codegen::CodeText;
using codegen::fill;

namespace {

QString layerNameOf(const QString& pathName) { return lowercaseStringFirstWord(pathName + QStringLiteral("Layer")); }

// Visits the leaf shapes depth first, in list order, skipping null entries. A group is entered but
// not visited itself, so it gets no entry in a map built this way.
void walkShapes(const std::vector<std::shared_ptr<PMPathGroup>>& shapes,
                const std::function<void(const PMPathGroup&)>& visit) {
    for (const auto& shape : shapes) {
        if (!shape)
            continue;
        if (shape->shapeType() == PMShapeTypeGroup)
            walkShapes(shape->children(), visit);
        else
            visit(*shape);
    }
}

} // namespace

// Names depend on the order of the walk, so the declaration, set-up and path texts agree only when
// they are asked for with the same shapes in the same order. Groups have no entry: callers must
// branch on the group type before names.at(), which throws for a missing key.
std::map<const PMPathGroup*, QString> PMCodeGenerator::shapeLayerPathNames(const PathGroups& shapes) const {
    std::map<const PMPathGroup*, QString> names;
    // Taken from the start because the generated methods use these words themselves: the path
    // method declares a local called bounds, and the set-up method writes to self.layer.
    std::set<QString> taken = {QStringLiteral("bounds"), QStringLiteral("layer"), QStringLiteral("self")};
    walkShapes(shapes, [&](const PMPathGroup& shape) {
        QString base = shape.name();
        base.remove(u' ');
        base = lowercaseStringFirstWord(sanitizedIdentifier(base, QStringLiteral("shape")));
        // A candidate is refused if either it or its layer name is in use. After star has taken
        // star and starLayer, a second star is refused and becomes star2 with star2Layer, and a
        // shape whose own base is starLayer must also move on.
        const QString name = uniqueIdentifier(base, [&](const QString& n) {
            return taken.count(n) > 0 || taken.count(layerNameOf(n)) > 0 || isReservedIdentifier(n);
        });
        // Both names are recorded before the next shape is visited; leaving out the layer name
        // would let a later path variable hide an earlier layer variable.
        taken.insert(name);
        taken.insert(layerNameOf(name));
        names[&shape] = name;
    });
    return names;
}

// Gives the layer as the generated methods must write it: self.starLayer for the two property
// forms, plain starLayer otherwise. The declaration itself uses the bare name, so the two must
// stay in step.
QString PMCodeGenerator::shapeLayerReference(const QString& pathName) const {
    const bool properties = propertyDeclareType_ == PMPropertyDeclareClassExtension ||
                            propertyDeclareType_ == PMPropertyDeclareHeader;
    return (properties ? QStringLiteral("self.") : QString()) + layerNameOf(pathName);
}

QStringList PMCodeGenerator::shapeLayerVariableNamesForPathContainers(const PathGroups& shapes) {
    // Names are worked out over all leaves, text shapes included, although text layers are left
    // out of the result. Filtering first would shift the numbers: with a text Star ahead of a
    // shape Star, the shape must still be star2Layer.
    const auto names = shapeLayerPathNames(shapes);
    QStringList layers;
    walkShapes(shapes, [&](const PMPathGroup& shape) {
        if (shape.shapeType() != PMShapeTypeText)
            layers << layerNameOf(names.at(&shape));
    });
    return layers;
}

// ---- Declarations ----

QString PMCodeGenerator::propertyDeclarationForPathContainers(const PathGroups& shapes, int) {
    // A named local, so that the scope lasts until the method returns and covers the helper calls
    // below.
    const ObjectiveCScope objectiveC(*this);
    const auto names = shapeLayerPathNames(shapes);
    QString prefixFormat;
    // Both property forms share one prefix, an instance variable has only the type, and a
    // different declare type ends with empty text.
    if (propertyDeclareType_ == PMPropertyDeclareClassExtension || propertyDeclareType_ == PMPropertyDeclareHeader)
        prefixFormat = QStringLiteral("@property (nonatomic, strong) %@ *");
    else if (propertyDeclareType_ == PMPropertyDeclareInstanceVariable)
        prefixFormat = QStringLiteral("%@ *");
    else
        return {};
    // Held in a std::function because it calls itself for nested groups, which a lambda stored
    // with auto could not do by name.
    std::function<QString(const PMPathGroup&)> declaration = [&](const PMPathGroup& shape) -> QString {
        if (shape.shapeType() == PMShapeTypeGroup) {
            QString block;
            for (const auto& child : shape.children())
                if (child)
                    block += declaration(*child) + u'\n';
            return block;
        }
        const QString layerClass =
            shape.shapeType() == PMShapeTypeText ? QStringLiteral("CATextLayer") : QStringLiteral("CAShapeLayer");
        return fill(prefixFormat, {layerClass}) + layerNameOf(names.at(&shape)) + u';';
    };
    QStringList lines;
    for (const auto& shape : shapes)
        if (shape)
            lines << declaration(*shape);
    return lines.join(u'\n');
}

// ---- Layer set-up ----

QString PMCodeGenerator::setupShapeLayerTextForPathContainers(const PathGroups& shapes, int tabCount) {
    const ObjectiveCScope objectiveC(*this);
    const auto names = shapeLayerPathNames(shapes);
    // Builds the statements of one shape in the order the layer needs: create it, style it, add it
    // to the view's layer. Sublayers are appended, so shapes later in the list appear above
    // earlier ones.
    std::function<QString(const PMPathGroup&)> pieces = [&](const PMPathGroup& shape) -> QString {
        if (shape.shapeType() == PMShapeTypeGroup) {
            QStringList children;
            for (const auto& child : shape.children())
                if (child)
                    children << pieces(*child);
            return children.join(u'\n');
        }
        // For other draw types a leaf contributes an empty string, yet the macOS line below is
        // still written.
        if (codeDrawType_ != PMCodeDrawTypeShapeLayer)
            return {};
        const QString layer = shapeLayerReference(names.at(&shape));
        const bool text = shape.shapeType() == PMShapeTypeText;
        return QStringList{fill(text ? QStringLiteral("%@ = [CATextLayer layer];") : QStringLiteral("%@ = [CAShapeLayer layer];"),
                                {layer}),
                           _pathAttributesTextForPathContainerForShapeLayer(shape, layer).join(u'\n'),
                           fill(QStringLiteral("[self.layer addSublayer:%@];\n"), {layer})}
            .join(u'\n');
    };
    QString text;
    // A macOS view has no backing layer until it asks for one, so this must come before the
    // addSublayer statements or self.layer would be nil. The tab count indents this line only.
    if (codeType_ == ZVCodeTypeMacOS)
        text = QString(tabCount, u'\t') + QStringLiteral("[self setWantsLayer:YES];\n");
    QStringList all;
    for (const auto& shape : shapes)
        if (shape)
            all << pieces(*shape);
    return text + all.join(u'\n');
}

QStringList PMCodeGenerator::_pathAttributesTextForPathContainerForShapeLayer(const PMPathGroup& shape,
                                                                             const QString& layer) {
    // Text shapes take the text-layer route, as they have no path, line cap or join. The empty
    // list stands in for a refusal, which this type check already rules out.
    if (shape.shapeType() == PMShapeTypeText)
        return _pathAttributesTextForPathContainerForTextLayer(shape, layer).value_or(QStringList());
    const ZVCodeValueText t = drawingValueText(shape);
    QStringList list;
    // The layer's own constants: the string names of the constants set no cap or join at all.
    if (shape.lineCapStyle() == 1 || shape.lineCapStyle() == 2)
        list << fill(QStringLiteral("%@.lineCap = %@;"),
                     {layer, shape.lineCapStyle() == 1 ? QStringLiteral("kCALineCapRound") : QStringLiteral("kCALineCapSquare")});
    if (shape.lineJoinStyle() == 1 || shape.lineJoinStyle() == 2)
        list << fill(QStringLiteral("%@.lineJoin = %@;"),
                     {layer, shape.lineJoinStyle() == 1 ? QStringLiteral("kCALineJoinRound") : QStringLiteral("kCALineJoinBevel")});
    // Written even for a width of 0, because a shape layer starts with a line width of 1: leaving
    // it out would give a borderless shape an outline once strokeColor is set.
    list << fill(QStringLiteral("%@.lineWidth = %@;"), {layer, t.lengthString(shape.borderWidth())});
    if (const CodeText stroke = t.stringFromColor(shape.borderColor()))
        list << fill(QStringLiteral("%@.strokeColor = %@.CGColor;"), {layer, *stroke});
    // A stored fill colour wins. Without one, a gradient is reduced to its first colour, since
    // fillColor holds a single colour; a red to blue gradient becomes plain red.
    std::optional<cg::Color> fillColor = shape.storedFillColor();
    if (!fillColor && shape.gradient() && !shape.gradientColors().empty())
        fillColor = shape.gradientColors().front();
    // With no colour at all the statement is left out, and the layer keeps its own default fill,
    // which is opaque black.
    if (fillColor)
        if (const CodeText color = t.stringFromColor(*fillColor))
            list << fill(QStringLiteral("%@.fillColor = %@.CGColor;"), {layer, *color});
    return list;
}

// Returns nullopt for a shape that is not text, which a caller can tell apart from an empty list
// of statements.
std::optional<QStringList> PMCodeGenerator::_pathAttributesTextForPathContainerForTextLayer(const PMPathGroup& shape,
                                                                                          const QString& layer) {
    if (shape.shapeType() != PMShapeTypeText)
        return std::nullopt;
    const ZVCodeValueText t = drawingValueText(shape);
    QStringList list;
    list << fill(QStringLiteral("%@.frame = %@;"), {layer, CGRectMake(codeRectForRect(shape, shape.bezierPathBounds()))});
    list << fill(QStringLiteral("%@.string = %@;"), {layer, codegen::objcStringLiteral(shape.text())});
    // The layer's font property is a CFTypeRef, so the name literal needs a bridged cast to
    // compile under ARC. The size is not part of the name and goes in its own statement.
    list << fill(QStringLiteral("%@.font = (__bridge CFTypeRef)%@;"), {layer, codegen::objcStringLiteral(shape.fontName())});
    list << fill(QStringLiteral("%@.fontSize = %@;"), {layer, codegen::integerText(shape.fontSize())});
    static const char* const alignments[] = {"kCAAlignmentLeft", "kCAAlignmentCenter", "kCAAlignmentRight",
                                             "kCAAlignmentJustified", "kCAAlignmentNatural"};
    // The alignment is an index into the table above, 0 to 4. A value outside that range writes no
    // statement instead of reading past the table, and the layer keeps its natural alignment.
    if (shape.textAlignment() >= 0 && shape.textAlignment() < 5)
        list << fill(QStringLiteral("%@.alignmentMode = %@;"),
                     {layer, QString::fromLatin1(alignments[shape.textAlignment()])});
    // Unlike the shape-layer route there is no gradient fallback: a text without a stored fill
    // colour gets no foregroundColor statement.
    if (const std::optional<cg::Color> color = shape.storedFillColor())
        if (const CodeText text = t.stringFromColor(*color))
            list << fill(QStringLiteral("%@.foregroundColor = %@.CGColor;"), {layer, *text});
    return list;
}

// ---- Path set-up ----

QString PMCodeGenerator::setupGeneratedPathForShapeLayerTextForPathContainers(const PathGroups& shapes, int) {
    const ObjectiveCScope objectiveC(*this);
    const auto names = shapeLayerPathNames(shapes);
    // Set by whichever shape first needs computed points and read after the walk, so the bounds
    // variable is declared once for the whole method, or not at all.
    bool usesBounds = false;
    std::function<QString(const PMPathGroup&)> pathText = [&](const PMPathGroup& shape) -> QString {
        // A text shape has a layer but no path; inside a group it leaves just the line break added
        // after each child.
        if (shape.shapeType() == PMShapeTypeText)
            return {};
        if (shape.shapeType() == PMShapeTypeGroup) {
            QString block;
            for (const auto& child : shape.children())
                if (child)
                    block += pathText(*child) + u'\n';
            return block;
        }
        const QString pathName = names.at(&shape);
        QString text = QStringLiteral("\n") + createPathTextForVariable(pathName).value_or(QString()) + u'\n';
        QStringList pointNames;
        // Must run before the line-to statements: it fills pointNames, the names of the point
        // variables, which functionLineToMethodsTextForPathContainer then refers to.
        const QStringList definitions =
            functionDefinePointsTextForPathContainer(shape, QStringLiteral("bounds"), &pointNames);
        if (!definitions.isEmpty()) {
            usesBounds = true;
            text += definitions.join(u'\n') + QStringLiteral("\n\n");
        }
        text += functionLineToMethodsTextForPathContainer(shape, pathName, pointNames).join(u'\n') + u'\n';
        // For other draw types the path is still built in the text, but it is not assigned to a
        // layer. The accessor differs by platform: star.CGPath on iOS, star.quartzPath on macOS.
        if (codeDrawType_ == PMCodeDrawTypeShapeLayer && (codeType_ == ZVCodeTypeIOS || codeType_ == ZVCodeTypeMacOS))
            text += fill(QStringLiteral("%@.path = %@.%@;"),
                         {shapeLayerReference(pathName), pathName,
                          codeType_ == ZVCodeTypeIOS ? QStringLiteral("CGPath") : QStringLiteral("quartzPath")});
        return text + QStringLiteral("\n\n");
    };
    // Emptied before the walk starts, so that entries left by an earlier call do not carry over
    // into this text.
    definedVariables_.clear();
    QString body;
    for (const auto& shape : shapes)
        if (shape)
            body += pathText(*shape);
    // Relative points are computed from the view's bounds, which the method declares itself.
    if (usesBounds)
        body.prepend(QStringLiteral("CGRect bounds = self.bounds;\n"));
    return body;
}
