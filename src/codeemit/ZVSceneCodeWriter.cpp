// Layer set-up, the frame method and the reset method of the generated view class.
#include "codeemit/ZVSceneCodeWriter.h"

#include "codeemit/ZVEmitterCellCode.h"
#include "codeemit/ZVLayerCode.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/EmitterLayer.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>

using codegen::CodeText;
using codegen::fill;

namespace {

// Restores the generator's prefix mode when a set-up pass ends, however it ends.
class PrefixScope {
public:
    // The initialiser list reads the old mode before the body sets the new one; the other way
    // round the destructor would put back the wrong value.
    PrefixScope(ZVCodeGenerator& g, std::int32_t mode) : g_(g), saved_(g.prefixVarnameType()) { g.setPrefixVarnameType(mode); }
    ~PrefixScope() { g_.setPrefixVarnameType(saved_); }

private:
    ZVCodeGenerator& g_;
    std::int32_t saved_;
};

// Keeps the order of the children and drops those that are not path groups. The result holds
// shared pointers, so the children stay alive while a pass recurses through them.
std::vector<std::shared_ptr<ZVPathGroup>> sceneChildren(const ZVPathGroup& layer) {
    std::vector<std::shared_ptr<ZVPathGroup>> out;
    for (const auto& child : layer.children())
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(child))
            out.push_back(scene);
    return out;
}

} // namespace

void ZVSceneCodeWriter::installOn(ZVCodeGenerator& generator) {
    generator.setSceneCodeWriter(std::make_shared<ZVSceneCodeWriter>(generator));
}

// The walk starts at the parent, so a drawable layer itself counts as written and only what lies
// below it does not. For root > drawable D > shape S, the answer is true for D and false for S.
bool ZVSceneCodeWriter::isWrittenInClass(const ZVPathGroup& layer) {
    for (auto p = std::dynamic_pointer_cast<ZVPathGroup>(layer.parent()); p;
         p = std::dynamic_pointer_cast<ZVPathGroup>(p->parent()))
        if (p->layerType() == ZVLayerKindDrawable)
            return false;
    return true;
}

void ZVSceneCodeWriter::recordPathMethod(ZVPathGroup& layer) {
    if (!g_.usePathFromMethodIfSuitable())
        return;
    // Set-up, frame and reset passes all offer the same layer's method: it is built once.
    if (!g_.isFirstPathMethodRequest(&layer))
        return;
    // Both guards come first, so nothing is built and no option is touched for a layer whose
    // method is not wanted or already exists.
    ZVLayerCode code(g_, layer);
    // The method text is written whole, whatever the statement mode of the caller.
    const std::uint32_t saved = g_.globalAttributeOption();
    // The bit is added to the saved mask, so the other options still shape the method text. The
    // mask is put back by hand two lines on; a return placed in between would leave statement mode
    // on for the caller.
    g_.setGlobalAttributeOption(saved | ZVCodeAttributeSetStatement);
    g_.addToBezierPathsEnclosedMethodStrings(code.bezierPathStringEnclosedInMethodBracket());
    g_.setGlobalAttributeOption(saved);
}

// ---- Set-up ----

CodeText ZVSceneCodeWriter::setupLayersStringForPathGroups(const Roots& roots, std::uint32_t options) {
    // Has to happen before the first layer is written. The per-layer writer saves and restores the
    // mask from here on, so the added bit holds for each layer of the pass, and this method does
    // not take it off again.
    if (g_.usePathFromMethodIfSuitable())
        g_.setGlobalAttributeOption(g_.globalAttributeOption() | ZVCodeAttributePathFromMethod);
    PrefixScope prefix(g_, 0);
    QStringList parts;
    if (g_.codeType() == ZVCodeTypeMacOS)
        parts.append(g_.setWantsLayerString());
    // The first root only serves as a test that there is a scene; the colour itself is asked of
    // the generator.
    if (!roots.empty() && roots.front())
        if (const CodeText background = ZVLayerCode::rootViewBackgroundColorString(g_))
            parts.append(*background);
    bool filters = false;
    for (const auto& root : roots) {
        if (!root)
            continue;
        if (const CodeText text = setupLayersStringForPathGroup(*root, true, options))
            parts.append(*text);
        filters = filters || root->filterType() != ZVLayerFilterNone;
    }
    // Tested after the loop, so the setting or the note appears once, however many roots carry a
    // filter.
    if (filters) {
        g_.setHaveLayerUserCoreImageFilter(true);
        // Background filters run only in a layer-backed view that lets Core Image filter it;
        // UIKit layers ignore them.
        parts.append(g_.codeType() == ZVCodeTypeMacOS
                         ? g_.setWithVarName(QStringLiteral("self"), QStringLiteral("layerUsesCoreImageFilters"),
                                             g_.curLang().stringFromBool(true))
                               .value_or(QString())
                         : g_.commentString(QStringLiteral("Background blur filters take effect on macOS only")));
    }
    // Can happen on iOS when no background and no root gave text. On macOS the wantsLayer line is
    // always among the parts.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("\n\n"));
}

// The nearest drawable ancestor decides, unlike in isWrittenInClass, where one at any height rules
// the layer out. For root > D1 > D2 > S, S is written only while drawableOwner_ is D2, and D2 only
// while it is D1. Without such an ancestor the layer belongs to the main class, where
// drawableOwner_ is null.
bool ZVSceneCodeWriter::writtenHere(const ZVPathGroup& layer) const {
    for (auto p = std::dynamic_pointer_cast<ZVPathGroup>(layer.parent()); p;
         p = std::dynamic_pointer_cast<ZVPathGroup>(p->parent()))
        if (p->layerType() == ZVLayerKindDrawable)
            return p.get() == drawableOwner_;
    return drawableOwner_ == nullptr;
}

// Writes one layer in a fixed order: declaration, attributes, attachment to the parent, dictionary
// entry, then the children by recursion. A parent's variable is thus declared before a child's
// attach line can name it. The result is empty only when the layer belongs to another class.
CodeText ZVSceneCodeWriter::setupLayersStringForPathGroup(ZVPathGroup& layer, bool withChildren, std::uint32_t options) {
    if (!writtenHere(layer))
        return std::nullopt;
    // The flag is passed to frameString to tell the set-up pass from the reset pass. The recursion
    // sets it again at each level, so every call hands back what it found, and the outermost one
    // returns the caller's value on any exit.
    const bool savedDeclared = maskedLayersDeclared_;
    maskedLayersDeclared_ = true;
    const auto restore = qScopeGuard([&] { maskedLayersDeclared_ = savedDeclared; });
    ZVLayerCode code(g_, layer);
    ZTCodeGenerator& lang = g_.curLang();
    const int kind = layer.layerType();
    // shared_from_this requires that the layer is already owned by a shared_ptr; one on the stack
    // would throw here.
    if (kind == ZVLayerKindDrawable)
        g_.needLayerClassPointers().push_back(std::static_pointer_cast<ZVPathGroup>(layer.shared_from_this()));
    if (kind == ZVLayerKindEmitter)
        g_.setHasEmitterLayer(true);
    if (kind == ZVLayerKindReplicator)
        g_.setHasReplicatorLayer(true);
    // Taken before any text is built and put back after the children, so option changes made for
    // this subtree do not reach the next sibling.
    const std::uint32_t savedMask = g_.globalAttributeOption();

    // A view is declared with its frame before anything addresses it, in every form.
    QStringList attributes;
    if (options & ZVLayerSetupResetForm) {
        if (kind == ZVLayerKindView) {
            // The reset method skips views (the layers dictionary holds layers only), so a
            // view gets all its statements here.
            attributes = attributesTextForLayerPathGroup(layer);
        } else if (g_.useResetLayerProperties() && !g_.useRelativeFrame()) {
            // Frame and path are written here because the reset text leaves them out: in that mode
            // the path is dropped and the frame appears only next to an anchor point. With
            // relative frames, or without reset properties, the list stays empty for this form.
            std::vector<CodeText> lines{code.frameString(maskedLayersDeclared_)};
            if (kind == ZVLayerKindShape || kind == ZVLayerKindMask) {
                lines.push_back(code.bezierPathString());
                recordPathMethod(layer);
            }
            attributes = g_.createStringArrayWithouNil(lines);
        }
    } else {
        attributes = attributesTextForLayerPathGroup(layer);
    }

    QStringList statements;
    if (kind == ZVLayerKindView)
        statements.append(code.UIViewInitWithFrameDeclare());
    else
        statements.append(lang.declareCommonCocoaMethodInitWithClassName(code.layerClassName(), code.onlyVarName(),
                                                                          QStringLiteral("layer")));
    // This test and the one after the attach line are exact opposites, so the attributes are
    // written once. With relative frames a layer that is not a view gets them only after it has
    // been attached.
    if (!g_.useRelativeFrame() || kind == ZVLayerKindView)
        statements.append(attributes);
    const bool gradientFill = layer.fillColorType() == 1 && kind != ZVLayerKindView;
    // In reset form the attributes above hold no gradient, and the reset method only reads one
    // back. So the gradient layer has to be created and added here, before it is stored in the
    // dictionary further down.
    if (g_.useResetLayerProperties() && gradientFill && (options & ZVLayerSetupResetForm)) {
        statements.append(lang.declareCommonCocoaMethodInitWithClassName(QStringLiteral("CAGradientLayer"),
                                                                         code.gradientVarName(), QStringLiteral("layer")));
        statements.append(code.addSublayerString(code.gradientVarName()));
    }
    CodeText attach;
    const auto parent = code.parentLayer();
    // The check for an owner is needed because a root has no parent: in the main class both
    // pointers would be null, compare equal, and send the root to self. Layers deeper inside the
    // drawable fail the comparison and take the ordinary branches below.
    if (drawableOwner_ && parent.get() == drawableOwner_)
        // Inside a script-drawn layer's own class the layer's parent is the class itself.
        attach = kind == ZVLayerKindMask
                     ? g_.setWithVarName(QStringLiteral("self"), QStringLiteral("mask"), code.varName())
                     : CodeText(lang.callMethodStringUsingCallerVar(QStringLiteral("self"), {code.varName()},
                                                                    QStringLiteral("addSublayer:"), 0));
    else if ((options & ZVLayerSetupAttachAsSubview) ||
        (kind == ZVLayerKindView && (!parent || parent->layerType() == ZVLayerKindView)))
        attach = code.addToSuperviewString();
    else if (kind == ZVLayerKindMask)
        attach = code.setAsMaskToSuper();
    else
        attach = code.addToSuperlayerString();
    if (attach) {
        // Turns the attach line of a layer without a parent into a comment, so the generated code
        // shows how to attach it but does not do so. Layers with a parent are not affected.
        if ((options & ZVLayerSetupCommentRootAttach) && !parent)
            attach = g_.commentString(*attach);
        statements.append(*attach);
    }
    if (g_.useRelativeFrame() && kind != ZVLayerKindView)
        statements.append(attributes);
    QString text = statements.join(u'\n');

    // Bare braces open a scope in Objective-C, but Swift would read them as a closure, so Swift
    // never gets them. They also need children to enclose, and either the group setting or the
    // layer's own request.
    const bool block = withChildren && layer.hasChildren() && !noBrackets_ && !g_.useProgressAnimationMethod() &&
                       !g_.isSwiftLanguage() &&
                       (g_.useBracketForGroup() || code.needBracketForDeclarationMethod());
    const QString dictionary = lang.propertyNamed(ZVCodeGenerator::allLayersName());
    // A view keeps its backing layer in the dictionary: every reader takes a layer out.
    QString stored = code.onlyVarName();
    // On macOS the layer of an NSView is optional, so Swift has to unwrap it; UIView's is not
    // optional, and Objective-C needs no unwrapping.
    if (kind == ZVLayerKindView)
        stored += g_.isSwiftLanguage() && g_.codeType() == ZVCodeTypeMacOS ? QStringLiteral(".layer!") : QStringLiteral(".layer");
    // The key is the layer's variable name. The frame and reset methods look the layer up by the
    // same onlyVarName, so a change to the naming must reach all three passes.
    if (g_.setLayersInDictionary())
        text += u'\n' + lang.setDictionaryNamed(dictionary, stored, lang.stringFromText(code.onlyVarName()), 0);
    // The gradient gets an entry of its own, since the other two methods fetch it directly and not
    // through its parent layer.
    if (gradientFill && g_.setLayersInDictionary())
        text += u'\n' + lang.setDictionaryNamed(dictionary, code.gradientVarName(),
                                                lang.stringFromText(code.gradientVarName()), 0);
    if (block) {
        if (const CodeText comment = code.declarationMethodComment())
            text += QStringLiteral("\n") + g_.commentString(*comment);
        text += QStringLiteral("\n{\n");
    }
    // The children of a drawable layer go into that layer's own class, which is written with
    // drawableOwner_ pointing at it.
    if (withChildren && kind != ZVLayerKindDrawable) {
        for (const auto& child : sceneChildren(layer)) {
            const CodeText childText = setupLayersStringForPathGroup(*child, true, options);
            if (!childText)
                continue;
            // In a block each child ends with a line break, so the next child and the closing
            // brace start on fresh lines. Without a block the break goes in front, because the
            // text so far has none at its end.
            text += block ? *childText + u'\n' : u'\n' + *childText;
        }
    }
    if (block)
        text += QStringLiteral("}\n");
    g_.setGlobalAttributeOption(savedMask);
    return text;
}

// ---- Frame method ----

CodeText ZVSceneCodeWriter::setupLayersFrameAndPathStringForPathGroups(const Roots& roots, std::uint32_t options) {
    // The generated statements sit between begin and commit with actions disabled, because Core
    // Animation would otherwise animate each frame and path change. Prefix mode 0 matches the
    // set-up pass, so the names written here are the dictionary keys stored there.
    PrefixScope prefix(g_, 0);
    ZTCodeGenerator& lang = g_.curLang();
    QStringList lines;
    lines.append(lang.callMethodStringUsingCallerVar(QStringLiteral("CATransaction"), {}, QStringLiteral("begin"), 0));
    lines.append(lang.callMethodStringUsingCallerVar(QStringLiteral("CATransaction"), {lang.stringFromBool(true)},
                                                     QStringLiteral("setDisableActions:"), 0) +
                 u'\n');
    for (const auto& root : roots) {
        if (!root)
            continue;
        const QString text = setupLayerFrameAndPathStringForPathGroup(*root, true, options);
        if (!text.isEmpty())
            lines.append(text);
    }
    lines.append(lang.callMethodStringUsingCallerVar(QStringLiteral("CATransaction"), {}, QStringLiteral("commit"), 0));
    const QString text = lines.join(u'\n');
    if (g_.isSwiftLanguage())
        return text;
    std::vector<CodeText> split;
    for (const QString& line : text.split(u'\n'))
        split.push_back(line);
    return g_.createStringArrayWithouNil(split).join(u'\n');
}

// Builds the assignments first and puts the dictionary read in front of them afterwards, so a
// layer with nothing to set gets no unused variable. An empty string means there is nothing to
// write for the layer and its children.
QString ZVSceneCodeWriter::setupLayerFrameAndPathStringForPathGroup(ZVPathGroup& layer, bool withChildren,
                                                                    std::uint32_t options) {
    if (!isWrittenInClass(layer))
        return {};
    ZVLayerCode code(g_, layer);
    ZTCodeGenerator& lang = g_.curLang();
    const int kind = layer.layerType();
    const bool rotated = layer.rotation() != 0;
    std::vector<CodeText> list;
    // The frame of a layer is undefined while its transform is not the identity. The transform is
    // therefore cleared, the frame set, and the rotation put back, in this order.
    if (rotated)
        list.push_back(code.identityTransformString());
    list.push_back(code.frameString());
    if (rotated)
        list.push_back(code.rotationTransformString());
    if (kind == ZVLayerKindShape || kind == ZVLayerKindMask) {
        list.push_back(code.bezierPathString());
        recordPathMethod(layer);
    }
    QString text = g_.createStringArrayWithouNil(list).join(u'\n');
    const QString dictionary = lang.propertyNamed(ZVCodeGenerator::allLayersName());
    if (kind == ZVLayerKindShape && layer.fillColorType() == 1) {
        const QString gradient = code.gradientVarName();
        QString read = lang.dictionaryNamed(dictionary, gradient, 0);
        if (g_.isSwiftLanguage())
            read = lang.castVar(read, QStringLiteral("CAGradientLayer"), ZTCodeOptionForcedCast);
        // The gradient is a separate layer that does not resize with its parent, so it is fetched
        // and updated on its own. It is a sublayer, so its frame is the parent's bounds and not
        // the parent's frame.
        text += u'\n' + lang.declarationStringFromClassName(g_.isSwiftLanguage() ? QString() : QStringLiteral("CAGradientLayer"),
                                                            gradient, read, ZTCodeOptionSwiftLet);
        text += u'\n' + g_.setWithVarName(gradient, QStringLiteral("frame"), code.varName() + QStringLiteral(".bounds"))
                            .value_or(QString());
        // The brackets make the cast apply to the mask before .path is read; without them the
        // member access would bind to the class name.
        const QString mask =
            lang.encloseInBracket(lang.castVar(gradient + QStringLiteral(".mask"), QStringLiteral("CAShapeLayer"),
                                               ZTCodeOptionForcedCast));
        // Copies the path the layer has at that moment, so this statement must stay behind the one
        // that assigns the layer's own path.
        text += u'\n' + g_.setWithVarName(mask, QStringLiteral("path"), code.varName() + QStringLiteral(".path"))
                            .value_or(QString());
    }
    // The statements address the layer read back from the dictionary.
    const QString name = code.onlyVarName();
    QString read = lang.dictionaryNamed(dictionary, name, 0);
    if (kind == ZVLayerKindView) {
        // The dictionary holds the view's layer; its frame is the view's frame.
        text.clear();
    } else if (!g_.isSwiftLanguage()) {
        const QString declaration =
            lang.declarationStringFromClassName(code.layerClassName(), name, read, ZTCodeOptionSwiftLet);
        // With no assignments the text becomes the declaration alone, which the comparison below
        // recognises and clears.
        text = text.isEmpty() ? declaration : declaration + u'\n' + text;
        if (text == declaration)
            text.clear();
    } else if (!text.isEmpty()) {
        // The conditional cast makes the generated "if let" skip the layer when its entry is
        // missing or of another class, instead of stopping the program.
        if (code.layerClassName() != QStringLiteral("CALayer"))
            read = lang.castVar(read, code.layerClassName(), ZTCodeOptionConditionalCast);
        const QString declaration = lang.declarationStringFromClassName(QString(), name, read, ZTCodeOptionSwiftLet);
        text = lang.ifStatementHeader(declaration, text, ZTCodeOptionSwiftIfNoParentheses);
    }
    if (!text.isEmpty())
        text += u'\n';
    // The children are visited even when this layer gave no text, as with a view; they fetch
    // themselves from the dictionary and need no variable of their parent.
    if (withChildren && kind != ZVLayerKindDrawable)
        for (const auto& child : sceneChildren(layer)) {
            const QString childText = setupLayerFrameAndPathStringForPathGroup(*child, true, options);
            if (!childText.isEmpty())
                text += u'\n' + childText;
        }
    return text;
}

// ---- Reset method ----

CodeText ZVSceneCodeWriter::resetLayerPropertiesStringForPathGroups(const Roots& roots) {
    PrefixScope prefix(g_, 0);
    ZTCodeGenerator& lang = g_.curLang();
    const bool swift = g_.isSwiftLanguage();
    const QString dictionary = lang.propertyNamed(ZVCodeGenerator::allLayersName());
    // Two parallel lists: header i is the condition for body i. They must be filled in pairs,
    // since ifStatementHeaders matches them by position.
    QStringList headers, bodies;
    // A std::function because the lambda has to call itself. It captures by reference and so must
    // not outlive this method. The order is parent first, then its children.
    std::function<void(ZVPathGroup&)> visit = [&](ZVPathGroup& layer) {
        ZVLayerCode code(g_, layer);
        const QString name = code.onlyVarName();
        // Views are set up whole in setupLayers; the dictionary holds their layers only.
        QStringList statements =
            layer.layerType() == ZVLayerKindView ? QStringList() : attributesTextForLayerPathGroup(layer);
        // A layer without statements gets no branch, but the walk still goes on to its children
        // below.
        if (!statements.isEmpty() && !statements.front().isEmpty()) {
            const auto declaration = [&](const QString& cls, const QString& var) {
                // The layer is read back under its variable name. Swift uses a forced cast, so the
                // generated method relies on set-up having stored that name.
                const QString read = lang.dictionaryNamed(dictionary, var, 0);
                if (swift)
                    return lang.declarationStringFromClassName(
                        QString(), var, lang.castVar(read, cls, ZTCodeOptionForcedCast), ZTCodeOptionSwiftLet);
                return lang.declarationStringFromClassName(cls, var, read, 0);
            };
            if (layer.fillColorType() == 1) {
                const QString gradient = u'\n' + declaration(QStringLiteral("CAGradientLayer"), code.gradientVarName());
                // The shape text marks its gradient declaration with a leading line break. That
                // statement creates a new layer, so it is swapped for a dictionary read and the
                // statements after it change the existing gradient. The first statement with a
                // leading break is taken, so none may be placed before the gradient in the shape's
                // list.
                const auto led = std::find_if(statements.begin(), statements.end(),
                                              [](const QString& s) { return s.startsWith(u'\n'); });
                if (led != statements.end())
                    *led = gradient;
                else
                    statements.append(gradient);
            }
            bodies.append(declaration(code.layerClassName(), name) + u'\n' + statements.join(u'\n'));
            // Without a list of ids the condition holds for each layer, otherwise only for those
            // named. For a layer called circle the Swift test reads: layerIds == nil ||
            // layerIds.contains("circle").
            headers.append(swift ? fill(QStringLiteral("layerIds == nil || layerIds.contains(%@)"), {lang.stringFromText(name)})
                                 : fill(QStringLiteral("!layerIds || [layerIds containsObject:%@]"),
                                        {lang.stringFromText(name)}));
        }
        if (layer.layerType() != ZVLayerKindDrawable)
            for (const auto& child : sceneChildren(layer))
                visit(*child);
    };
    for (const auto& root : roots)
        if (root)
            visit(*root);
    // Separate ifs are needed because several ids can be asked for at once; an else-if chain would
    // stop after the first layer that matches.
    const QString branches = lang.ifStatementHeaders(headers, bodies, std::nullopt, ZTCodeOptionSeparateIfs);
    return fill(QStringLiteral("%@\n%@\n\n%@\n\n%@"),
                {lang.callMethodStringUsingCallerVar(QStringLiteral("CATransaction"), {}, QStringLiteral("begin"), 0),
                 lang.callMethodStringUsingCallerVar(QStringLiteral("CATransaction"), {lang.stringFromBool(true)},
                                                     QStringLiteral("setDisableActions:"), 0),
                 branches,
                 lang.callMethodStringUsingCallerVar(QStringLiteral("CATransaction"), {}, QStringLiteral("commit"), 0)});
}

// ---- Attribute statements by kind ----

QStringList ZVSceneCodeWriter::attributesTextForLayerPathGroup(ZVPathGroup& layer) {
    ZVLayerCode code(g_, layer);
    const int kind = layer.layerType();
    std::vector<CodeText> list;
    if (kind != ZVLayerKindView) {
        // Kept in a variable because it is needed twice: as a line of its own, and to decide below
        // whether the frame must follow it.
        const CodeText anchor = code.anchorPointString();
        list.push_back(code.hiddenString());
        list.push_back(anchor);
        if (!g_.needToSeparateFrameAndPathSetup() && !g_.useResetLayerProperties())
            list.push_back(code.frameString(maskedLayersDeclared_));
        else
            list.push_back(anchor ? code.frameString(maskedLayersDeclared_) : std::nullopt);
        // Comes after the frame, which has to be assigned while the transform is still the
        // identity.
        list.push_back(code.rotationTransformString());
        list.push_back(code.opacityString());
    }
    list.push_back(code.maskToBoundsString());
    // Lines of the list-based kinds are gathered here and appended after the common ones, so the
    // frame and opacity come before the shape, text, replicator or emitter statements.
    QStringList kindLines;
    switch (kind) {
    case ZVLayerKindBasic:
        list.push_back(code.CALayerString());
        break;
    case ZVLayerKindShape:
        kindLines = attributesTextForShapeLayerPathGroup(layer);
        break;
    case ZVLayerKindMask:
        kindLines = attributesTextForMaskLayerPathGroup(layer);
        break;
    case ZVLayerKindText:
        kindLines = attributesStringTextLayerPathGroup(layer);
        break;
    case ZVLayerKindReplicator:
        kindLines = attributesStringReplicatorLayerPathGroup(layer);
        break;
    case ZVLayerKindEmitter:
        kindLines = attributesStringEmitterLayerPathGroup(layer);
        break;
    case ZVLayerKindEffect:
        list.push_back(code.shadowString());
        break;
    case ZVLayerKindView:
        list.push_back(code.UIViewLayerString());
        break;
    default:
        break;
    }
    for (const QString& line : kindLines)
        list.push_back(line);
    return g_.createStringArrayWithouNil(list);
}

QStringList ZVSceneCodeWriter::attributesTextForShapeLayerPathGroup(ZVPathGroup& layer) {
    ZVLayerCode code(g_, layer);
    ZTCodeGenerator& lang = g_.curLang();
    // In these modes another pass assigns the path, so the statement is left out here to avoid
    // writing it twice.
    const bool pathElsewhere = g_.needToSeparateFrameAndPathSetup() || g_.useResetLayerProperties();
    std::vector<CodeText> list{code.lineCapStyleString(),   code.lineJoinStyleString(), code.miterLimitString(),
                               code.fillRuleString(),       code.fillColorString(),     code.strokeColorString(),
                               code.lineWidthString(),      code.strokeStartString(),   code.strokeEndString(),
                               code.lineDashArrayString(),  code.linePhaseString(),     code.shadowString(),
                               pathElsewhere ? std::nullopt : code.bezierPathString()};
    // Offered even when the path statement is left out above: the frame pass may still write a
    // call to the method, and repeated offers are ignored.
    recordPathMethod(layer);
    if (layer.fillColorType() == 1) {
        // The leading line break is more than layout: the reset method finds this statement by it
        // and replaces it with a dictionary read. Without it, a reset would create a second
        // gradient.
        list.push_back(u'\n' + lang.declareCommonCocoaMethodInitWithClassName(QStringLiteral("CAGradientLayer"),
                                                                               code.gradientVarName(), QStringLiteral("layer")));
        // The gradient fills a whole rectangle, so a shape layer with the same path masks it to
        // the outline. The mask is declared before the lines that give it a path and assign it.
        list.push_back(lang.declareCommonCocoaMethodInitWithClassName(QStringLiteral("CAShapeLayer"), code.maskLayerVarName(),
                                                                      QStringLiteral("layer")));
        list.push_back(code.gradientMaskLayerPathString());
        list.push_back(code.gradientMaskLayerFillRuleString());
        list.push_back(code.gradientLayerMaskString());
        list.push_back(code.gradientLayerFrameString());
        list.push_back(code.gradientColorStrings());
        list.push_back(code.gradientLocationsString());
        list.push_back(code.gradientTypeString());
        list.push_back(code.gradientStartPointString());
        list.push_back(code.gradientEndPointString());
        // With reset properties this text also runs on each reset, where the gradient is already
        // in place; set-up in reset form adds it instead.
        if (!g_.useResetLayerProperties())
            list.push_back(code.addSublayerString(code.gradientVarName()));
    }
    const QString filter = layer.filterName();
    if (!filter.isEmpty() && g_.codeType() == ZVCodeTypeMacOS) {
        // The names are registered per layer and role and start from the layer's variable. For a
        // layer called circle the suggestions are circleFilterLayer and circleFilter.
        const QString filterLayer = g_.identifierForObject(&layer, QStringLiteral("filterLayer"),
                                                           code.onlyVarName() + QStringLiteral("FilterLayer"),
                                                           QStringLiteral("filterLayer"));
        const QString filterVar = g_.identifierForObject(&layer, QStringLiteral("filter"),
                                                         code.onlyVarName() + QStringLiteral("Filter"), QStringLiteral("filter"));
        list.push_back(u'\n' + lang.declareCommonCocoaMethodInitWithClassName(QStringLiteral("CALayer"), filterLayer,
                                                                               QStringLiteral("layer")));
        list.push_back(lang.callMethodStringUsingCallerVar(code.varName(), {filterLayer}, QStringLiteral("addSublayer:"), 0));
        // The Swift initialiser returns an optional, which is why it is unwrapped. The Objective-C
        // call is written without a semicolon because it becomes the right-hand side of the
        // declaration below.
        const QString creation =
            g_.isSwiftLanguage()
                ? fill(QStringLiteral("CIFilter(name: %@)!"), {lang.stringFromText(filter)})
                : lang.callMethodStringUsingCallerVar(QStringLiteral("CIFilter"), {lang.stringFromText(filter)},
                                                      QStringLiteral("filterWithName:"), ZTCodeOptionNoSemicolon);
        list.push_back(lang.declarationStringFromClassName(QStringLiteral("CIFilter"), filterVar, creation,
                                                           ZTCodeOptionSwiftLet | ZTCodeOptionNoTypeAnnotation));
        // Core Animation finds a filter by its name in key paths such as
        // backgroundFilters.filter.inputRadius, so code that animates an input depends on this
        // exact string.
        list.push_back(lang.setWithVarName(filterVar, QStringLiteral("name"), lang.stringFromText(QStringLiteral("filter"))));
        // On macOS the inputs of a new CIFilter have no defined values until setDefaults is
        // called, so this comes before the filter is handed to the layer.
        list.push_back(lang.callMethodStringUsingCallerVar(filterVar, {}, QStringLiteral("setDefaults"), 0));
        list.push_back(lang.setWithVarName(code.varName(), QStringLiteral("backgroundFilters"),
                                           lang.stringFromStringsInArray({filterVar}, false))
                           .value_or(QString()) +
                       u'\n');
    }
    return g_.createStringArrayWithouNil(list);
}

QStringList ZVSceneCodeWriter::attributesTextForMaskLayerPathGroup(ZVPathGroup& layer) {
    ZVLayerCode code(g_, layer);
    const bool pathElsewhere = g_.needToSeparateFrameAndPathSetup() || g_.useResetLayerProperties();
    // No colour lines are needed: a mask works through its alpha only, and a CAShapeLayer fills
    // with opaque black unless told otherwise. The fill rule still matters, as it decides which
    // parts of the path are holes.
    std::vector<CodeText> list{code.fillRuleString(), code.shadowString(),
                               pathElsewhere ? std::nullopt : code.bezierPathString()};
    recordPathMethod(layer);
    return g_.createStringArrayWithouNil(list);
}

QStringList ZVSceneCodeWriter::attributesStringTextLayerPathGroup(ZVPathGroup& layer) {
    ZVLayerCode code(g_, layer);
    // Plain text takes its look from the layer's font, size and colour. CATextLayer ignores those
    // three for an attributed string, so the other branch leaves them out and puts the look into a
    // dictionary.
    if (layer.useNormalText())
        return g_.createStringArrayWithouNil({code.contentsScaleString(), code.textLayerString(), code.fontString(),
                                              code.fontSizeString(), code.textAlignmentString(), code.foregroundColorString(),
                                              code.textWrappedString(), code.textTruncateString(), code.shadowString()});
    const QString attributes = code.textAttributesVarName();
    QString declaration;
    if (g_.isSwiftLanguage()) {
        declaration = g_.declareDictionaryStringWithClassName(QString(), attributes, code.textAttributesString(), false);
        // The dictionary is not changed after its declaration, and Swift warns about a var that
        // could be a let. Exactly the four leading characters are replaced, so the name and the
        // value stay untouched.
        if (declaration.startsWith(QStringLiteral("var ")))
            declaration.replace(0, 4, QStringLiteral("let "));
    } else {
        declaration = g_.declareStringWithClassName(QStringLiteral("NSDictionary* "), attributes, code.textAttributesString());
    }
    // The declaration has to stand before the attributed string, which refers to the dictionary by
    // name.
    return g_.createStringArrayWithouNil({code.textAlignmentString(), code.textWrappedString(), code.textTruncateString(),
                                          code.contentsScaleString(), declaration,
                                          code.attributedTextLayerStringWithAttributesNamed(attributes), code.shadowString()});
}

QStringList ZVSceneCodeWriter::attributesStringReplicatorLayerPathGroup(ZVPathGroup& layer) {
    ZVLayerCode code(g_, layer);
    // Each getter decides for itself whether it has a line. With defaults skipped, a replicator
    // that differs only in its count of 5 gives the instanceCount line and no offset lines.
    return g_.createStringArrayWithouNil({code.instanceCountString(), code.preservesDepthString(), code.instanceDelayString(),
                                          code.instanceColorString(), code.instanceRedOffsetString(),
                                          code.instanceGreenOffsetString(), code.instanceBlueOffsetString(),
                                          code.instanceAlphaOffsetString(), code.instanceTransformString(), code.shadowString()});
}

QStringList ZVSceneCodeWriter::attributesStringEmitterLayerPathGroup(ZVPathGroup& layer) {
    ZVLayerCode code(g_, layer);
    std::vector<CodeText> list{code.emitterPositionString(), code.emitterSizeString(), code.emitterDepthString(),
                               code.emitterShapeString(), code.emitterModeString(), code.renderModeString()};
    const auto live = layer.emitterLayer();
    if (live) {
        QStringList names;
        // Each cell's declaration and settings are written before the array that lists it. Null
        // cells are passed over for both, so the array never names a variable that was not
        // declared. The line break in front sets the cells apart.
        for (const auto& cell : live->emitterCells()) {
            if (!cell)
                continue;
            ZVEmitterCellCode cellCode(g_, code, cell);
            list.push_back(u'\n' + cellCode.cellAttributesString());
            names.append(cellCode.varName());
        }
        // An emitter without usable cells gets no emitterCells line instead of an empty array.
        if (!names.isEmpty())
            list.push_back(g_.setWithVarName(code.varName(), QStringLiteral("emitterCells"), g_.stringFromStringsInArray(names)));
    }
    return g_.createStringArrayWithouNil(list);
}
