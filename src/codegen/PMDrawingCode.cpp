// The draw-method run and the path-only text of the drawing-code generator, and the code of
// one shape: its comment, path declaration, point definitions, path statements and the
// statements that fill, shade, dash, clip and stroke it; a group becomes a brace block with
// its shadow and opacity around its children.
#include "codegen/PMCodeGenerator.h"

#include "foundation/IdentifierSanitizer.h"
#include "foundation/StringHelpers.h"
#include "pathmodel/PMBezierElement.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Shadow.h"
#include "platform/ns/UserDefaults.h"

#include <cmath>
#include <functional>
#include <set>

using codegen::CodeText;
using codegen::fill;

namespace {

// Takes out the space character only, on a copy, so a shape named "Big Oval" gives "BigOval". Tabs
// and other characters stay, which is why the path-only text also passes the result through
// sanitizedIdentifier.
QString withoutBlanks(const QString& name) {
    QString s = name;
    s.remove(u' ');
    return s;
}

// Picks the shapes that one declaration statement can describe, so they need no point definitions
// or path statements. The rotation has to be exactly 0: a shape turned by 360 is written point by
// point, although needsContext treats a text with that rotation as not rotated.
bool isSimpleShape(const PMPathGroup& shape) {
    const std::int32_t type = shape.shapeType();
    return shape.rotation() == 0 &&
           (type == PMShapeTypeRect || type == PMShapeTypeRoundedRect || type == PMShapeTypeOval);
}

bool hasOpacity(const PMPathGroup& shape) { return shape.fillColorOpacity() < 1; }

// "a", "a and b", "a, b and c".
QString listText(const QStringList& items) {
    // With no items the result is empty and with one it is that item. The line below can then rely
    // on at least two items when it calls last() and cuts one off the end.
    if (items.size() <= 1)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

// Whether the statements of a shape address the graphics context variable. Group opacity and
// group shadows count too: they write transparency layers on the context.
bool needsContext(const PMPathGroup& shape, std::int32_t codeType) {
    const bool iOS = codeType == ZVCodeTypeIOS;
    switch (shape.shapeType()) {
    case PMShapeTypeGroup:
        // This answer does not depend on the platform, because drawingTextForGroup writes the same
        // transparency layer calls for each code type.
        if (shape.outerShadowEnabled() || hasOpacity(shape))
            return true;
        // One child that needs the context is enough, at whatever depth, since a nested group
        // comes back through this same switch. The variable is declared once at the top of the
        // run, so the need has to be found before any shape is written.
        for (const auto& child : shape.children())
            if (child && needsContext(*child, codeType))
                return true;
        return false;
    case PMShapeTypeText: {
        // A full turn draws the same as no turn, so 360 counts as not rotated.
        const bool rotated = shape.rotation() != 0 && shape.rotation() != 360;
        const bool gradient = shape.fillColorType() == 1;
        if (shape.borderWidth() > 0 || gradient)
            return true;
        return iOS && (rotated || shape.outerShadowEnabled());
    }
    default: {
        const bool gradient = shape.fillColorType() == 1;
        // On iOS shadows and gradients are drawn through CGContext calls. A plain fill or stroke
        // goes through the path object and needs no variable.
        if (iOS)
            return shape.outerShadowEnabled() || shape.innerShadowEnabled() || gradient;
        // Away from iOS a shadow is an NSShadow object that is set without the context. Only the
        // transparency layer that surrounds a gradient with an outer shadow addresses it.
        return gradient && shape.outerShadowEnabled();
    }
    }
}

// Finds out whether the run must declare a colour space. Only the iOS gradient declaration takes
// one as an argument, so other code types answer false at once, and a group answers for its
// children, nested groups included.
bool needsColorSpace(const PMPathGroup& shape, std::int32_t codeType) {
    if (codeType != ZVCodeTypeIOS)
        return false;
    if (shape.shapeType() == PMShapeTypeGroup) {
        for (const auto& child : shape.children())
            if (child && needsColorSpace(*child, codeType))
                return true;
        return false;
    }
    return shape.fillColorType() == 1;
}

// Restores the run state on every way out of a run, so a failure inside one never leaves the
// generator refusing every later run.
class RunScope {
public:
    // Keeps references and changes nothing yet: both values are written in the destructor. The
    // caller raises inCount_ just before making this object, so that the two counts are level
    // again when it goes.
    RunScope(bool& finished, std::int64_t& outCount) : finished_(finished), outCount_(outCount) {}
    ~RunScope() {
        finished_ = true;
        ++outCount_;
    }
    // A copy would run the destructor a second time and raise outCount_ past inCount_, after which
    // the count check at the start of a run could miss a run still in progress.
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    bool& finished_;
    std::int64_t& outCount_;
};

} // namespace

// Builds a fresh value writer from the generator's present settings on each call, so a change of
// origin, language or decimal places counts from the next call. The canvas height comes from the
// shape passed in, so flipped values must be written with the writer made for that same shape.
ZVCodeValueText PMCodeGenerator::drawingValueText(const PMPathContainer& shape) const {
    ZVCodeValueContext c;
    c.codeType = codeType_;
    c.objectSwift = languageType_ == ZVCodeLanguageSwift;
    c.objectSwift3 = c.objectSwift && useSwiftVersionAlternate_;
    c.generatorSwift3 = useSwift3();
    c.useHexForColorString = useHexForColorString_;
    c.useSpriteKitOrigin = useSpriteKitOrigin_;
    c.codeOrigin = codeOrigin_;
    c.codeOriginHeight = codeOriginHeight_;
    c.canvasHeight = shape.pathViewHeight();
    c.decimalPlace = int(decimalPlace_);
    return ZVCodeValueText(c);
}

// Turns a rectangle of the model into the one written in the code. With the SpriteKit origin it
// stays as it is; otherwise it is flipped where the code type asks for it and then moved by the
// export origin.
cg::Rect PMCodeGenerator::codeRectForRect(const PMPathContainer& shape, const cg::Rect& rect) const {
    if (useSpriteKitOrigin_)
        return rect;
    // Rectangles move with the export frame's origin like points do.
    const ZVCodeValueText t = drawingValueText(shape);
    // The flip comes first because it works on the whole rectangle: the corner that serves as
    // origin changes with the height. Only the resulting origin is shifted, and the size is taken
    // over from the flipped rectangle.
    const cg::Rect flipped = t.flipRectIfIsCodeTypeUI(rect);
    return {t.offsetOriginIfNeededForPoint(flipped.origin), flipped.size};
}

// ---- Runs ----

void PMCodeGenerator::setDecimalPlaceFromDefaults() {
    // Read at the start of every run, so a changed default counts from the next run on.
    setDecimalPlace(defaults_->objectForKey(kDecimalPointDefaultsKey).kind() != ns::ValueKind::Nil
                        ? defaults_->integerForKey(kDecimalPointDefaultsKey)
                        : 3);
}

// Writes one complete run: state is reset, shared variables are declared, the shapes are drawn in
// list order, then the text is indented and, if asked for, highlighted. Returns no value when
// another run has not ended. Null shapes in the list are skipped.
std::optional<codegen::CodeAttributedText> PMCodeGenerator::generateAttributeTextFromPathContainers(
    const PathGroups& shapes, bool useSyntaxHighlighter) {
    setDecimalPlaceFromDefaults();
    // Refuses to start inside another run, since both would write to the same generatedText_ and
    // name tables. The return comes before the count is raised, so a refused call leaves the
    // counts of the running one alone.
    if (!textFinishedGenerated_ || inCount_ > outCount_)
        return std::nullopt;
    ++inCount_;
    RunScope scope(textFinishedGenerated_, outCount_);
    const ObjectiveCScope objectiveC(*this);
    // Everything a former run left behind is cleared before the first name is handed out. Old
    // entries in the name tables would otherwise change the numbering or suppress declarations in
    // the new text.
    bracketCount_ = 0;
    textFinishedGenerated_ = false;
    generatedText_.clear();
    definedVariables_.clear();
    resetNumberedNames();
    contextVarName_.clear();
    colorSpaceVarName_.clear();
    // The run's own variables are never handed to a shape.
    handedOutNames_.insert(QStringLiteral("context"));
    handedOutNames_.insert(QStringLiteral("colorSpace"));
    handedOutNames_.insert(QStringLiteral("bounds"));
    handedOutNames_.insert(QStringLiteral("rect"));

    // A pass over all shapes before any text is written, because the declarations stand above the
    // drawing code and must appear at most once.
    bool context = false;
    bool colorSpace = false;
    for (const auto& shape : shapes)
        if (shape) {
            context = context || needsContext(*shape, codeType_);
            colorSpace = colorSpace || needsColorSpace(*shape, codeType_);
        }
    // The member name is filled in only when there is a declaration text for this code type. It
    // stays empty otherwise, so it never names a variable that the text does not declare.
    if (context)
        if (const CodeText declaration = CGContextDeclareWithContextName(QStringLiteral("context"))) {
            contextVarName_ = QStringLiteral("context");
            appendStringToText(*declaration, colorSpace ? 0 : 1);
        }
    if (colorSpace)
        if (const CodeText declaration = CGColorSpaceDeclareWithColorSpaceNameName(QStringLiteral("colorSpace"))) {
            colorSpaceVarName_ = QStringLiteral("colorSpace");
            appendStringToText(*declaration, 1);
        }
    // Taken from the shared settings at each run, which replaces an earlier value of this
    // generator. It decides whether points are written as factors of a rectangle or as plain
    // coordinates.
    setAttributeDistanceType(PMGlobalHelper::sharedInstance().defaultAttributeDistanceType());
    singlePathVarName_.clear();
    // In this mode one path variable is declared ahead of the shapes and each path shape adds its
    // statements to it. The name is cleared first, so that it is empty whenever the mode is off.
    if (useSinglePathOnly_) {
        singlePathVarName_ = sharedNumberedVarName(QStringLiteral("path"));
        if (const CodeText declaration = createPathTextForVariable(singlePathVarName_))
            appendStringToText(*declaration);
    }
    // Relative point definitions refer to a variable called bounds, so it has to be declared
    // before the first shape is written.
    if (attributeDistanceType_ == PMAttributeDistanceRelative && !shapes.empty() && shapes.front()) {
        appendStringToText(rectMakeTextVarName(QStringLiteral("bounds"),
                                               codeRectForRect(*shapes.front(), shapes.front()->bounds()),
                                               kDeclareType | kEndStatement));
        appendEnterToTextCount(1);
    }
    for (const auto& shape : shapes)
        if (shape)
            drawingTextForPathContainer(shape);
    if (useSinglePathOnly_ && !shapes.empty() && shapes.front()) {
        // The one path takes the style of the first shape.
        appendStringToText(_pathAttributesTextForPathContainerForDrawRect(*shapes.front(), singlePathVarName_)
                               .join(u'\n'));
    }

    // Indentation runs over the finished text, since the depth of a line depends on all braces
    // before it. The highlighter comes after it and so works on the string that is returned, tabs
    // included.
    codegen::CodeAttributedText text(indentedByBraces(generatedText_));
    if (useSyntaxHighlighter)
        setupAttributedString(text);
    return text;
}

// The plain form of a run, without highlighting. A refused run gives an empty string here, so a
// caller that must tell refusal from an empty drawing needs the optional of the attributed form.
QString PMCodeGenerator::generateTextFromPathContainers(const PathGroups& shapes) {
    const std::optional<codegen::CodeAttributedText> text = generateAttributeTextFromPathContainers(shapes, false);
    return text ? text->string() : QString();
}

// Puts one tab before a line for each open brace block. Only lines that consist of a single brace
// change the depth, so an array such as "CGFloat a[] = {1, 2};" does not. The lines "{", "{", "x",
// "}", "}" get 0, 1, 2, 1 and 0 tabs.
QString PMCodeGenerator::indentedByBraces(const QString& text) {
    QStringList lines = text.split(u'\n');
    int depth = 0;
    for (QString& line : lines) {
        // Has to be noted before the tabs go in: a nested "{" no longer equals the bare brace once
        // it is indented.
        const bool opens = line == u"{";
        // A closing brace lowers the depth before its own line is indented, and an opening one
        // raises it after, so both stand at the same level.
        if (line == u"}")
            --depth;
        // The test for a positive depth also covers a closing brace without an opening one, which
        // would ask for a negative number of tabs. Empty lines get no trailing tabs.
        if (depth > 0 && !line.isEmpty())
            line.prepend(QString(depth, u'\t'));
        if (opens)
            ++depth;
    }
    return lines.join(u'\n');
}

QString PMCodeGenerator::generatePathOnlyWithLowerLeftOrigin(bool lowerLeft, const PathGroups& shapes) {
    // With the lower left origin, codeRectForRect returns rectangles untouched and
    // functionPointMakeForPathContainer leaves out the iOS flip, so the coordinates come out with
    // y growing upwards.
    if (lowerLeft)
        setUseSpriteKitOrigin(true);
    setDecimalPlaceFromDefaults();
    // The text is pasted on its own: every variable it uses is declared in it, once.
    definedVariables_.clear();
    // Starts with "bounds" because the text may declare a rectangle of that name; a shape called
    // "bounds" then gets another identifier.
    std::set<QString> names = {QStringLiteral("bounds")};
    QString text;
    // A copied group copies the paths of its shapes.
    std::function<void(const PathGroups&)> copy = [&](const PathGroups& list) {
        // The lambda shares names and text by reference over all levels, so identifiers stay
        // unique across groups and the shapes come out in depth-first order. A group writes no
        // line of its own, and text shapes are left out.
        for (const auto& shape : list) {
            if (!shape || shape->shapeType() == PMShapeTypeText)
                continue;
            if (shape->shapeType() == PMShapeTypeGroup) {
                copy(shape->children());
                continue;
            }
            // Plain identifiers, not numbered per run; shapes of equal names still get their own.
            const QString name =
                uniqueIdentifier(sanitizedIdentifier(withoutBlanks(shape->name()), QStringLiteral("shape")),
                                 [&](const QString& n) { return names.count(n) > 0; });
            // Entered right away, so that the next shape of the same name finds it taken and
            // uniqueIdentifier moves on to another one.
            names.insert(name);
            if (isSimpleShape(*shape)) {
                text += simpleShapeDeclaration(*shape, name) + u'\n';
                continue;
            }
            text += createPathTextForVariable(name).value_or(QString()) + u'\n';
            // The two calls below work as a pair: the first fills this list with one entry per
            // control point, and functionLineToMethodsTextForPathContainer uses the entries up in
            // the same order.
            QStringList pointNames;
            const QStringList definitions =
                functionDefinePointsTextForPathContainer(*shape, QStringLiteral("bounds"), &pointNames);
            // The list is empty when points are written as absolute values. The path statements
            // then contain the coordinates themselves and no rectangle is needed.
            if (!definitions.isEmpty()) {
                // The relative points need their rectangle: the shape's own bounds.
                const bool declared = definedVariables_.count(QStringLiteral("bounds")) > 0;
                // The type is written only while bounds is not yet declared in this text. Later
                // shapes assign to the same variable, because C does not allow a second
                // declaration in one scope.
                text += rectMakeTextVarName(QStringLiteral("bounds"), codeRectForRect(*shape, shape->bounds()),
                                            declared ? kEndStatement : kDeclareType | kEndStatement) +
                        u'\n';
                text += definitions.join(u'\n') + u'\n';
            }
            text += functionLineToMethodsTextForPathContainer(*shape, name, pointNames).join(u'\n') + u'\n';
        }
    };
    copy(shapes);
    setUseSpriteKitOrigin(false);
    return text;
}

// ---- One shape ----

QString PMCodeGenerator::simpleShapeDeclaration(const PMPathGroup& shape, const QString& var) const {
    // Uses the bounds of the path itself and not those of the shape. The rectangle is flipped and
    // shifted like the points of other shapes, so both kinds line up in the drawing.
    const QString rect = drawingValueText(shape).stringFromRectMake(codeRectForRect(shape, shape.bezierPath().bounds()));
    if (shape.shapeType() == PMShapeTypeRect)
        return NSBezierPathDeclare_VarNameBezierPathWithRect(var, rect);
    if (shape.shapeType() == PMShapeTypeOval)
        return NSBezierPathDeclare_VarNameBezierPathWithOvalInRect(var, rect);
    // Reached for rounded rectangles, and for any other type as well, so callers check
    // isSimpleShape first. The one corner radius serves for both axes.
    const QString radius = numberText(shape.cornerRadius());
    return NSBezierPathDeclare_VarNameBezierPathWithRoundedRect(var, rect, radius, radius);
}

// Writes the statements that paint a gradient inside the clip set by the caller. A linear one is a
// single call from start to end. A radial one moves and stretches the coordinate system so that a
// circle of radius 1 becomes the wanted ellipse, and relies on the caller to save and restore the
// graphics state around it.
CodeText PMCodeGenerator::gradientDrawing(const PMPathGroup& shape, const QString& gradient, const QString& start,
                                          const QString& end) {
    const ZVCodeValueText t = drawingValueText(shape);
    const QString options = t.gradientDrawingOptionsString().value_or(QStringLiteral("0"));
    if (shape.gradientType() != 1)
        return GradientVarNameDrawFromPoint(gradient, start, end, options);
    const bool macOS = codeType_ == ZVCodeTypeMacOS;
    if (!macOS && codeType_ != ZVCodeTypeIOS)
        return std::nullopt;
    // The rectangle is standardized first, so a path with negative width or height still gives a
    // positive size to work out the radii from.
    const PMPathContainer::RadialGradientEllipse e =
        shape.radialGradientEllipse(cg::rectStandardize(shape.bezierPathBounds()).size);
    // Written as a negated comparison so that a radius that is not a number is refused along with
    // zero and negative ones. Scaling by 0 would give a transform that cannot be inverted.
    if (!(e.rx > 0) || !(e.ry > 0))
        return std::nullopt;
    QStringList lines;
    // The start point is stored in a variable because its x and y are both needed below, and start
    // may be a longer expression.
    const QString centre = sharedNumberedVarName(gradient + QStringLiteral("Center"));
    lines << fill(QStringLiteral("CGPoint %@ = %@;"), {centre, start});
    const QString x = centre + QStringLiteral(".x"), y = centre + QStringLiteral(".y");
    const QString rx = numberText(e.rx), ry = numberText(e.ry);
    // In both forms the move comes before the scaling. With centre (100, 60) and radii 50 and 20,
    // the unit point (1, 0) lands at (150, 60). In the other order the centre would be scaled too
    // and end up at x 5000.
    if (macOS) {
        const QString transform = sharedNumberedVarName(gradient + QStringLiteral("Transform"));
        lines << NSAffineTransformDeclareWithVarName(transform);
        lines << NSAffineTransform_VarNameTranslateXBy(transform, x, y);
        lines << NSAffineTransform_VarNameScaleXBy(transform, rx, ry);
        lines << NSAffineTransformConcat_VarName(transform);
    } else {
        lines << CGContextTranslateCTM_tx(x, y);
        lines << CGContextScaleCTM_sx(rx, ry);
    }
    // The circles are given in the scaled system, where the centre is the zero point and the outer
    // radius is 1. The inner radius is therefore a share of the outer: 0.25 with rx 50 reaches
    // 12.5 along x.
    const QString zero = QStringLiteral("CGPointZero");
    const CodeText draw = GradientVarNameDrawFromCenter(gradient, zero, numberText(e.inner), zero, QStringLiteral("1"),
                                                        options);
    // Without a draw statement the whole list is dropped, so no transform is left in the text with
    // nothing to draw.
    if (!draw)
        return std::nullopt;
    lines << *draw;
    return lines.join(u'\n');
}

// Writes one shape and hands texts and groups on to their own methods; groups call back here for
// each child. A path shape gets its declaration, points and path statements, and then either its
// style, an assignment to its layer, or nothing more when all shapes share one path.
void PMCodeGenerator::drawingTextForPathContainer(const std::shared_ptr<PMPathGroup>& shape) {
    if (!shape)
        return;
    if (shape->shapeType() == PMShapeTypeText) {
        drawingTextForTextShapeOfPathContainer(*shape);
        return;
    }
    if (shape->shapeType() == PMShapeTypeGroup) {
        drawingTextForGroup(*shape);
        return;
    }
    const bool single = useSinglePathOnly_ && !singlePathVarName_.isEmpty();
    QString var = singlePathVarName_;
    if (!single) {
        var = sharedNumberedVarName(withoutBlanks(shape->name()));
        const auto parent = shape->parent();
        // Compares the objects and not their names. The first child directly follows the opening
        // brace of its group and gets no empty line before it; a shape without a parent does get
        // one.
        const bool firstChild = parent && !parent->children().empty() && parent->children().front() == shape;
        if (!firstChild)
            appendEnterToTextCount(1);
        appendComment(capitalizedString(shape->name()) + QStringLiteral(" drawing"));
    }
    const QString layer = lowercaseStringFirstWord(var + QStringLiteral("Layer"));
    const bool shapeLayer = codeDrawType_ == PMCodeDrawTypeShapeLayer;
    // The layer and its style are written ahead of the path. The path is handed to the layer
    // further down, once its statements are complete.
    if (shapeLayer && !single) {
        appendStringToText(createShapeLayerTextForVariable(layer));
        appendStringToText(_pathAttributesTextForPathContainerForShapeLayer(*shape, layer).join(u'\n'));
    }
    // The one-statement form declares a new path, so it cannot be used when the shape has to add
    // to a shared one. Even a plain rectangle is then written point by point.
    const bool simple = isSimpleShape(*shape) && !single;
    if (!single) {
        if (simple)
            generatedText_ += simpleShapeDeclaration(*shape, var);
        else if (const CodeText declaration = createPathTextForVariable(var)) {
            appendStringToText(*declaration);
        }
    }
    if (!simple) {
        QStringList pointNames;
        const QStringList definitions = functionDefinePointsTextForPathContainer(*shape, QStringLiteral("bounds"), &pointNames);
        if (!definitions.isEmpty()) {
            generatedText_ += definitions.join(u'\n');
            appendEnterToTextCount(2);
        }
        generatedText_ += functionLineToMethodsTextForPathContainer(*shape, var, pointNames).join(u'\n');
    }
    // The style of a shared path is written once at the end of the run, so the shape is complete
    // here.
    if (single) {
        appendEnterToTextCount(1);
        return;
    }
    // The path is assigned last because the layer property takes a CGPath copy of the bezier path
    // as it is at that moment; lines added later would not show up. The property has another name
    // on NSBezierPath than on UIBezierPath.
    if (shapeLayer) {
        appendEnterToTextCount(1);
        appendStringToText(fill(QStringLiteral("%@.path = %@.%@;"),
                                {layer, var, codeType_ == ZVCodeTypeMacOS ? QStringLiteral("quartzPath")
                                                                          : QStringLiteral("CGPath")}),
                           1);
        return;
    }
    if (shape->fillColorType() == 1 || shape->outerShadowEnabled() || shape->innerShadowEnabled())
        appendEnterToTextCount(1);
    // The layer form has already returned, so this yields the draw-method style, or no value for
    // another draw type, in which case nothing is added.
    if (const std::optional<QStringList> attributes = pathAttributesTextForPathContainer(*shape, var))
        generatedText_ += attributes->join(u'\n');
    appendEnterToTextCount(1);
}

// Draws the children as one picture when the group has a shadow or is translucent. The order is
// fixed: save the state, set shadow and alpha, begin the layer, draw the children, end the layer,
// restore. The context applies shadow and alpha to the finished layer.
void PMCodeGenerator::drawingTextForGroup(const PMPathGroup& group) {
    const ZVCodeValueText t = drawingValueText(group);
    appendComment(group.name());
    appendOpenBracket();
    const bool macOS = codeType_ == ZVCodeTypeMacOS;
    // Needs both the switch and the shadow object, because the object is dereferenced below.
    const bool shadow = group.outerShadowEnabled() && group.outerShadow();
    const bool opacity = hasOpacity(group);
    const QString alpha = codegen::gText(group.fillColorOpacity(), 2);
    if (shadow) {
        const auto s = group.outerShadow();
        // Only the macOS form has a shadow object to name. Elsewhere the name stays empty and the
        // shadow is set on the context directly.
        const QString name = macOS ? sharedNumberedVarName(QStringLiteral("outerShadow")) : QString();
        if (macOS)
            appendStringToText(NSShadowDeclareWithVarName(name), 1);
        if (const CodeText save = GraphicsContext_SaveGraphicsState_OpenBracket(true))
            appendStringToText(*save, 1);
        if (const CodeText color = t.stringFromColor(s->shadowColor()))
            if (const CodeText set = NSShadowSetShadowVarName(name, t.shadowOffsetString(s->shadowOffset()),
                                                               t.lengthString(s->shadowBlurRadius()), *color))
                appendStringToText(*set);
        if (opacity)
            appendStringToText(CGContextSetAlpha(alpha), 1);
        // On macOS the statements above only fill in the object. It takes effect when it is set,
        // which has to happen before the layer begins, or each child would cast its own shadow.
        if (macOS)
            appendStringToText(NSShadow_setVarname(name));
        appendStringToText(CGContextBeginTransparencyLayer(), 1);
    } else if (opacity) {
        if (const CodeText save = GraphicsContext_SaveGraphicsState_OpenBracket(true))
            appendStringToText(*save, 1);
        // Two overlapping children at an alpha of 0.5 would cover the shared area by 0.75 if each
        // were drawn with it. Through the layer the area gets 0.5 like the rest of the group.
        appendStringToText(CGContextSetAlpha(alpha), 1);
        appendStringToText(CGContextBeginTransparencyLayer(), 1);
    }
    for (const auto& child : group.children())
        drawingTextForPathContainer(child);
    // The same condition under which a layer was begun above; if the two differ, the saved states
    // and layers in the written code no longer balance. The layer ends before the restore, so that
    // the shadow and alpha still apply when it is painted.
    if (shadow || opacity) {
        appendStringToText(CGContextEndTransparencyLayer(), 1);
        appendStringToText(GraphicsContext_RestoreGraphicsState_CloseBracket(true), 1);
    }
    appendCloseBracket();
}

// ---- Points and path statements ----

QString PMCodeGenerator::functionPointMakeForPathContainer(const PMPathContainer& shape, cg::Point p) {
    const ZVCodeValueText t = drawingValueText(shape);
    // On macOS a point is only moved by the export origin, with no flip, whatever the SpriteKit
    // setting is.
    if (codeType_ == ZVCodeTypeMacOS) {
        p = {p.x - codeOrigin_.x, p.y - codeOrigin_.y};
    } else if (codeType_ == ZVCodeTypeIOS && !useSpriteKitOrigin_) {
        p = t.flipCoordinate(p);
        // After the flip the frame's origin is its upper edge, so y is measured from the flipped
        // top. With a flip over a height of 200, a frame at (10, 20) that is 100 high and a point
        // (30, 50), the point flips to y 150, the top 120 flips to 80, and (20, 70) is written.
        if (codeOrigin_.x != 0 || codeOrigin_.y != 0)
            p = {p.x - codeOrigin_.x, p.y - t.flipYPosition(codeOrigin_.y + codeOriginHeight_)};
    }
    return pointMakeTextVarName(std::nullopt, p, 0);
}

// Returns the declarations of a shape's relative points and, in definedPointNames, how each point
// is to be written in the path statements: by name or as a literal. For absolute points only the
// second list is filled. The pointer may be null when the caller wants the declarations alone.
QStringList PMCodeGenerator::functionDefinePointsTextForPathContainer(const PMPathGroup& shape,
                                                                      const QString& boundsName,
                                                                      QStringList* definedPointNames) {
    QStringList definitions;
    std::size_t counter = 0;
    for (const auto& element : shape.__pathContainers()) {
        if (!element)
            continue;
        for (std::size_t i = 0; i < element->numberOfControlPoints(); ++i) {
            // Counts the control points across all elements of the shape, also those that get no
            // declaration. A move, a line and a curve give p1, p2 and then p3 to p5; an element
            // without control points uses no number.
            ++counter;
            const cg::Point point = element->controlPointAtIndex(i);
            if (attributeDistanceType_ == PMAttributeDistanceRelative) {
                const auto attribute = element->controlPointAttributeAtIndex(i);
                const QString name = QStringLiteral("p") + QString::number(counter);
                // The factors are written without flip or origin shift, since they are shares of a
                // rectangle and not positions. The bounds rectangle they are applied to has been
                // through codeRectForRect already.
                const QString factor =
                    pointMakeTextVarName(std::nullopt, {attribute->xFactor(), attribute->yFactor()}, 0);
                if (const CodeText definition = functionPointDeclarationForMultiplyTypeWithFactorVarName(
                        name, boundsName, attribute->rectAttribute(), factor, kDeclareType | kEndStatement | 4)) {
                    definitions << *definition;
                    if (definedPointNames)
                        *definedPointNames << name;
                } else if (definedPointNames) {
                    // A point kept from no reference point is written where it is.
                    *definedPointNames << functionPointMakeForPathContainer(shape, point);
                }
            } else if (attributeDistanceType_ == PMAttributeDistanceAbsolute && definedPointNames) {
                *definedPointNames << functionPointMakeForPathContainer(shape, point);
            }
        }
    }
    return definitions;
}

// Turns each path element into one statement, taking points from the front of pointNames. It walks
// the elements just as functionDefinePointsTextForPathContainer does and skips null ones too, so
// the names meet the right elements only if both loops stay alike.
QStringList PMCodeGenerator::functionLineToMethodsTextForPathContainer(const PMPathGroup& shape, const QString& varName,
                                                                       const QStringList& pointNames) const {
    QStringList statements;
    qsizetype next = 0;
    // Hands out the next name and moves on. Past the end of the list it repeats the first point,
    // and with an empty list it gives an empty string, so it does not read out of range.
    auto take = [&]() -> QString {
        if (next < pointNames.size())
            return pointNames[next++];
        return pointNames.isEmpty() ? QString() : pointNames.front();
    };
    for (const auto& element : shape.__pathContainers()) {
        if (!element)
            continue;
        CodeText statement;
        switch (element->element()) {
        case PMBezierElementMove: statement = moveToPointTextVariableName(varName, take()); break;
        case PMBezierElementLine: statement = lineToPointTextVariableName(varName, take()); break;
        case PMBezierElementCurve: {
            // Control points are stored in the order first handle, second handle, end point. They
            // are taken in separate statements because C++ does not fix the order in which the
            // arguments of a call are evaluated; the call itself wants the end point first.
            const QString c1 = take();
            const QString c2 = take();
            const QString end = take();
            statement = curveToPointTextVariablename(varName, end, c1, c2);
            break;
        }
        // Takes no point, so the next element goes on with the name that follows.
        case PMBezierElementClose: statement = closePathTextVariableName(varName); break;
        default: break;
        }
        // An element without a statement still adds an empty entry, so the list has one line for
        // each element that is not null.
        statements << statement.value_or(QString());
    }
    return statements;
}

// Chooses the style by draw type. No value means that the type has no style text, which the caller
// can tell from an empty list.
std::optional<QStringList> PMCodeGenerator::pathAttributesTextForPathContainer(const PMPathGroup& shape,
                                                                               const QString& var) {
    if (codeDrawType_ == PMCodeDrawTypeDrawMethod)
        return _pathAttributesTextForPathContainerForDrawRect(shape, var);
    if (codeDrawType_ == PMCodeDrawTypeShapeLayer)
        return _pathAttributesTextForPathContainerForShapeLayer(shape, var + QStringLiteral("ShapeLayer"));
    return std::nullopt;
}

// ---- Style of a shape in the draw-method form ----

QStringList PMCodeGenerator::_pathAttributesTextForPathContainerForDrawRect(const PMPathGroup& shape,
                                                                           const QString& v) {
    const ZVCodeValueText t = drawingValueText(shape);
    const bool macOS = codeType_ == ZVCodeTypeMacOS;
    const bool iOS = codeType_ == ZVCodeTypeIOS;
    const QString C = capitalizedString(v);
    // Both pointers are null unless the shadow is switched on and present, so the code below tests
    // only the pointer.
    const auto outer = shape.outerShadowEnabled() ? shape.outerShadow() : nullptr;
    const auto inner = shape.innerShadowEnabled() ? shape.innerShadow() : nullptr;
    // A gradient fill type without a gradient object matches neither this nor the plain colour
    // branch. Such a shape gets no fill, but its inner shadow and border are still written.
    const bool gradient = shape.fillColorType() == 1 && shape.gradient();
    // The prefix goes before the slashes, so a line break in it gives an empty line above the
    // comment and does not become part of the comment text.
    auto comment = [&](const QString& prefix, const QString& what) {
        return prefix + QStringLiteral("//") + codegen::commentText(C + u' ' + what);
    };
    // Gives no statement when the colour cannot be written as text, and add() then leaves the line
    // out.
    auto shadowSet = [&](const QString& name, const cg::Shadow& s) -> CodeText {
        const CodeText color = t.stringFromColor(s.shadowColor());
        if (!color)
            return std::nullopt;
        return NSShadowSetShadowVarName(name, t.shadowOffsetString(s.shadowOffset()), t.lengthString(s.shadowBlurRadius()),
                                        *color);
    };
    QStringList list;
    auto add = [&list](const CodeText& statement) {
        if (statement)
            list << *statement;
    };

    // The callers join the list with line breaks, so this entry ends the line before it and leaves
    // an empty one.
    list << QStringLiteral("\n");
    // The cap and join value 0 is the default of a new bezier path, so only other values need a
    // line.
    if (shape.lineCapStyle() != 0)
        add(bezierPathPropertyLineCapStyle_VarName(v, shape.lineCapStyle()));
    if (shape.lineJoinStyle() != 0)
        add(bezierPathPropertyLineJoinStyle_VarName(v, shape.lineJoinStyle()));
    // A dash matters only for a stroked path, hence the test of the border width. The array has
    // two entries even if one of them is 0: a dash of 6 and a gap of 3 give 6 and 3, and the count
    // passed below is a fixed 2 to match.
    if (shape.borderWidth() > 0 && (shape.lineDash() > 0 || shape.lineGap() > 0)) {
        const QString pattern = sharedNumberedVarName(withoutBlanks(shape.name()) + QStringLiteral("Pattern"));
        list << fill(QStringLiteral("CGFloat %@[] = {%@, %@};"),
                     {pattern, t.lengthString(shape.lineDash()), t.lengthString(shape.lineGap())});
        list << bezierPath_VarName(v, pattern, QStringLiteral("2"), t.lengthString(shape.linePhase()));
    }
    if (shape.fillRule() == 1)
        list << (macOS ? fill(QStringLiteral("%@.windingRule = %@;"), {v, QStringLiteral("NSEvenOddWindingRule")})
                       : fill(QStringLiteral("%@.usesEvenOddFillRule = YES;"), {v}));
    // One heading covers all the objects declared next. With an outer shadow and a gradient it
    // ends in "outer shadow and gradient declaration".
    if (macOS && (outer || inner || gradient)) {
        QStringList present;
        if (outer)
            present << QStringLiteral("outer shadow");
        if (inner)
            present << QStringLiteral("inner shadow");
        if (gradient)
            present << QStringLiteral("gradient");
        list << comment(QString(), listText(present) + QStringLiteral(" declaration"));
    }

    // Inner shadow set-up.
    QString innerName, offsetName, blurName;
    // On macOS the shadow object is declared here. The other form only reserves two names now and
    // declares the variables just before they are used in the inner shadow part.
    if (inner) {
        innerName = sharedNumberedVarName(v + QStringLiteral("InnerShadow"));
        if (macOS) {
            list << NSShadowDeclareWithVarName(innerName);
            add(shadowSet(innerName, *inner));
        } else {
            offsetName = sharedNumberedVarName(QStringLiteral("shadowOffset"));
            blurName = sharedNumberedVarName(QStringLiteral("shadowBlurRadius"));
        }
    }

    if (gradient) {
        const auto g = shape.gradient();
        const QString gradientName = sharedNumberedVarName(v + QStringLiteral("Gradient"));
        QString outerName;
        if (outer && macOS) {
            outerName = sharedNumberedVarName(v + QStringLiteral("OuterShadow"));
            list << NSShadowDeclareWithVarName(outerName);
            add(shadowSet(outerName, *outer));
        }
        if (macOS) {
            add(GradientDeclareWithVarNameInitWithColorsAndLocations(gradientName, t.gradientColorsAndLocationsString(*g)));
        } else {
            // The iOS gradient is made from an array of CGColor values, a C array of locations and
            // the colour space declared at the top of the run. The first two must stand before the
            // statement that uses them.
            list << comment(QString(), QStringLiteral("gradient declaration"));
            const QString colors = sharedNumberedVarName(v + QStringLiteral("GradientColors"));
            const QString locations = sharedNumberedVarName(v + QStringLiteral("GradientLocations"));
            list << fill(QStringLiteral("NSArray *%@ = @[%@];"), {colors, t.gradientColorsAddCGColor(*g, true)});
            list << fill(QStringLiteral("CGFloat %@[] = {%@};"), {locations, t.gradientLocationsString(*g)});
            add(GradientDeclareWithVarNameInitWithColor(gradientName, colors, locations, colorSpaceVarName_));
        }
        QStringList drawn;
        if (outer)
            drawn << QStringLiteral("outer shadow");
        drawn << QStringLiteral("gradient");
        list << comment(QStringLiteral("\n"), listText(drawn) + QStringLiteral(" drawing"));
        add(GraphicsContext_SaveGraphicsState_OpenBracket(true));
        // The shadow is set before the layer begins and the clip after it. The clip then cuts only
        // the gradient, and the shadow is cast by the finished layer and can fall outside the
        // path.
        if (outer) {
            if (macOS)
                list << NSShadow_setVarname(outerName);
            else
                add(shadowSet(QString(), *outer));
            list << CGContextBeginTransparencyLayer();
        }
        list << bezierPathAddClip_VarName(v);
        int startType = 0, endType = 0;
        const cg::Rect pathBounds = shape.bezierPathBounds();
        QString start = t.gradientPointStringPosType(shape.initialGradientLocation(), pathBounds, &startType);
        QString end = t.gradientPointStringPosType(shape.endGradientLocation(), pathBounds, &endType);
        // A start point with a position type makes both ends be written relative to the path's
        // bounds, each with its own type. The model's points are flipped first and then shifted by
        // the origin, as rectangles are.
        if (startType != 0) {
            start = CGPointMakeWithPosType(
                startType, v + QStringLiteral(".bounds"),
                t.offsetOriginIfNeededForPoint(t.flipCoordinateIfIsCodeTypeUI(shape.initialGradientLocation())));
            end = CGPointMakeWithPosType(
                endType, v + QStringLiteral(".bounds"),
                t.offsetOriginIfNeededForPoint(t.flipCoordinateIfIsCodeTypeUI(shape.endGradientLocation())));
        }
        // Nothing is added for an ellipse without extent. The layer and the saved state are closed
        // below all the same, so the code around it stays balanced.
        add(gradientDrawing(shape, gradientName, start, end));
        if (outer)
            list << CGContextEndTransparencyLayer();
        list << GraphicsContext_RestoreGraphicsState_CloseBracket(true);
    } else if (shape.fillColorType() == 0) {
        // The stored colour may be missing. The shape then has no fill statements, and without an
        // outer shadow no heading either.
        const std::optional<cg::Color> fillColor = shape.storedFillColor();
        QStringList drawn;
        if (outer)
            drawn << QStringLiteral("outer shadow drawing");
        drawn << QStringLiteral("color fill");
        if (!outer && fillColor)
            list << comment(QStringLiteral("\n"), listText(drawn));
        if (outer) {
            QString outerName;
            if (macOS) {
                outerName = sharedNumberedVarName(QStringLiteral("outerShadow"));
                list << NSShadowDeclareWithVarName(outerName);
                add(shadowSet(outerName, *outer));
            }
            list << comment(QStringLiteral("\n"), listText(drawn));
            // Saves the state so that the shadow ends with the fill; the inner shadow and the
            // border drawn later would cast it as well.
            add(GraphicsContext_SaveGraphicsState_OpenBracket(true));
            if (macOS)
                list << NSShadow_setVarname(outerName);
            else
                add(shadowSet(QString(), *outer));
        }
        if (fillColor)
            if (const CodeText color = t.stringFromColor(*fillColor)) {
                list << fill(QStringLiteral("[%@ setFill];"), {*color});
                list << fill(QStringLiteral("[%@ fill];"), {v});
            }
        if (outer)
            list << GraphicsContext_RestoreGraphicsState_CloseBracket(true);
    }

    // Draws the inner shadow with a rectangle that has the shape as a hole. This figure is moved
    // out of sight to the left, its shadow is thrown back by the same distance, and the clip to
    // the shape leaves only the shadow along the inner edge.
    if (inner && (macOS || iOS)) {
        const QString rect = sharedNumberedVarName(v + QStringLiteral("InsetRect"));
        const QString bounds = v + QStringLiteral(".bounds");
        const QString blur = macOS ? innerName + QStringLiteral(".shadowBlurRadius") : blurName;
        const QString dx = macOS ? innerName + QStringLiteral(".shadowOffset.width") : offsetName + QStringLiteral(".width");
        const QString dy = macOS ? innerName + QStringLiteral(".shadowOffset.height") : offsetName + QStringLiteral(".height");
        const QString negative = sharedNumberedVarName(v + QStringLiteral("NegativePath"));
        list << comment(QStringLiteral("\n"), QStringLiteral("inner shadow drawing"));
        // The colour, offset and blur variables have to be declared first, because the rectangle
        // below is computed from them in the written code.
        if (iOS)
            if (const CodeText color = t.stringFromColor(inner->shadowColor()))
                add(declareShadowColorVarName(innerName, *color, offsetName, t.shadowOffsetString(inner->shadowOffset()),
                                              blurName, t.lengthString(inner->shadowBlurRadius())));
        // The frame must be large enough for its blurred shadow to cover the shape. With bounds
        // (0, 0, 100, 50), blur 5 and offset (3, -2) it grows to (-5, -5, 110, 60), moves to (-8,
        // -3), keeps that size in the union with the bounds and ends as (-9, -4, 112, 62).
        list << fill(QStringLiteral("CGRect %@ = %@;"), {rect, CGRectInset(bounds, QStringLiteral("-") + blur, QStringLiteral("-") + blur)});
        list << fill(QStringLiteral("%@ = %@;"), {rect, CGRectOffset(rect, QStringLiteral("-") + dx, QStringLiteral("-") + dy)});
        list << fill(QStringLiteral("%@ = %@;"),
                     {rect, CGRectInset(CGRectUnion(rect, bounds), QStringLiteral("-1"), QStringLiteral("-1"))});
        // With the even-odd rule a point between the rectangle and the shape lies inside one
        // outline and is filled, while a point in the shape lies inside both and is left open.
        add(bezierPathDeclareVarName(negative, rect));
        add(bezierPath_AppendBezierPathVarName(negative, v));
        add(bezierPath_setWindingRuleVarName(negative, 1));
        add(GraphicsContext_SaveGraphicsState_OpenBracket(true));
        const QString xOffset = sharedNumberedVarName(QStringLiteral("xOffset"));
        const QString yOffset = sharedNumberedVarName(QStringLiteral("yOffset"));
        // Continues the numbers above: the width of 112 is added to the offset of 3, giving 115,
        // while y stays at -2. With the small step away from zero added by copysign the shadow
        // offset is (115.1, -2.1).
        const QString x = fill(QStringLiteral("CGFloat %@ = %@ + round(%@.size.width);"), {xOffset, dx, rect});
        const QString y = fill(QStringLiteral("CGFloat %@ = %@;"), {yOffset, dy});
        const QString size = CGSizeMake(fill(QStringLiteral("%@ + copysign(0.1, %@)"), {xOffset, xOffset}),
                                        fill(QStringLiteral("%@ + copysign(0.1, %@)"), {yOffset, yOffset}));
        const QString transform = sharedNumberedVarName(QStringLiteral("transform"));
        // The figure is moved by the same rounded width in the other direction. From -112 a shadow
        // offset of 115.1 leads back to 3.1, and the figure itself ends at x -9, outside the clip.
        const QString shift = fill(QStringLiteral("-round(%@.size.width)"), {rect});
        if (macOS) {
            // Works on a copy, so the declared shadow keeps its own offset, from which xOffset and
            // yOffset are computed.
            const QString shadow = sharedNumberedVarName(QStringLiteral("offsetShadow"));
            list << fill(QStringLiteral("NSShadow *%@ = [%@ copy];"), {shadow, innerName}) << x << y
                 << fill(QStringLiteral("%@.shadowOffset = %@;"), {shadow, size}) << bezierPathSetVarName(shadow);
            // The path needs some fill to cast a shadow. The grey itself is not seen, because the
            // moved figure lies outside the clip.
            if (const CodeText gray = t.stringFromColor(cg::Color::colorWithCalibratedWhite(0.5)))
                list << fill(QStringLiteral("[%@ setFill];"), {*gray});
            list << bezierPathAddClip_VarName(v);
            list << NSAffineTransformDeclareWithVarName(transform);
            list << NSAffineTransform_VarNameTranslateXBy(transform, shift, QStringLiteral("0"));
            QString transformed = NSAffineTransform_VarNameTransformBezierPath(transform, negative);
            // The transform call returns a new path, and its text is placed inside another
            // message. The semicolon has to go for that.
            transformed.remove(u';');
            list << fill(QStringLiteral("[%@ fill];"), {transformed});
        } else {
            // In this form innerName is the colour variable declared above and not a shadow
            // object, which is why it is passed as the colour.
            list << x << y << CGContextSetShadowWithColorOffset(size, blur, innerName) << bezierPathAddClip_VarName(v);
            list << fill(QStringLiteral("CGAffineTransform %@ = %@"),
                         {transform, CGAffineTransformMakeTranslation(shift, QStringLiteral("0"))});
            // Changes the path in place, so the next line fills the same variable. On macOS the
            // transformed path is a new object.
            list << UIBezierPath_applyTransformVarName(negative, transform);
            list << fill(QStringLiteral("[%@ fill];"), {negative});
        }
        // Drops the clip and the shadow before the border is written. With the clip still set, the
        // outer half of the stroke would be cut off.
        list << GraphicsContext_RestoreGraphicsState_CloseBracket(true);
    }

    // The border comes last so that it lies on top of the fill and the inner shadow. A width of 0
    // writes no stroke at all.
    if (shape.borderWidth() > 0)
        if (const CodeText color = t.stringFromColor(shape.borderColor())) {
            list << QStringLiteral("\n") + fill(QStringLiteral("[%@ setStroke];"), {*color});
            list << fill(QStringLiteral("%@.lineWidth = %@;"), {v, t.lengthString(shape.borderWidth())});
            list << fill(QStringLiteral("[%@ stroke];"), {v});
        }
    return list;
}
