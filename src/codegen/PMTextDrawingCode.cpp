// Drawing code of a text shape: the string drawn into the shape's rectangle with its
// attributes, optionally stroked, with an outer shadow and rotated about its rotation point.
// A gradient-filled text is drawn into an image first, which then masks the gradient.
#include "codegen/PMCodeGenerator.h"

#include "foundation/StringHelpers.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Shadow.h"

using codegen::CodeText;
using codegen::fill;

void PMCodeGenerator::drawingTextForTextShapeOfPathContainer(const PMPathGroup& shape) {
    // Other shape types return before a variable name is requested, so they do not touch the
    // shared numbering.
    if (shape.shapeType() != PMShapeTypeText)
        return;
    QString name = shape.name();
    name.remove(u' ');
    const QString v = sharedNumberedVarName(name);
    if (const std::optional<QStringList> statements = _pathAttributesTextForPathContainerOfTextShapeForDrawRect(shape, v))
        appendStringToText(statements->join(u'\n'), 1);
}

// Builds the statements in the order they must run: declarations, optional rotation, the text
// itself by fill type, then the restore that ends the rotation. The base name v prefixes most of
// the variables, so texts with different names stay apart in one method.
std::optional<QStringList> PMCodeGenerator::_pathAttributesTextForPathContainerOfTextShapeForDrawRect(
    const PMPathGroup& shape, const QString& v) {
    if (shape.shapeType() != PMShapeTypeText)
        return std::nullopt;
    const ZVCodeValueText t = drawingValueText(shape);
    const bool macOS = codeType_ == ZVCodeTypeMacOS;
    const bool iOS = codeType_ == ZVCodeTypeIOS;
    const QString C = capitalizedString(v);
    const auto outer = shape.outerShadowEnabled() ? shape.outerShadow() : nullptr;
    // A full turn of 360 counts as no rotation, so neither the save nor its matching restore is
    // written. The same flag guards both ends and must not change in between.
    const bool rotated = shape.rotation() != 0 && shape.rotation() != 360;
    QStringList list;
    // Helpers that may have nothing to write return an empty CodeText; this drops it, so no blank
    // statement lands in the list.
    auto add = [&list](const CodeText& statement) {
        if (statement)
            list << *statement;
    };
    const QString rect = sharedNumberedVarName(v + QStringLiteral("Rect"));
    const QString style = sharedNumberedVarName(v + QStringLiteral("Style"));
    const QString font = sharedNumberedVarName(v + QStringLiteral("FontAttribute"));
    const cg::Rect bounds = codeRectForRect(shape, shape.bezierPathBounds());
    const bool inset = shape.textHorizontalInset() > 0 || shape.textVerticalInset() > 0;
    // Wraps a rectangle expression, moving it by 2 vertically and then insetting it. With insets 5
    // and 3, r becomes CGRectInset of CGRectOffset(r, 0, 2) by 5 and 3; with both at 0 it stays r.
    // The direct drawing and the mask image both use it, so the text sits the same in each.
    auto insetRect = [&](const QString& r) {
        return inset ? CGRectInset(CGRectOffset(r, QStringLiteral("0"), QStringLiteral("2")),
                                   codegen::fixedText(shape.textHorizontalInset(), 0),
                                   codegen::fixedText(shape.textVerticalInset(), 0))
                     : r;
    };
    const std::optional<cg::Color> fillColor = shape.storedFillColor();

    list << fill(QStringLiteral("%@//// %@"), {QStringLiteral("\n"), codegen::commentText(C + QStringLiteral(" drawing"))});
    list << fill(QStringLiteral("NSString* %@ = %@; \n"), {v, codegen::objcStringLiteral(shape.text())});
    list << rectMakeTextVarName(rect, bounds, kDeclareType | kEndStatement);
    // Declares the attributes under the name in font, which the draw statements below refer to. A
    // text without a stored fill colour is written in black, and that includes the glyphs drawn
    // for a gradient's mask.
    if (const CodeText attributes =
            t.textAttributesString(style, font, shape.fontName(), double(shape.fontSize()), int(shape.textAlignment()),
                                   fillColor.value_or(cg::Color::blackColor())))
        list << *attributes + QStringLiteral("\n");
    const QString R = insetRect(rect);

    // Rotates about a point by moving the origin there, rotating, and moving it back. Both
    // translations are needed: without the first the text would swing around the context's origin,
    // without the last it would be displaced by the point's coordinates.
    if (rotated) {
        const QString rotation = sharedNumberedVarName(v + QStringLiteral("Rotation"));
        const QString point = sharedNumberedVarName(v + QStringLiteral("RotationPoint"));
        list << fill(QStringLiteral("//%@ %@"), {C, QStringLiteral("context rotation")});
        add(GraphicsContext_SaveGraphicsState_OpenBracket(false));
        list << pointMakeTextVarName(point, t.offsetOriginIfNeededForPoint(t.flipCoordinateIfIsCodeTypeUI(shape.rotationPoint())),
                                     kDeclareType | kEndStatement | 4);
        const QString x = point + QStringLiteral(".x"), y = point + QStringLiteral(".y");
        if (macOS) {
            list << NSAffineTransformDeclareWithVarName(rotation);
            list << NSAffineTransform_VarNameTranslateXBy(rotation, x, y);
            list << NSAffineTransform_VarNameRotateByDegrees(rotation, shape.rotation());
            list << NSAffineTransform_VarNameTranslateXBy(rotation, QStringLiteral("-") + x, QStringLiteral("-") + y);
            list << NSAffineTransformConcat_VarName(rotation) + u'\n';
        } else if (iOS) {
            list << CGContextTranslateCTM_tx(x, y);
            list << CGContextRotateCTM_NSString(fill(QStringLiteral("-%@ * M_PI/180.0"), {numberText(shape.rotation())}));
            list << CGContextTranslateCTM_tx(QStringLiteral("-") + x, QStringLiteral("-") + y) + u'\n';
        }
    }

    // Dereferences outer, so it may be called only where an outer shadow is known to exist. A
    // named context gets the shadow directly; an empty context name selects the form that takes a
    // shadow variable. A colour that cannot be written yields no statement.
    auto shadowSet = [&](const QString& name, const QString& context) -> CodeText {
        const CodeText color = t.stringFromColor(outer->shadowColor());
        if (!color)
            return std::nullopt;
        const QString offset = t.shadowOffsetString(outer->shadowOffset());
        const QString blur = t.lengthString(outer->shadowBlurRadius());
        if (!context.isEmpty())
            return CGContext(context, offset, blur, *color);
        return NSShadowSetShadowVarName(name, offset, blur, *color);
    };

    if (shape.fillColorType() == 0) {
        const QString drawing = draw_varName(v, R, font);
        // The border is drawn first and the fill over it, so the inner half of the stroke is
        // covered. It also comes before the shadow is set, so the shadow belongs to the fill
        // alone.
        if (shape.borderWidth() > 0) {
            const QString strokeAttributes = sharedNumberedVarName(QStringLiteral("strokeAttr"));
            list << CGContextSetLineWidth(t.lengthString(shape.borderWidth()));
            list << CGContextSetLineJoin(QStringLiteral("kCGLineJoinRound"));
            list << CGContextSetTextDrawingMode(QStringLiteral("kCGTextStroke"));
            // Works on a copy, so that giving the stroke its own colour leaves the fill attributes
            // intact for the second drawing.
            list << fill(QStringLiteral("NSMutableDictionary *%@ =  %@.mutableCopy ;"), {strokeAttributes, font});
            if (const CodeText border = t.stringFromColor(shape.borderColor()))
                list << setValueStringForKey(*border, QStringLiteral("NSForegroundColorAttributeName"), strokeAttributes);
            list << draw_varName(v, R, strokeAttributes);
            list << QStringLiteral("\n");
            // The drawing mode stays set on the context, so it is put back here; otherwise the
            // fill drawing below would give another outline.
            list << CGContextSetTextDrawingMode(QStringLiteral("kCGTextFill"));
        }
        QString shadowName;
        if (outer) {
            shadowName = sharedNumberedVarName(v + QStringLiteral("Shadow"));
            if (macOS)
                list << NSShadowDeclareWithVarName(shadowName);
            // The shadow is set inside a saved state and ended by the restore after the drawing,
            // or it would carry on to whatever is drawn next.
            add(GraphicsContext_SaveGraphicsState_OpenBracket(true));
            add(shadowSet(shadowName, QString()));
            if (macOS)
                list << NSShadow_setVarname(shadowName);
        }
        list << drawing;
        if (outer)
            list << GraphicsContext_RestoreGraphicsState_CloseBracket(true);
    } else if (shape.fillColorType() == 1 && shape.gradient()) {
        const auto g = shape.gradient();
        const QString image = sharedNumberedVarName(v + QStringLiteral("Image"));
        const QString imageContext = sharedNumberedVarName(image + QStringLiteral("Context"));
        const QString imageRect = sharedNumberedVarName(image + QStringLiteral("ContextRect"));
        const QString mask = image + QStringLiteral("CG");
        const QString gradient = sharedNumberedVarName(v + QStringLiteral("gradient"));
        // Type 0 draws the shadow into the mask image, so the gradient colours the shadow too.
        // Type 1 leaves the mask plain and lets the finished gradient text cast the shadow in its
        // own colour.
        const bool shadowInMask = outer && shape.shadowFillType() == 0;
        const bool shadowOnGradient = outer && shape.shadowFillType() == 1;
        QString shadowName;
        if (outer) {
            shadowName = sharedNumberedVarName(v + QStringLiteral("Shadow"));
            if (macOS) {
                list << fill(QStringLiteral("//%@ %@ declaration"), {C, QStringLiteral("shadow")});
                list << NSShadowDeclareWithVarName(shadowName);
            }
            // On iOS a shadow is set on the context itself: set here it would stay on for
            // everything drawn after the text, so it is set inside the gradient's block below.
            if (macOS)
                if (const CodeText set = shadowSet(shadowName, QString()))
                    list << *set + u'\n';
        }
        list << QStringLiteral("// ") + fill(QStringLiteral("%@ drawn into %@ to be used as mask"), {C, image});
        if (iOS) {
            // Not opaque, so the area around the glyphs stays transparent and can act as a mask; a
            // scale of 0 takes the screen's scale, which keeps the glyph edges sharp.
            list << UIGraphicsBeginImageContextWithOptions(rect + QStringLiteral(".size"), false, 0);
            QString current = UIGraphicsGetCurrentContext();
            current.chop(1); // the declaration ends the statement itself
            list << fill(QStringLiteral("CGContextRef %@ = %@;"), {imageContext, current});
        } else if (macOS) {
            list << NSImageDeclareWithVarName(image, rect + QStringLiteral(".size"));
            list << NSImage_LockFocusVarName(image);
        }
        if (shadowInMask) {
            // This save encloses the one on the image context below, and the two are closed in
            // reverse order once the text is drawn.
            add(GraphicsContext_SaveGraphicsState_OpenBracket(true));
            if (macOS)
                list << NSShadow_setVarname(shadowName);
            else
                add(shadowSet(QString(), imageContext));
        }
        if (const CodeText save = GraphicsContextSaveGraphicsState_OpenBracket(imageContext, false))
            list << QStringLiteral("\n") + *save;
        // The image has its own coordinates, so the text is drawn from the origin: bounds at 40,
        // 60 sized 200 by 50 become 0, 0, 200, 50. The shape's real position returns when the mask
        // is placed in rect.
        list << rectMakeTextVarName(imageRect, {{0, 0}, bounds.size}, kDeclareType | kEndStatement);
        list << draw_varName(v, insetRect(imageRect), font);
        list << GraphicsContextRestoreGraphicsState_CloseBracket(imageContext, false) + u'\n';
        if (shadowInMask)
            list << GraphicsContext_RestoreGraphicsState_CloseBracket(true);
        if (macOS) {
            // Drawing goes to the image until focus is unlocked, so this comes before its data is
            // read and before the gradient is drawn to the view.
            list << NSImage_UnlockFocusVarName(image);
            QString source = CGImageSourceCreateWithData(image);
            source.chop(1);
            list << fill(QStringLiteral("CGImageRef %@ = %@"), {mask, CGImageSourceCreateImageAtIndex(source, 0)}) + u'\n';
        } else if (iOS) {
            // The bitmap must be taken while the image context is still open; the next statement
            // closes it and makes the previous context current again.
            list << fill(QStringLiteral("CGImageRef %@ = %@"), {mask, CGBitmapContextCreateImage(imageContext)});
            list << UIGraphicsEndImageContext() + u'\n';
        }
        list << QStringLiteral("// ") + fill(QStringLiteral("%@ gradient drawing"), {C});
        // Opens the state that confines the shadow, flip and mask clip to this text. The restore
        // at the end of the branch closes it.
        add(GraphicsContext_SaveGraphicsState_OpenBracket(true));
        if (shadowOnGradient) {
            if (macOS)
                list << NSShadow_setVarname(shadowName);
            else
                add(shadowSet(QString(), QString()));
            // The shadow is set before the layer begins, so it applies to the layer's result as a
            // whole. The clip follows inside the layer; set earlier, it would cut away the part of
            // the shadow that falls outside the glyphs.
            list << CGContextBeginTransparencyLayer();
        }
        if (iOS) {
            // Turns the rectangle upside down in place, because Core Graphics places mask images
            // bottom up. For a top of 60 and a height of 50 the shift is 170, so y becomes 170 -
            // y: 60 and 110 change places. The translation must precede the scale, which would
            // otherwise reverse its direction.
            list << CGContextTranslateCTM_tx(QStringLiteral("0"),
                                             fill(QStringLiteral("2*CGRectGetMinY(%@) + CGRectGetHeight(%@)"), {rect, rect}));
            list << CGContextScaleCTM_sx(QStringLiteral("1.0"), QStringLiteral("-1.0"));
        }
        list << CGContextClipToMask_Rect(rect, mask) + u'\n';
        QString start, end;
        if (macOS) {
            add(GradientDeclareWithVarNameInitWithColorsAndLocations(gradient, t.gradientColorsAndLocationsString(*g)));
            // The gradient points are asked for without rotation because the context is already
            // rotated; using the rotated points would turn the gradient twice. The iOS branch does
            // the same.
            start = t.stringFromPointMake(t.offsetOriginIfNeededForPoint(shape.initialGradientLocationUseRotation(false)));
            end = t.stringFromPointMake(t.offsetOriginIfNeededForPoint(shape.endGradientLocationUseRotation(false)));
        } else if (iOS) {
            const QString colors = sharedNumberedVarName(QStringLiteral("gradientColors"));
            const QString locations = sharedNumberedVarName(QStringLiteral("gradientLocations"));
            list << fill(QStringLiteral("NSArray *%@ = @[%@];"), {colors, t.gradientColorsAddCGColor(*g, true)});
            list << fill(QStringLiteral("CGFloat %@[] = {%@};"), {locations, t.gradientLocationsString(*g)});
            add(GradientDeclareWithVarNameInitWithColor(gradient, colors, locations, colorSpaceVarName_));
            // The drawing is flipped above; mirroring the points about the middle undoes it.
            auto mirrored = [&](cg::Point location) {
                const cg::Point p = t.offsetOriginIfNeededForPoint(t.flipCoordinateIfIsCodeTypeUI(location));
                // With bounds from 60 to 110, a point at 70 is written as 110 - 70 + 60 = 100, and
                // the flipped context shows it at 170 - 100 = 70 again.
                return t.stringFromPointMake({p.x, cg::rectGetMaxY(bounds) - p.y + cg::rectGetMinY(bounds)});
            };
            start = mirrored(shape.initialGradientLocationUseRotation(false));
            end = mirrored(shape.endGradientLocationUseRotation(false));
        }
        add(gradientDrawing(shape, gradient, start, end));
        // Ends the layer before the state is restored: the shadow is applied at this moment and
        // needs the settings saved with the layer.
        if (shadowOnGradient)
            list << CGContextEndTransparencyLayer();
        list << GraphicsContext_RestoreGraphicsState_CloseBracket(true);
    }

    if (rotated) {
        list << fill(QStringLiteral("%@//%@ %@"), {QStringLiteral("\n"), C, QStringLiteral("restore rotation")});
        // Passes the same flag as the save that opened the rotation and comes last, so that the
        // whole text, with its shadow and gradient, is drawn rotated.
        list << GraphicsContext_RestoreGraphicsState_CloseBracket(false);
    }
    return list;
}
