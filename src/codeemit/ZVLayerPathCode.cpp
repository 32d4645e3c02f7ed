// The path of a shape or mask layer as code: inline, element by element (absolute, or
// relative to the layer's bounds), or as a path method of the generated class, with the
// rectangle, rounded-rectangle, oval and oval-arc shortcuts.
#include "codeemit/ZVLayerCode.h"

#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathGeometry.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"

#include <cmath>

using codegen::CodeText;
using codegen::fill;

namespace {

// A full oval: both arc angles 0.
bool isFullOval(const ZVPathGroup& layer) {
    // Both angles are compared exactly, so 0 and 360 do not count as a full oval: that pair goes
    // through the arc form instead.
    return layer.shapeType() == 5 && layer.startCircleAngle() == 0 && layer.endCircleAngle() == 0;
}

} // namespace

// Hands out the live layer's own path, not a copy. The const is cast away for the return type, so
// a caller that changed the path would change the layer on screen; the methods here just read it.
// Null means the wrong kind, a live layer that is no shape layer, or a shape layer without a path.
std::shared_ptr<cg::BezierPath> ZVLayerCode::livePath() const {
    if (kind() != 1 && kind() != 10)
        return nullptr;
    const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(live());
    if (!shape)
        return nullptr;
    return std::const_pointer_cast<cg::BezierPath>(shape->path());
}

// The dot is part of the suffix, so callers put it straight after a variable or a method call. The
// layer's path property takes a Core Graphics path, while the generated code builds a bezier path
// object, hence the conversion.
QString ZVLayerCode::pathSuffix() const {
    if (!isIOS())
        return QStringLiteral(".quartzPath");
    return isSwift() ? QStringLiteral(".cgPath") : QStringLiteral(".CGPath");
}

// Gives the starting point as the generated path code would write it, for code that has to agree
// with that path. With reversed set it is the first point of the reversed path, that is, the end
// where the drawing normally finishes.
std::optional<cg::Point> ZVLayerCode::firstPathPointInCode(bool reversed) const {
    const auto live = livePath();
    if (!live || live->isEmpty())
        return std::nullopt;
    // Works on a copy in both cases, so reversing leaves the live path as it is.
    const cg::BezierPath path = reversed ? live->bezierPathByReversingPath() : *live;
    // The same flip as the path method's points (bezierPathStringFromBezierPath).
    cg::Rect frame = flipRectIfIsCodeTypeUI(path.bounds(), frameSpace());
    // The size is rounded but not the origin, exactly as in bezierPathStringFromBezierPath. If the
    // two differed, this point could miss the written one by a fraction of a unit.
    if (g_.roundGeneratedFrame())
        frame.size = {std::round(frame.size.width), std::round(frame.size.height)};
    return flipCoordinateIfIsCodeTypeUI(BezierPathGeometry::firstPoint(path), frame);
}

// ---- The path statement of the layer ----

CodeText ZVLayerCode::bezierPathString() const {
    // Builds the path in one of two ways: as a call to the generated path method, or inline as a
    // local variable followed by its elements. Shape type 7 gets no path text even when the kind
    // fits.
    if ((kind() != 1 && kind() != 10) || l_.shapeType() == 7)
        return std::nullopt;
    // Points relative to the bounds need the rectangle at run time, so the method is then called
    // under its with-bounds name and receives the layer's bounds. That name has to agree with the
    // one enclosedPathInMethodBracketNamed gives the method.
    const bool relativeMethod = g_.useRelativeFrame() && g_.usePathFromMethodIfSuitable();
    const QString pathVar = relativeMethod ? bezierPathVarnameWithBounds() : bezierPathVarname();
    const bool fromMethod = (g_.attributeOptions() & ZVCodeAttributePathFromMethod) != 0;

    QString expression;
    CodeText lines;
    if (fromMethod) {
        if (relativeMethod) {
            QString bounds;
            // The bounds text becomes an argument inside another call, which is why the
            // Objective-C form is asked for without its semicolon.
            if (isSwift())
                bounds = layerVarStringFromDict(ZTCodeOptionForcedCast) + QStringLiteral(".bounds");
            else
                bounds = callMethodUsingLayerVarStringFromDict(QStringLiteral("bounds"), ZTCodeOptionNoSemicolon);
            // Swift 4 code labels the argument; the label matches the parameter name used for the
            // method definition.
            if (useSwift4())
                bounds = QStringLiteral("bounds: ") + bounds;
            expression = g_.methodSelf(pathVar, bounds, false);
        } else {
            expression = g_.methodSelf(pathVar, std::nullopt, false);
        }
    } else {
        expression = pathVar;
        const auto path = livePath();
        if (isFullOval(l_)) {
            // The rectangle comes from the path, else from the live layer, else it is zero. The
            // variable is thus declared in each case, and the assignment below has something to
            // refer to.
            const cg::Rect bounds = path ? path->bounds() : live() ? live()->bounds() : cg::Rect{};
            lines = bezierPathWithOvalInRectString(valueText().stringFromRectMake(bounds), pathVar);
        } else {
            lines = g_.createPathTextForVariable(pathVar).value_or(QString()) + u'\n' +
                    (path ? bezierPathStringFromBezierPath(*path, pathVar) : QString());
        }
    }
    // Outside statement form the caller wants the value alone: the method call itself, or the
    // lines that build the local variable, without the assignment to the layer.
    if (!statementForm())
        return fromMethod ? CodeText(expression) : lines;
    // With a layer named oval and a path named ovalPath this gives "oval.path = ovalPath.cgPath"
    // for Swift on iOS and "oval.path = ovalPath.quartzPath;" for Objective-C on macOS.
    const QString statement = fill(QStringLiteral("%@.path = %@%@"), {varName(), expression, pathSuffix()}) +
                              (isSwift() ? QString() : QStringLiteral(";"));
    if (fromMethod)
        return statement;
    // Both inline branches above fill lines, so it can be dereferenced here; only the method
    // branch leaves it unset, and that one has already returned.
    return *lines + u'\n' + statement;
}

CodeText ZVLayerCode::bezierPathStringEnclosedInMethodBracket() const {
    if ((kind() != 1 && kind() != 10) || l_.shapeType() == 7)
        return std::nullopt;
    return enclosedPathInMethodBracketNamed(bezierPathVarname(), true);
}

// Writes the definition of the path method. The body comes from the shape shortcut if that is
// allowed, else from the elements of the live path, else it just returns nil. The local variable
// in the body keeps the given name, also when the method itself is named with bounds.
QString ZVLayerCode::enclosedPathInMethodBracketNamed(const QString& name, bool convertToSelfBound) const {
    QString body;
    QString returned = name;
    if (canUseOptimizedPathCode()) {
        body = optimizedBezierPathStringVarName(name).value_or(QString());
    } else if (const auto path = livePath()) {
        body = g_.createPathTextForVariable(name).value_or(QString()) + u'\n' + bezierPathStringFromBezierPath(*path, name, convertToSelfBound) +
               u'\n';
    } else {
        // Without a live path the method is still written, so a call to it elsewhere in the
        // generated class has a target.
        body = QStringLiteral("\n");
        returned = QStringLiteral("nil");
    }
    const QString text = body + u'\n' + QStringLiteral("return ") + returned + (isSwift() ? QString() : QStringLiteral(";"));
    const QString returnClass = isIOS() ? QStringLiteral("UIBezierPath*") : QStringLiteral("NSBezierPath*");
    // The parameter must be called bounds, because the body text refers to it by that literal
    // name, both in the shortcuts and in the relative element form.
    if (g_.useRelativeFrame())
        return g_.enclosedInBracketForText(text, bezierPathVarnameWithBounds(), returnClass, QStringLiteral("CGRect"),
                                           QStringLiteral("bounds"));
    return g_.enclosedInBracketForText(text, name, returnClass);
}

// Turns the path into one statement per element, after choosing a reference frame for the flip and
// a way to write points. The variable is expected to be declared already; callers put the
// declaration in front.
QString ZVLayerCode::bezierPathStringFromBezierPath(const cg::BezierPath& path, const QString& var,
                                                    bool convertToSelfBound) const {
    int count = path.elementCount();
    // Three trailing elements that the helper recognises as added by the system are left out, so a
    // path of 8 elements is written as 5.
    if (BezierPathExtensions::isLastThreeElementAddedBySystem(path))
        count -= 3;
    // An inverted mask is measured against the superlayer's bounds, taken without a flip. If there
    // is no superlayer, the path's own bounds stay the reference.
    const bool invertedMask = kind() == 10 && l_.invertMask();
    const auto layer = live();
    const auto superlayer = frameSpace();
    cg::Rect reference = path.bounds();
    if (invertedMask && superlayer)
        reference = superlayer->bounds();
    cg::Rect frame;
    if (invertedMask)
        frame = reference;
    else if (convertToSelfBound)
        frame = flipRectIfIsCodeTypeUI(reference, superlayer);
    else
        frame = valueText().flipRectIfIsCodeTypeUI(reference);
    // Rounding follows the flip and touches the size alone: 99.6 x 40.4 becomes 100 x 40.
    // firstPathPointInCode repeats this step, so change both together.
    if (g_.roundGeneratedFrame()) {
        frame.size.width = std::round(frame.size.width);
        frame.size.height = std::round(frame.size.height);
    }

    const ZVCodeValueText values = valueText();
    QStringList statements;
    // Chosen once before the loop, so that the loop does not need to know whether points are
    // absolute or relative.
    std::function<QString(cg::Point)> pointText;
    if (!g_.useRelativeFrame()) {
        pointText = [&](cg::Point p) { return values.stringFromPointMake(flipCoordinateIfIsCodeTypeUI(p, frame)); };
    } else {
        // A path that is flat in one direction passes: a horizontal line of 100 x 0 still gets its
        // statements. With no extent in either direction the whole result is this comment line in
        // the generated code.
        if (frame.size.width <= 0 && frame.size.height <= 0)
            return QStringLiteral("//bounds height or width must be higher than 0!");
        const cg::Rect bounds = layer ? layer->bounds() : frame;
        QString boundsVar = varName() + QStringLiteral(".bounds");
        CodeText minX, minY, width, height;
        // Inside the path method the rectangle is the parameter; inline it is read from the layer
        // variable. The short form first declares minX, minY, w and h, and these go into the
        // statements before the first point because the points use them. Otherwise the four names
        // stay unset.
        if (g_.usePathFromMethodIfSuitable()) {
            boundsVar = QStringLiteral("bounds");
            if (g_.useShortRelativeFrame()) {
                using Part = ZVCodeValueText::RectPart;
                minX = QStringLiteral("minX");
                minY = QStringLiteral("minY");
                width = QStringLiteral("w");
                height = QStringLiteral("h");
                statements.append(g_.multiDeclareStringWithClassName(
                                      QStringLiteral("CGFloat"), {*minX, *minY, *width, *height},
                                      {values.rectGetString(Part::MinX, boundsVar), values.rectGetString(Part::MinY, boundsVar),
                                       values.rectGetString(Part::Width, boundsVar),
                                       values.rectGetString(Part::Height, boundsVar)}) +
                                  u'\n');
            }
        }
        // The values declared in this branch are captured by copy because the lambda outlives the
        // branch and runs in the loop below. Capturing them by reference would leave it with
        // dangling references; frame and values live until the method returns.
        pointText = [&, bounds, boundsVar, minX, minY, width, height](cg::Point p) {
            const cg::Point flipped = flipCoordinateIfIsCodeTypeUI(p, frame);
            // Stores a point in the model as a fraction of the layer's size: (25, 10) in a layer
            // of 50 x 40 gives (0.5, 0.25). A layer without width or height skips this, which
            // avoids a division by zero.
            if (bounds.size.width > 0 && bounds.size.height > 0)
                l_.setPositionFirstPathPointRelative(
                    {flipped.x / bounds.size.width, flipped.y / bounds.size.height});
            return values.stringFromPointMakeRelativeToBounds(flipped, bounds, boundsVar, minX, minY, width, height);
        };
    }

    for (int i = 0; i < count; ++i) {
        // Room for three points, since a curve delivers two control points and an end point; the
        // other elements fill fewer.
        cg::Point points[3];
        switch (path.elementAtIndex(i, points)) {
        case cg::BezierPathElement::MoveTo: {
            const QString point = pointText(points[0]);
            statements.append(g_.moveToPointTextVariableName(var, point).value_or(QString()));
            break;
        }
        case cg::BezierPathElement::LineTo:
            statements.append(g_.lineToPointTextVariableName(var, pointText(points[0])).value_or(QString()));
            break;
        case cg::BezierPathElement::CurveTo:
            // The element stores the two control points first and the end point last, while the
            // text helper takes the end point first, hence the order 2, 0, 1.
            statements.append(g_.curveToPointTextVariablename(var, pointText(points[2]), pointText(points[0]), pointText(points[1]))
                                 .value_or(QString()));
            break;
        case cg::BezierPathElement::ClosePath:
            statements.append(g_.closePathTextVariableName(var));
            break;
        }
    }
    return statements.join(u'\n');
}

// Decides between the one-line shortcuts and the element form. Types 1, 2 and 5 are the rectangle,
// the rounded rectangle and the oval, the same cases that the switch in
// optimizedBezierPathStringVarName handles; a new shortcut needs both places.
bool ZVLayerCode::canUseOptimizedPathCode() const {
    const int shape = l_.shapeType();
    if (shape != 1 && shape != 2 && shape != 5)
        return false;
    if (kind() == 10 && l_.invertMask())
        return false;
    // Stroke start and end are measured along the path from its first point, and a shortcut leaves
    // that point to the platform. A trimmed stroke, say from 0.25 to 1, therefore keeps its
    // elements.
    if (l_.strokeStart() != 0 || l_.strokeEnd() != 1)
        return false;
    // An oval whose path is animated changes shape: only the element form keeps its points.
    return !l_.cannotUseOptimizedOvalCode();
}

CodeText ZVLayerCode::optimizedBezierPathStringVarName(const QString& var) const {
    QString frame;
    // The relative frame is the name of the method's parameter, so this text is valid only inside
    // the path method.
    if (g_.useRelativeFrame()) {
        frame = QStringLiteral("bounds");
    } else {
        const auto path = livePath();
        frame = valueText().stringFromRectWithDecimal(path ? path->bounds() : cg::Rect{}, 0);
    }
    return optimizedBezierPathStringVarName(var, frame);
}

CodeText ZVLayerCode::optimizedBezierPathStringVarName(const QString& var, const QString& frame) const {
    // Checked again because this overload can be called directly with a frame of the caller's own.
    if (!canUseOptimizedPathCode())
        return std::nullopt;
    switch (l_.shapeType()) {
    case 1:
        return bezierPathRectString(frame, var);
    case 2: {
        // One corner radius serves both axes.
        const QString radius = codegen::gText(l_.cornerRadius(), 5);
        return bezierPathRoundedRectString(frame, radius, radius, var);
    }
    // The check at the top leaves type 5 as the one case that arrives here: a full oval has a
    // constructor, any other pair of angles needs the arc.
    default:
        if (isFullOval(l_))
            return bezierPathWithOvalInRectString(frame, var);
        return arcFormText(var, frame);
    }
}

namespace {

// Objective-C callers supply the finished message expression, while the Swift one is assembled
// here from the class and the labelled parameters. Both are passed in, and the current language
// picks one.
QString shortcutDeclaration(const ZVLayerCode& code, const QString& var, const QString& objcExpression,
                            const QString& swiftParameters) {
    ZVCodeGenerator& g = code.generator();
    const QString cls = code.isIOS() ? QStringLiteral("UIBezierPath") : QStringLiteral("NSBezierPath");
    const QString expression = code.isSwift() ? g.methodOwnerName(std::nullopt, cls, swiftParameters, false)
                                              : objcExpression;
    return g.curLang().declarationStringFromClassName(cls, var, expression,
                                                      ZTCodeOptionSwiftLet | ZTCodeOptionNoTypeAnnotation);
}

} // namespace

QString ZVLayerCode::bezierPathRectString(const QString& rect, const QString& var) const {
    const QString cls = isIOS() ? QStringLiteral("UIBezierPath") : QStringLiteral("NSBezierPath");
    return shortcutDeclaration(*this, var, fill(QStringLiteral("[%@ bezierPathWithRect:%@]"), {cls, rect}),
                               QStringLiteral("rect:") + rect);
}

QString ZVLayerCode::bezierPathRoundedRectString(const QString& rect, const QString& rx, const QString& ry,
                                                 const QString& var) const {
    // UIBezierPath takes a single radius here, so ry has no effect on iOS; NSBezierPath takes one
    // for each axis.
    if (isIOS())
        return shortcutDeclaration(
            *this, var, fill(QStringLiteral("[UIBezierPath bezierPathWithRoundedRect:%@ cornerRadius:%@]"), {rect, rx}),
            fill(QStringLiteral("roundedRect:%@, cornerRadius:%@"), {rect, rx}));
    return shortcutDeclaration(
        *this, var,
        fill(QStringLiteral("[NSBezierPath bezierPathWithRoundedRect:%@ xRadius:%@ yRadius:%@]"), {rect, rx, ry}),
        fill(QStringLiteral("roundedRect:%@, xRadius:%@, yRadius:%@"), {rect, rx, ry}));
}

QString ZVLayerCode::bezierPathWithOvalInRectString(const QString& rect, const QString& var) const {
    const QString cls = isIOS() ? QStringLiteral("UIBezierPath") : QStringLiteral("NSBezierPath");
    return shortcutDeclaration(*this, var, fill(QStringLiteral("[%@ bezierPathWithOvalInRect:%@]"), {cls, rect}),
                               (useSwift4() ? QStringLiteral("ovalIn:") : QStringLiteral("ovalInRect:")) + rect);
}

// The angle texts are written as given, so the caller must supply the unit of the platform:
// radians for iOS, degrees for macOS. On iOS one expression creates the arc; on macOS an empty
// path is declared first and the arc appended to it, which takes two lines.
QString ZVLayerCode::bezierPathWithArcCenterString(const QString& center, const QString& radius, const QString& start,
                                                   const QString& end, bool clockwise, const QString& var) const {
    const QString flag = boolString(clockwise);
    if (isIOS()) {
        if (!isSwift())
            return g_.declareStringWithClassName(
                QStringLiteral("UIBezierPath* "), var,
                fill(QStringLiteral("[UIBezierPath bezierPathWithArcCenter:%@ radius:%@ startAngle:%@ endAngle:%@ clockwise:%@]"),
                     {center, radius, start, end, flag}));
        return fill(QStringLiteral("let %@ = UIBezierPath(arcCenter:%@, radius:%@, startAngle:%@, endAngle:%@, clockwise:%@)"),
                    {var, center, radius, start, end, flag});
    }
    if (!isSwift())
        return g_.declareStringWithClassName(QStringLiteral("NSBezierPath *"), var, QStringLiteral("[NSBezierPath bezierPath]")) +
               u'\n' +
               fill(QStringLiteral("[%@ appendBezierPathWithArcWithCenter:%@ radius:%@ startAngle:%@ endAngle:%@ clockwise:%@];"),
                    {var, center, radius, start, end, flag});
    // Newer Swift spells the arc append with labels; the angles are degrees here.
    return fill(QStringLiteral("let %@ = NSBezierPath()"), {var}) + u'\n' +
           fill(QStringLiteral("%@.appendArc(withCenter: %@, radius:%@, startAngle:%@, endAngle:%@, clockwise:%@)"),
                {var, center, radius, start, end, flag});
}

// The generated call changes the path in place, so the variable keeps its name and can be returned
// or assigned afterwards.
QString ZVLayerCode::bezierPathTransformUsingAffineTransform(const QString& transform, const QString& var) const {
    if (!isIOS())
        return fill(isSwift() ? QStringLiteral("%@.transform(using: %@)")
                              : QStringLiteral("[%@ transformUsingAffineTransform:%@];"),
                    {var, transform});
    return fill(isSwift() ? QStringLiteral("%@.apply(%@)") : QStringLiteral("[%@ applyTransform:%@];"), {var, transform});
}

// Draws the arc as part of a circle around the origin with half the width as radius, then moves it
// to the centre of the rectangle and squeezes it vertically. For a rectangle of 100 x 50 at the
// origin the radius is 50 and the ratio 0.5, so the heights -50 to 50 become -25 to 25 and, after
// the move, 0 to 50.
QString ZVLayerCode::arcFormText(const QString& var, const QString& frame) const {
    const ZVCodeValueText values = valueText();
    const QString bound = QStringLiteral("bound");
    QStringList parts;
    // An empty rectangle has no arc: the method answers no path (tested on the parameter,
    // which exists before anything is declared).
    if (g_.useRelativeFrame() && !isSwift())
        parts.append(QStringLiteral("if (CGRectEqualToRect(bounds, CGRectZero)) return nil;"));
    // Skipped when the frame text is already this name, since the variable would otherwise be
    // declared from itself.
    if (frame != bound)
        parts.append(isSwift() ? fill(QStringLiteral("let %@ = %@"), {bound, frame})
                               : g_.declareStringWithClassName(QStringLiteral("CGRect"), bound, frame));
    const QString center = values.stringFromPointWithDecimal({0, 0}, 0);
    const QString radius = isSwift() ? fill(QStringLiteral("%@.width/2"), {bound})
                                     : fill(QStringLiteral("CGRectGetWidth(%@)/2"), {bound});
    QString start, end;
    // On iOS y runs downwards, so the angle changes sign besides turning into radians: 90 degrees
    // in the model becomes minus half pi. On macOS the model's degrees are written as they are.
    if (isIOS()) {
        start = g_.stringFromDegreeToRadian(-l_.startCircleAngle());
        end = g_.stringFromDegreeToRadian(-l_.endCircleAngle());
    } else {
        start = codegen::gText(l_.startCircleAngle(), 5);
        end = codegen::gText(l_.endCircleAngle(), 5);
    }
    parts.append(bezierPathWithArcCenterString(center, radius, start, end, true, var));
    // A closed arc becomes a slice: a line to the centre, then back to the start. This has to come
    // before the transform, while the centre is still at the origin.
    if (l_.closedCircle()) {
        parts.append(g_.lineToPointTextVariableName(var, center).value_or(QString()));
        parts.append(g_.closePathTextVariableName(var));
    }
    const QString midX = isSwift() ? bound + QStringLiteral(".midX") : fill(QStringLiteral("CGRectGetMidX(%@)"), {bound});
    const QString midY = isSwift() ? bound + QStringLiteral(".midY") : fill(QStringLiteral("CGRectGetMidY(%@)"), {bound});
    const QString ratio = isSwift() ? fill(QStringLiteral("%@.height/%@.width"), {bound, bound})
                                    : fill(QStringLiteral("CGRectGetHeight(%@)/CGRectGetWidth(%@)"), {bound, bound});
    // Translation is set up before the scale in each variant. The later scale then acts on the
    // points first and leaves the translation alone; the other way round, midY itself would be
    // multiplied by the ratio, 25 becoming 12.5 for the 100 x 50 example.
    if (isIOS()) {
        if (isSwift()) {
            parts.append(fill(QStringLiteral("var pathTransform = CGAffineTransform(translationX:%@, y:%@)"), {midX, midY}));
            parts.append(fill(QStringLiteral("pathTransform = pathTransform.scaledBy(x: 1, y: %@)"), {ratio}));
        } else {
            parts.append(fill(QStringLiteral("CGAffineTransform pathTransform = CGAffineTransformMakeTranslation(%@, %@);"),
                              {midX, midY}));
            parts.append(fill(QStringLiteral("pathTransform = CGAffineTransformScale(pathTransform, 1, %@);"), {ratio}));
        }
    } else if (isSwift()) {
        parts.append(QStringLiteral("var pathTransform = AffineTransform()"));
        parts.append(fill(QStringLiteral("pathTransform.translate(x: %@, y: %@)"), {midX, midY}));
        parts.append(fill(QStringLiteral("pathTransform.scale(x: 1, y: %@)"), {ratio}));
    } else {
        parts.append(QStringLiteral("NSAffineTransform* pathTransform = [NSAffineTransform transform];"));
        parts.append(fill(QStringLiteral("[pathTransform translateXBy: %@ yBy: %@];"), {midX, midY}));
        parts.append(fill(QStringLiteral("[pathTransform scaleXBy: 1 yBy: %@];"), {ratio}));
    }
    // Comes last so that the arc and the closing lines are moved and scaled together.
    parts.append(bezierPathTransformUsingAffineTransform(QStringLiteral("pathTransform"), var));
    return parts.join(u'\n');
}
