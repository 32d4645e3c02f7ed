// The layer set-up and animation sections of the view class. The scene code writer (the
// object emitters) writes them; without one every section is empty, so the class still
// compiles and keeps its life-cycle, add, stop, update and remove methods.
#include "codegen/ZVCodeGenerator.h"

using codegen::CodeText;

// Without a writer the result is nullopt, the same answer ZVSceneCodeWriterInterface gives by
// default for a section a writer does not override, so a caller cannot tell the two apart. An
// empty but present text is a different answer and passes through unchanged.
CodeText ZVCodeGenerator::setupLayersStringForPathGroups(const Roots& roots, std::uint32_t options) {
    return sceneWriter_ ? sceneWriter_->setupLayersStringForPathGroups(roots, options) : std::nullopt;
}

// The roots and the option bits go on exactly as given; nothing is filtered or defaulted here, so
// their meaning is settled between the caller and the writer.
CodeText ZVCodeGenerator::setupLayersFrameAndPathStringForPathGroups(const Roots& roots, std::uint32_t options) {
    return sceneWriter_ ? sceneWriter_->setupLayersFrameAndPathStringForPathGroups(roots, options) : std::nullopt;
}

CodeText ZVCodeGenerator::resetLayerPropertiesStringForPathGroups(const Roots& roots) {
    return sceneWriter_ ? sceneWriter_->resetLayerPropertiesStringForPathGroups(roots) : std::nullopt;
}

// Keep the argument order: bool and std::uint32_t convert into each other silently, so swapping
// the last two would still compile.
CodeText ZVCodeGenerator::startAllAnimationsMethodStringForPathGroups(const Roots& roots, bool declarationOnly,
                                                                      std::uint32_t options) {
    return sceneWriter_ ? sceneWriter_->startAllAnimationsMethodStringForPathGroups(roots, declarationOnly, options)
                        : std::nullopt;
}

CodeText ZVCodeGenerator::progressAnimationsStringNamed(const QString& name, const Roots& roots) {
    return sceneWriter_ ? sceneWriter_->progressAnimationsStringNamed(name, roots) : std::nullopt;
}

// The animation is a reference, so a caller that has none must skip this call rather than pass
// null.
CodeText ZVCodeGenerator::stringForAnimation(const ZVCodeAnimationInterface& animation) {
    return sceneWriter_ ? sceneWriter_->stringForAnimation(animation) : std::nullopt;
}

CodeText ZVCodeGenerator::completionBlockStringForAnimation(const ZVCodeAnimationInterface& animation) {
    return sceneWriter_ ? sceneWriter_->completionBlockStringForAnimation(animation) : std::nullopt;
}

CodeText ZVCodeGenerator::animationDidStopString() {
    return sceneWriter_ ? sceneWriter_->animationDidStopString() : std::nullopt;
}

// The list is forwarded unchecked: an empty list or a null entry reaches the writer as it is.
CodeText ZVCodeGenerator::stringForUpdateLayerValueForAnimations(
    const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>& animations) {
    return sceneWriter_ ? sceneWriter_->stringForUpdateLayerValueForAnimations(animations) : std::nullopt;
}

CodeText ZVCodeGenerator::stringForRemoveAnimationForKeyForAnimations(
    const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>& animations) {
    return sceneWriter_ ? sceneWriter_->stringForRemoveAnimationForKeyForAnimations(animations) : std::nullopt;
}

CodeText ZVCodeGenerator::stringForRemoveAllAnimations() {
    return sceneWriter_ ? sceneWriter_->stringForRemoveAllAnimations() : std::nullopt;
}
