#pragma once
// ZVSceneCodeWriter: the layer and animation sections of a generated view class, written from
// the canvas's layer tree and the document's animations with the object emitters.
//
// - Layer set-up: every layer of the tree that belongs to this class (children of a
//   script-drawn layer belong to its own class) is created, given its attribute statements
//   (chosen and ordered by kind), attached to its parent and kept in the class's "layers"
//   dictionary (a view keeps its backing layer there, so the dictionary holds layers only).
// - The frame method of relative frames: frames and paths again, inside one transaction.
// - One add-animation body per animation: per animated layer, one animation object per
//   timeline (through the keyframe emitters), grouped and added to the layer under its key;
//   the gradient and mask groups of gradient-filled shapes get names of their own.
//
// The writer only reads the model and the generator's options; the statements of each layer
// and attribute come from ZVLayerCode and ZVKeyframeCode.
#include "codegen/ZVCodeModelInterfaces.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class ZVCodeGenerator;
class ZVPathGroup;

// Options of the set-up operations, passed unchanged to every child.
enum ZVLayerSetupOptions : std::uint32_t {
    ZVLayerSetupCommentRootAttach = 2, // a root's attach statement is written as a comment
    ZVLayerSetupAttachAsSubview = 4,   // every layer attached with addSubview
    ZVLayerSetupResetForm = 8,         // attribute statements left to the reset method
};

class ZVSceneCodeWriter : public ZVSceneCodeWriterInterface {
public:
    explicit ZVSceneCodeWriter(ZVCodeGenerator& generator) : g_(generator) {}

    // Gives the generator a writer of its own.
    static void installOn(ZVCodeGenerator& generator);

    // ---- Layer set-up ----
    std::optional<QString> setupLayersStringForPathGroups(const Roots& roots, std::uint32_t options) override;
    std::optional<QString> setupLayersStringForPathGroup(ZVPathGroup& layer, bool withChildren, std::uint32_t options);
    std::optional<QString> setupLayersFrameAndPathStringForPathGroups(const Roots& roots, std::uint32_t options) override;
    QString setupLayerFrameAndPathStringForPathGroup(ZVPathGroup& layer, bool withChildren, std::uint32_t options);
    std::optional<QString> resetLayerPropertiesStringForPathGroups(const Roots& roots) override;

    // ---- Attribute statements by kind ----
    QStringList attributesTextForLayerPathGroup(ZVPathGroup& layer);
    QStringList attributesTextForShapeLayerPathGroup(ZVPathGroup& layer);
    QStringList attributesTextForMaskLayerPathGroup(ZVPathGroup& layer);
    QStringList attributesStringTextLayerPathGroup(ZVPathGroup& layer);
    QStringList attributesStringReplicatorLayerPathGroup(ZVPathGroup& layer);
    // The emitter's own properties, one block per cell (nested cells inside their cell's
    // block), and the list of cells.
    QStringList attributesStringEmitterLayerPathGroup(ZVPathGroup& layer);

    // ---- Animation bodies ----
    std::optional<QString> stringForAnimation(const ZVCodeAnimationInterface& animation) override;

    // ---- Control methods: remove, update, start ----
    std::optional<QString> stringForRemoveAnimationForKeyForAnimations(
        const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>& animations) override;
    std::optional<QString> stringForRemoveAllAnimations() override;
    std::optional<QString> stringForUpdateLayerValueForAnimations(
        const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>& animations) override;
    // The remove statements of one animation.
    QString stringForRemoveAnimation(const ZVCodeAnimationInterface& animation);
    static QString startAllAnimationsName() { return QStringLiteral("startAllAnimations"); }
    // The start action (option 32: the reverse action): its declaration, or its body.
    std::optional<QString> startAllAnimationsMethodStringForPathGroups(const Roots& roots, bool declarationOnly,
                                                                       std::uint32_t options) override;
    // The statements that start a layer's own animations outside the add methods. Every
    // animation of the scene is written into an add method, so a layer has none; the copy as
    // code asks anyway (its add lines stay commented).
    QString addAnimationMethodToPathGroup(ZVPathGroup& layer, bool withChildren, QStringList* names,
                                          std::uint32_t options);

    // ---- Progress ----
    // Three statements that mark the progress animation added (or not) and set the view's
    // layer speed (and, with `zero`, its time offset).
    QString progressAnimationString(bool added, double speed, bool zero = false) const;
    QString progressAnimationAddedNameSelfPrefix(bool selfPrefix) const;
    QString layerWithAnimsStringSelfPrefix(bool selfPrefix) const;
    // The body of the progress property's setter; empty without a valid chosen animation.
    std::optional<QString> progressAnimationsStringNamed(const QString& name, const Roots& roots) override;

    // ---- Completion, animation end ----
    std::optional<QString> completionBlockStringForAnimation(const ZVCodeAnimationInterface& animation) override;
    std::optional<QString> animationDidStopString() override;

    // ---- View animations ----
    // The view animations of a view layer (and its view children) in `animation`, for a copy:
    // UIKit block animations on iOS, a comment on macOS; nothing for other kinds.
    std::optional<QString> viewAnimationStringForPathGroup(ZVPathGroup& layer, bool withChildren,
                                                           const ZVCodeAnimationInterface* animation);

    // ---- Copy as code ----
    QString generateTextFromPathContainers(const Roots& layers, const ZVCodeAnimationInterface* current) override;
    QString generateTextFromKeyframeAttributes(const std::vector<KeyframeOfLayer>& attributes,
                                               const std::shared_ptr<ZVKeyFrameAttribute>& group) override;
    // The animation code of one layer (and its children) in `animation`, or nothing.
    std::optional<QString> animationStringLocallyFromPathGroup(ZVPathGroup& layer, bool withChildren,
                                                               const ZVCodeAnimationInterface* animation);

    // A text layer as a label (copy type 1) or text view (2) of the platform.
    QString generateTextForPathContainer(ZVPathGroup& layer, std::int32_t copyType) override;
    QString generateTextFromPathGroupUIViewAnimationForKeyframeAttributes(
        ZVPathGroup& layer, const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& attributes) override;

    // ---- Script-drawn layer classes ----
    std::optional<QString> generateImplementationFileFromDrawableLayerPathGroup(ZVPathGroup* layer) override;
    QString generateHeaderFileFromDrawableLayerPathGroup(ZVPathGroup& layer) override;

    // Whether the layer is written into this class (no script-drawn ancestor).
    static bool isWrittenInClass(const ZVPathGroup& layer);

private:
    // Whether the set-up being written holds the layer: the view class holds every layer without
    // a script-drawn ancestor, a script-drawn layer's class the layers under it.
    bool writtenHere(const ZVPathGroup& layer) const;
    // The script-drawn layer whose own class is being written; none for the view class.
    ZVPathGroup* drawableOwner_ = nullptr;
    // The view's own layer ("self.layer"; "!" after it in Swift for macOS).
    QString viewLayerString() const;
    // The layers of an animation that this class writes, in timeline order.
    std::vector<ZVCodeLayerTimelines> writtenLayerTimelines(const ZVCodeAnimationInterface& animation) const;
    void recordPathMethod(ZVPathGroup& layer);
    ZVCodeGenerator& g_;
    bool noBrackets_ = false;
    // While the set-up method is written: it declares each layer before the layers inside it,
    // so a mask's frame may name the layer it masks.
    bool maskedLayersDeclared_ = false;
};
