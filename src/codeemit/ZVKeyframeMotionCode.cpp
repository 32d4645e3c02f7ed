// Motion along another layer's path, and the list animations of gradient and shadow
// attributes (one animation per changing sub-property).
#include "codeemit/ZVKeyframeCode.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/Layer.h"

#include <limits>

using codegen::CodeText;
using codegen::fill;

namespace {

const char* const kCalculationModes[] = {nullptr, "kCAAnimationDiscrete", "kCAAnimationPaced", "kCAAnimationCubic",
                                         "kCAAnimationCubicPaced"};
const char* const kRotationModes[] = {nullptr, "kCAAnimationRotateAuto", "kCAAnimationRotateAutoReverse"};

} // namespace

CodeText ZVKeyframeCode::calculationModeString() const {
    const auto mode = a_.pathCalculationMode();
    if (a_.keyframeValueType() != ZVKeyframeValueTypePoint || a_.positionType() != 1 || mode <= 0 || mode > 4)
        return std::nullopt;
    // Swift 5 imports these as members of CAAnimationCalculationMode.
    const QString name = QString::fromLatin1(kCalculationModes[mode]);
    const QString value = g_.useSwift4() ? QStringLiteral("CAAnimationCalculationMode.") + name.mid(12, 1).toLower() + name.mid(13)
                                         : name;
    return statementForm() ? g_.setWithVarName(varName(), QStringLiteral("calculationMode"), value) : CodeText(value);
}

CodeText ZVKeyframeCode::rotationModeString() const {
    const auto mode = a_.pathRotationMode();
    if (a_.keyframeValueType() != ZVKeyframeValueTypePoint || a_.positionType() != 1 || mode <= 0 || mode > 2)
        return std::nullopt;
    const QString name = QString::fromLatin1(kRotationModes[mode]);
    const QString value = g_.useSwift4() ? QStringLiteral("CAAnimationRotationMode.") + name.mid(12, 1).toLower() + name.mid(13)
                                         : name;
    return statementForm() ? g_.setWithVarName(varName(), QStringLiteral("rotationMode"), value) : CodeText(value);
}

CodeText ZVKeyframeCode::positionPathStringUseReversePath(bool reverse, CodeText* previousText) {
    const auto pathLayer = canvasLayer(a_.positionPathUniqueId());
    if (!pathLayer || (pathLayer->layerType() != ZVLayerKindShape && pathLayer->layerType() != ZVLayerKindMask))
        return std::nullopt;
    ZVLayerCode path(g_, *pathLayer);
    ZTCodeGenerator& lang = g_.curLang();
    const std::uint32_t saved = g_.globalAttributeOption();
    const bool statement = (saved & ZVCodeAttributeSetStatement) != 0;
    g_.setGlobalAttributeOption((saved | ZVCodeAttributePathFromMethod) & ~std::uint32_t(ZVCodeAttributeSetStatement));
    const std::int64_t pathType = a_.pathType();
    const QString frameKey = pathType == 1 ? QStringLiteral("frame") : QStringLiteral("bounds");
    QString text;
    CodeText preamble;
    if (g_.useRelativeFrame() && g_.usePathFromMethodIfSuitable()) {
        const QString method = path.bezierPathVarnameWithBounds();
        QString argument;
        if (isSwift() && pathType != 0) {
            argument = fill(QStringLiteral("(%@).%@"), {path.layerVarStringFromDict(ZTCodeOptionForcedCast), frameKey});
        } else if (!isSwift() && pathType == 1) {
            argument = lang.callMethodStringUsingCallerVar(
                path.callMethodUsingLayerVarStringFromDict(QStringLiteral("superlayer"), ZTCodeOptionNoSemicolon),
                {path.callMethodUsingLayerVarStringFromDict(frameKey, ZTCodeOptionNoSemicolon),
                 code_.callMethodUsingLayerVarStringFromDict(QStringLiteral("superlayer"), ZTCodeOptionNoSemicolon)},
                QStringLiteral("convertRect:toLayer:"), ZTCodeOptionNoSemicolon);
        } else {
            // The path drawn in a rectangle of the path layer's size, placed so that its first
            // point falls on the moving layer's position.
            // One rectangle per attribute: the forward and the reversed path share it.
            const QString base = path.onlyVarName() + QStringLiteral("Rect");
            if (pathRectVar_.isEmpty()) {
                const std::int64_t used = g_.pathNames()[base]++;
                pathRectVar_ = g_.identifierForObject(&a_, QStringLiteral("pathRect/") + QString::number(used),
                                                      base + QString::number(used + 1), QStringLiteral("pathRect"));
            }
            const QString var = pathRectVar_;
            // Where the path method puts the first point, as a part of the path layer's size
            // (of the reversed path when the path is followed backwards).
            cg::Point first = pathLayer->positionFirstPathPointRelative();
            const auto pathLive = pathLayer->layer();
            if (const auto point = path.firstPathPointInCode(a_.reversePath()); point && pathLive &&
                pathLive->bounds().size.width > 0 && pathLive->bounds().size.height > 0)
                first = {point->x / pathLive->bounds().size.width, point->y / pathLive->bounds().size.height};
            const QString x = codegen::fixedText(first.x, 5), y = codegen::fixedText(first.y, 5);
            const QString pathName = lang.stringFromText(path.onlyVarName());
            const QString ownerName = lang.stringFromText(code_.onlyVarName());
            QString format =
                isSwift()
                    ? QStringLiteral("var ## = layers[%@]?.bounds ?? CGRect.zero\n"
                                     "##.origin.x += (layers[%@]?.position.x ?? 0) - %@ * ##.width\n"
                                     "##.origin.y += (layers[%@]?.position.y ?? 0) - %@ * ##.height")
                    : QStringLiteral("CGRect ## = [self.layers[%@] frame];\n##.origin = CGPointZero;\n"
                                     "##.origin.x += [self.layers[%@] position].x - %@ * CGRectGetWidth(##);\n"
                                     "##.origin.y += [self.layers[%@] position].y - %@ * CGRectGetHeight(##);");
            format.replace(QStringLiteral("##"), var);
            preamble = fill(format, {pathName, ownerName, x, ownerName, y});
            argument = var;
        }
        // The newer spelling names the bounds; the older one leaves a first argument unlabelled.
        if (g_.useSwift4())
            argument = QStringLiteral("bounds: ") + argument;
        text = g_.methodSelf(method, argument, false);
    } else {
        text = g_.methodSelf(path.bezierPathVarname(), std::nullopt, false);
        if (pathType == 0)
            text = pathStartingAtOwner(path, text);
        else if (pathType == 1)
            text = pathWhereItLies(path, text);
    }
    g_.setGlobalAttributeOption(saved);
    if (!g_.usePathFromMethodIfSuitable() || !path.pathGroupCodeNeedGeneration()) {
        g_.setGlobalAttributeOption(saved | ZVCodeAttributeSetStatement);
        g_.addToBezierPathsEnclosedMethodStrings(path.bezierPathStringEnclosedInMethodBracket());
        g_.setGlobalAttributeOption(saved);
    }
    g_.setNeedCategory(true);
    if (pathType == 0) {
        // The rectangle the path is drawn in must be declared before the animation, whatever
        // the key path.
        if (previousText && preamble)
            *previousText = preamble;
        // Drawn in the rectangle, a reversed path still starts at the layer (its first point
        // placed the rectangle); without the rectangle it was reversed before it was moved.
        if (a_.reversePath() && preamble)
            text = reversedPathText(text);
    } else if (pathType == 1) {
        if (a_.reversePath())
            text = reversedPathText(text);
    } else {
        return std::nullopt;
    }
    if (!statement)
        return text;
    if (reverse)
        text += isSwift() ? (isIOS() ? QStringLiteral(".reversing()") : QStringLiteral(".reversed"))
                          : QStringLiteral(".bezierPathByReversingPath");
    return g_.setWithVarName(varName(), QStringLiteral("path"), text + code_.pathSuffix());
}

QString ZVKeyframeCode::reversedPathText(const QString& path) const {
    return isSwift() ? path + (isIOS() ? QStringLiteral(".reversing()") : QStringLiteral(".reversed"))
                     : fill(QStringLiteral("[%@ bezierPathByReversingPath]"), {path});
}

// The path moved so that its first point falls on the moving layer's position (its emitter
// position for "emitterPosition"), as the canvas plays it: the path method draws the path in
// the path layer's own coordinates, which would run the layer near the view's corner.
QString ZVKeyframeCode::pathStartingAtOwner(const ZVLayerCode& path, const QString& pathText) const {
    const std::optional<cg::Point> first = path.firstPathPointInCode(a_.reversePath());
    if (!first)
        return pathText;
    const QString moved = a_.reversePath() ? reversedPathText(pathText) : pathText;
    const bool emitter = a_.keypath() == QStringLiteral("emitterPosition");
    const QString property = emitter ? QStringLiteral("emitterPosition") : QStringLiteral("position");
    const QString fx = codegen::fixedText(first->x, 3), fy = codegen::fixedText(first->y, 3);
    QString offset;
    if (isSwift()) {
        const QString owner = code_.layerVarStringFromDict(0);
        const QString read = emitter ? fill(QStringLiteral("(%@ as? CAEmitterLayer)?.emitterPosition"), {owner})
                                     : owner + QStringLiteral("?.position");
        offset = fill(QStringLiteral("CGPoint(x: (%@.x ?? 0) - %@, y: (%@.y ?? 0) - %@)"), {read, fx, read, fy});
    } else {
        QString owner = code_.layerVarStringFromDict(0);
        if (emitter)
            owner = fill(QStringLiteral("((CAEmitterLayer *)%@)"), {owner});
        const QString read = fill(QStringLiteral("[%@ %@]"), {owner, property});
        offset = fill(QStringLiteral("CGPointMake(%@.x - %@, %@.y - %@)"), {read, fx, read, fy});
    }
    return g_.methodCallingForTemplateName(QStringLiteral("ZVCodeOffsetPath"), {moved, offset}, QStringLiteral("self"),
                                           std::nullopt, false);
}

// The path moved to where the path layer lies, as the canvas plays it: the path method draws
// in the path layer's own coordinates, so the path is moved by the layer's frame origin, taken
// from the path layer's superlayer into the moving layer's (into the emitter itself for
// "emitterPosition", whose position is in the emitter's coordinates).
QString ZVKeyframeCode::pathWhereItLies(const ZVLayerCode& path, const QString& pathText) const {
    const bool emitter = a_.keypath() == QStringLiteral("emitterPosition");
    const QString pathLayer = path.layerVarStringFromDict(0);
    const QString owner = code_.layerVarStringFromDict(0);
    QString offset;
    if (isSwift()) {
        const QString target = emitter ? owner : owner + QStringLiteral("?.superlayer");
        offset = fill(QStringLiteral("(%@?.superlayer?.convert(%@?.frame.origin ?? CGPoint.zero, to: %@) ?? CGPoint.zero)"),
                      {pathLayer, pathLayer, target});
    } else {
        const QString target = emitter ? owner : fill(QStringLiteral("[%@ superlayer]"), {owner});
        offset = fill(QStringLiteral("[[%@ superlayer] convertPoint:[%@ frame].origin toLayer:%@]"), {pathLayer, pathLayer, target});
    }
    return g_.methodCallingForTemplateName(QStringLiteral("ZVCodeOffsetPath"), {pathText, offset}, QStringLiteral("self"),
                                           std::nullopt, false);
}

// ---- List animations ----

QStringList ZVKeyframeCode::animationsStringForGroupsKeypathOfKeyframeAttribute() {
    if (!isListAnimation())
        return {};
    const QStringList creations = listOfAnimationWithKeypathString();
    std::vector<CodeText> lists;
    if (a_.animationType() == ZVKeyframeAnimationTypeBasic) {
        // With the from slot off the animation starts from the layer's present state: no from
        // statements, unless the layer takes the end values when the animation completes —
        // then the start is the layer's gradient or shadow as it is now, written out.
        ns::Value from;
        if (a_.isSlotEnabled(0))
            from = a_.fromValue();
        else if (g_.updateLayerValueWhenAnimationCompleted())
            from = a_.keyframeValueType() == ZVKeyframeValueTypeGradient ? ns::Value(owner_.zvGradient())
                                                                         : ns::Value(owner_.zvShadow());
        lists.push_back(listOfValue(from, 0));
        lists.push_back(listOfValue(a_.toValue(), 1));
        lists.push_back(listOfValue(a_.byValue(), 2));
    } else if (a_.animationType() == ZVKeyframeAnimationTypeKeyframe) {
        lists.push_back(listOfValue(ns::Value(a_.values()), std::numeric_limits<int>::max()));
        // The keytimes too: without them the values would be spread evenly, not as designed.
        lists.push_back(listOfProperty(QStringLiteral("keyTimes"), std::nullopt));
    }
    const double t = totalDuration();
    const bool relative = settingFlag(3);
    lists.push_back(listOfProperty(QStringLiteral("duration"),
                                   relative ? CodeText(relativeExpression(a_.duration() / t)) : std::nullopt));
    lists.push_back(relative && a_.beginTime() >= 0.05
                        ? listOfProperty(QStringLiteral("beginTime"), relativeExpression(a_.beginTime() / t))
                        : listOfProperty(QStringLiteral("beginTime"), std::nullopt));
    lists.push_back(listOfProperty(QStringLiteral("timingFunction"), std::nullopt));
    lists.push_back(listOfProperty(QStringLiteral("repeatCount"), std::nullopt));
    lists.push_back(listOfProperty(QStringLiteral("autoreverses"), std::nullopt));
    if (owner_.layerType() == ZVLayerKindEffect) {
        lists.push_back(listOfProperty(QStringLiteral("instanceDelay"), std::nullopt));
        lists.push_back(listOfProperty(QStringLiteral("instanceOrder"), std::nullopt));
    }
    // Each list holds one line per sub-animation; they are interleaved animation by animation.
    std::vector<QStringList> split;
    for (const CodeText& list : lists)
        if (list)
            split.push_back(list->split(QStringLiteral("\n\x01")));
    std::vector<CodeText> result;
    for (qsizetype i = 0; i < creations.size(); ++i) {
        result.push_back(creations[i]);
        for (const QStringList& list : split)
            if (i < list.size() && !list[i].isEmpty())
                result.push_back(list[i]);
    }
    return g_.createStringArrayWithouNil(result);
}

QStringList ZVKeyframeCode::listOfAnimationWithKeypathString() const {
    QStringList out;
    for (const QString& key : keys())
        out.append(animationWithKeypathStringUsingKeypath(key, animationNameForKey(key)));
    return out;
}

QString ZVKeyframeCode::listElementText(const QString& key, const ns::Value& element) const {
    const ZVCodeValueText values = code_.valueText();
    const auto colorList = [&](const std::vector<cg::Color>& colors) {
        QStringList texts;
        for (const cg::Color& c : colors) {
            const QString color = values.stringFromColor(c).value_or(QString());
            texts.append(isSwift() ? values.stringCGFromColorWithoutId(color) : values.stringCGFromColor(color));
        }
        return code_.stringFromStringsInArray(texts);
    };
    if (const auto gradient = element.toObjectOf<ZVGradientHolder>()) {
        // A radial fill's gradient layer is given the corner of its ellipse's box for the end
        // point and the stops moved out past the start radius, as the live layer is; a keyframe
        // keeps the model's.
        ZVPathGroup& layer = code_.layer();
        const std::shared_ptr<ca::Layer> live = layer.layer();
        const ZVPathGroup::GradientLayerGeometry drawn = layer.gradientLayerGeometry(
            gradient->startPoint(), gradient->endPoint(), gradient->locations(),
            live ? live->bounds().size : cg::rectStandardize(layer.bezierPathBounds()).size);
        if (key == QStringLiteral("colors"))
            return colorList(gradient->colors());
        if (key == QStringLiteral("locations"))
            return code_.stringFromNumbersInArray(drawn.locations);
        if (key == QStringLiteral("startPoint") || key == QStringLiteral("endPoint")) {
            const cg::Point p = key == QStringLiteral("startPoint") ? drawn.startPoint : drawn.endPoint;
            return values.stringFromPointString(values.stringFromPointWithDecimal({p.x, isIOS() ? 1 - p.y : p.y}, 2), true);
        }
        return {};
    }
    if (const auto shadow = element.toObjectOf<ZVShadowHolder>()) {
        if (key == QStringLiteral("shadowColor")) {
            const QString color = values.stringFromColor(shadow->shadowColor().value_or(cg::Color::blackColor())).value_or(QString());
            return isSwift() ? values.stringCGFromColorWithoutId(color) : values.stringCGFromColor(color);
        }
        if (key == QStringLiteral("shadowOpacity"))
            return code_.stringFromNumber(shadow->shadowOpacity());
        if (key == QStringLiteral("shadowRadius"))
            return code_.stringFromNumber(shadow->shadowRadius());
        if (key == QStringLiteral("shadowOffset"))
            return values.stringFromSizeValueInvertIfIOS(shadow->shadowOffset()).value_or(QString());
        // A shadow path has no value form here: the sub-animation keeps its other statements.
        return {};
    }
    return {};
}

CodeText ZVKeyframeCode::listOfValue(const ns::Value& holder, int slot) const {
    QString property;
    const bool basic = a_.animationType() == ZVKeyframeAnimationTypeBasic;
    if (basic) {
        if (slot == 1 || slot == 2) {
            if (!a_.isSlotEnabled(std::size_t(slot)))
                return std::nullopt;
            property = slot == 1 ? QStringLiteral("toValue") : QStringLiteral("byValue");
        } else if (slot == 0) {
            if (!g_.updateLayerValueWhenAnimationCompleted() && !a_.isSlotEnabled(0))
                return std::nullopt;
            property = QStringLiteral("fromValue");
        }
    } else {
        property = slot == 0 ? QStringLiteral("fromValue") : slot == 1 ? QStringLiteral("toValue")
                 : slot == 2 ? QStringLiteral("byValue") : QStringLiteral("values");
    }
    if (property.isEmpty() || holder.isNilOrNull())
        return std::nullopt;
    QStringList lines;
    for (const QString& key : keys()) {
        QString text;
        if (property == QStringLiteral("values")) {
            QStringList elements;
            for (const ns::Value& element : holder.toArray())
                elements.append(listElementText(key, element));
            const bool oneLine = key == QStringLiteral("locations") || key == QStringLiteral("shadowOpacity") ||
                                 key == QStringLiteral("shadowRadius");
            text = code_.stringFromStringsInArray(elements, !oneLine);
        } else {
            text = listElementText(key, holder);
        }
        lines.append(text.isEmpty() ? QString()
                                    : code_.setPropertyNamed(property, text, std::nullopt, animationNameForKey(key)));
    }
    bool any = false;
    for (const QString& line : lines)
        any = any || !line.isEmpty();
    if (!any)
        return std::nullopt;
    return lines.join(QStringLiteral("\n\x01"));
}

CodeText ZVKeyframeCode::listOfProperty(const QString& property, const CodeText& overrideValue) {
    if (!isListAnimation())
        return std::nullopt;
    const std::uint32_t saved = g_.globalAttributeOption();
    g_.setGlobalAttributeOption(0);
    CodeText text;
    if (property == QStringLiteral("duration"))
        text = durationString();
    else if (property == QStringLiteral("beginTime"))
        text = beginTimeString();
    else if (property == QStringLiteral("timingFunction"))
        text = timingFunctionStrings();
    else if (property == QStringLiteral("repeatCount"))
        text = repeatCountString();
    else if (property == QStringLiteral("autoreverses"))
        text = autoReverseString();
    else if (property == QStringLiteral("keyTimes"))
        text = keytimesString();
    else if (property == QStringLiteral("instanceDelay"))
        text = instanceDelayString();
    else if (property == QStringLiteral("instanceOrder"))
        text = instanceOrderString();
    if (overrideValue)
        text = overrideValue;
    g_.setGlobalAttributeOption(saved);
    if (!text)
        return std::nullopt;
    QStringList lines;
    for (const QString& key : keys()) {
        const QString var = animationNameForKey(key);
        if (property == QStringLiteral("instanceDelay") || property == QStringLiteral("instanceOrder"))
            lines.append(code_.setValueForKeyPathString(*text, property, var, false));
        else
            lines.append(g_.setWithVarName(var, property, *text).value_or(QString()));
    }
    return lines.join(QStringLiteral("\n\x01"));
}
