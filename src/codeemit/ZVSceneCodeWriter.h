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

    // ---- Animation bodies ----
    std::optional<QString> stringForAnimation(const ZVCodeAnimationInterface& animation) override;

    // ---- Copy as code ----
    QString generateTextFromPathContainers(const Roots& layers, const ZVCodeAnimationInterface* current) override;
    QString generateTextFromKeyframeAttributes(const std::vector<KeyframeOfLayer>& attributes,
                                               const std::shared_ptr<ZVKeyFrameAttribute>& group) override;
    // The animation code of one layer (and its children) in `animation`, or nothing.
    std::optional<QString> animationStringLocallyFromPathGroup(ZVPathGroup& layer, bool withChildren,
                                                               const ZVCodeAnimationInterface* animation);

    // Whether the layer is written into this class (no script-drawn ancestor).
    static bool isWrittenInClass(const ZVPathGroup& layer);

private:
    void recordPathMethod(ZVPathGroup& layer);
    ZVCodeGenerator& g_;
    bool noBrackets_ = false;
};
