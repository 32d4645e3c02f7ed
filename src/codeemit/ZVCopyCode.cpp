// Copy as code: the set-up and animation statements of selected layers or keyframe
// attributes, written for pasting into the user's own code (local variables declared, the
// root's attach statement as a comment, absolute frames).
#include "codeemit/ZVSceneCodeWriter.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "codeemit/ZVKeyframeCode.h"
#include "codeemit/ZVViewAnimationCode.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVPathGroup.h"

using codegen::CodeText;

namespace {

// Writes pasteable code for a selection: either layers, with their set-up followed by their
// animations, or single keyframe attributes with an optional group. Both entry points open a
// CopyRun, which puts the shared generator into copy state and resets it at the end. The layer
// path walks down the tree and hands view layers to a separate UIView animation writer. The
// options in this mask are switched on globally for the length of a run.
constexpr std::uint32_t kCopyMask =
    ZVCodeAttributeSetStatement | ZVCodeAttributeSkipDefaults | ZVCodeAttributeDeclareKeptVariable;

// A copy run: selection copy on, the run state reset, and everything put back however it ends.
class CopyRun {
public:
    explicit CopyRun(ZVCodeGenerator& g) : g_(g) {
        g.setAsSelectionCopy(true);
        g.resetVariables();
        g.setGlobalAttributeOption(kCopyMask);
        g.setPrefixVarnameType(0);
    }
    ~CopyRun() {
        g_.setGlobalAttributeOption(0);
        g_.setPrefixVarnameType(0);
        g_.doneGeneratingText();
        g_.setAsSelectionCopy(false);
    }

private:
    ZVCodeGenerator& g_;
};

} // namespace

// Set-up comes first for the whole selection, because the animation statements refer to the layer
// variables declared there. Null layers are skipped, and an empty selection gives just the two
// line breaks.
QString ZVSceneCodeWriter::generateTextFromPathContainers(const Roots& layers, const ZVCodeAnimationInterface* current) {
    CopyRun run(g_);
    // Pasted code has no group blocks.
    noBrackets_ = true;
    QStringList setups;
    for (const auto& layer : layers)
        if (layer)
            if (const CodeText text = setupLayersStringForPathGroup(*layer, true, ZVLayerSetupCommentRootAttach))
                setups.append(*text);
    noBrackets_ = false;
    QString text = setups.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n");
    QString animations;
    for (const auto& layer : layers)
        if (layer)
            if (const CodeText animation = animationStringLocallyFromPathGroup(*layer, true, current))
                animations += *animation + u'\n';
    if (!animations.isEmpty())
        animations += u'\n';
    // The animation pass switches selection copy off. It is turned on again so that the run ends
    // in the state in which it began.
    g_.setAsSelectionCopy(true);
    return text + animations;
}

// Returns nullopt when neither the layer nor its children give a block, so callers add no
// separators for it. Without an animation it still visits the children.
std::optional<QString> ZVSceneCodeWriter::animationStringLocallyFromPathGroup(ZVPathGroup& layer, bool withChildren,
                                                                              const ZVCodeAnimationInterface* animation) {
    g_.setAsSelectionCopy(false);
    // A view layer passes its whole subtree to the UIView writer, which descends through view
    // layers alone.
    if (layer.layerType() == ZVLayerKindView)
        return viewAnimationStringForPathGroup(layer, true, animation);
    QStringList blocks;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> members;
    std::shared_ptr<ZVKeyFrameAttribute> group;
    if (animation) {
        auto& mutableAnimation = const_cast<ZVCodeAnimationInterface&>(*animation);
        const auto setting = g_.codeSettingForAnimation(mutableAnimation);
        // One state object is shared by the layer's keyframes and its group, so the group writer
        // works with what the keyframe writers left in it.
        ZVKeyframeBodyState body;
        for (const ZVCodeLayerTimelines& entry : animation->layerTimelines()) {
            if (entry.layer.get() != &layer)
                continue;
            group = entry.groupAttribute;
            for (const auto& timeline : entry.timelines) {
                const auto attribute = timeline.timeline ? timeline.timeline->firstKeyframeAttribute() : nullptr;
                if (!timeline.enabled || !attribute)
                    continue;
                ZVKeyframeCode code(g_, *attribute, layer, nullptr, &body);
                blocks.append(code.animationsStringForKeyframeAttribute().join(u'\n'));
                // A left-out attribute keeps its text in blocks but doesn't count as a group
                // member.
                if (!code.isLeftOut())
                    members.push_back(attribute);
            }
        }
        // A group needs at least two members. With three timelines, one disabled and one left out,
        // a single member remains and no group is written.
        if (members.size() >= 2 && group) {
            ZVKeyframeCode code(g_, *group, layer, nullptr, &body);
            blocks.append(code.animationStringForGroupKeyframeAttribute(members));
        }
    }
    if (withChildren)
        for (const auto& child : layer.children())
            if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(child))
                if (const CodeText text = animationStringLocallyFromPathGroup(*scene, true, animation); text && text->size() >= 2)
                    blocks.append(*text);
    g_.setAsSelectionCopy(false);
    if (blocks.isEmpty())
        return std::nullopt;
    return blocks.join(QStringLiteral("\n\n"));
}

// Here the caller chooses the group: when one is passed it is written even for a single member,
// unlike in the layer path. It is written against the layer of the first item, so that item must
// have one.
QString ZVSceneCodeWriter::generateTextFromKeyframeAttributes(const std::vector<KeyframeOfLayer>& attributes,
                                                              const std::shared_ptr<ZVKeyFrameAttribute>& group) {
    CopyRun run(g_);
    QStringList blocks;
    ZVKeyframeBodyState body;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> members;
    for (const KeyframeOfLayer& item : attributes) {
        if (!item.attribute || !item.layer)
            continue;
        ZVKeyframeCode code(g_, *item.attribute, *item.layer, nullptr, &body);
        blocks.append(code.animationsStringForKeyframeAttribute().join(u'\n'));
        if (!code.isLeftOut())
            members.push_back(item.attribute);
    }
    if (group && !attributes.empty() && attributes.front().layer) {
        ZVKeyframeCode code(g_, *group, *attributes.front().layer, nullptr, &body);
        blocks.append(code.animationStringForGroupKeyframeAttribute(members));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// Returns nullopt for other kinds of layer, which also ends the descent there. Outside iOS a
// single comment stands for the whole subtree, since the return comes before the children are
// visited.
std::optional<QString> ZVSceneCodeWriter::viewAnimationStringForPathGroup(ZVPathGroup& layer, bool withChildren,
                                                                          const ZVCodeAnimationInterface* animation) {
    if (layer.layerType() != ZVLayerKindView)
        return std::nullopt;
    if (g_.codeType() != ZVCodeTypeIOS)
        return g_.commentString(QStringLiteral("NSView animation currently not supported"));
    CodeText text;
    // Takes the first entry that matches by pointer and stops, so a layer contributes one
    // animation text at most.
    if (animation)
        for (const ZVCodeLayerTimelines& entry : animation->layerTimelines())
            if (entry.layer.get() == &layer) {
                text = ZVViewAnimationCode(g_, layer, entry.groupAttribute).UIViewAnimationString(entry.timelines);
                break;
            }
    if (withChildren)
        for (const auto& child : layer.children())
            if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(child))
                if (const CodeText childText = viewAnimationStringForPathGroup(*scene, true, animation))
                    text = text ? *text + QStringLiteral("\n\n") + *childText : childText;
    return text;
}
