// The layer set-up and animation sections of the view class. The layer and keyframe
// emitters write these; until they are connected every section is empty, so the class still
// compiles and keeps its life-cycle, add, stop, update and remove methods.
#include "codegen/ZVCodeGenerator.h"

using codegen::CodeText;

CodeText ZVCodeGenerator::setupLayersStringForPathGroups(const Roots&, std::uint32_t) { return std::nullopt; }

CodeText ZVCodeGenerator::setupLayersFrameAndPathStringForPathGroups(const Roots&, std::uint32_t) { return std::nullopt; }

CodeText ZVCodeGenerator::resetLayerPropertiesStringForPathGroups(const Roots&) { return std::nullopt; }

CodeText ZVCodeGenerator::startAllAnimationsMethodStringForPathGroups(const Roots&, bool, std::uint32_t) {
    return std::nullopt;
}

CodeText ZVCodeGenerator::progressAnimationsStringNamed(const QString&, const Roots&) { return std::nullopt; }

CodeText ZVCodeGenerator::stringForAnimation(const ZVCodeAnimationInterface&) { return std::nullopt; }

CodeText ZVCodeGenerator::completionBlockStringForAnimation(const ZVCodeAnimationInterface&) { return std::nullopt; }

CodeText ZVCodeGenerator::animationDidStopString() { return std::nullopt; }

CodeText ZVCodeGenerator::stringForUpdateLayerValueForAnimations(
    const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>&) {
    return std::nullopt;
}

CodeText ZVCodeGenerator::stringForRemoveAnimationForKeyForAnimations(
    const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>&) {
    return std::nullopt;
}

CodeText ZVCodeGenerator::stringForRemoveAllAnimations() { return std::nullopt; }
