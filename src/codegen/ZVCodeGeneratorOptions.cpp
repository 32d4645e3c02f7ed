/*
 * Holds a set of code generation settings that can be filled from a live generator, saved to a
 * keyed archive and read back. One table ties each member to its archive key and type, and the
 * base class's coder works from it. Copying goes through the same archive path, so a setting left
 * out of the table would be lost both in saved files and in copies. Decoding first sets a fallback
 * for absent keys, then lets the base class read, then handles the completion block option by
 * itself.
 */
#include "codegen/ZVCodeGeneratorOptions.h"

#include "codegen/ZVCodeGenerator.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

NS_DEFINE_CLASS(ZVCodeGeneratorOptions, ns::Object) {
    using O = ZVCodeGeneratorOptions;
    using C = ns::Coder;
    // Declared in the order the keys are written.
    cls.member("codeType", &O::codeType).archive("ZVCodeTypeKey", C::Integer);
    cls.member("language", &O::language).archive("ZVCodeLanguageKey", C::Integer);
    cls.member("generatedClassName", &O::generatedClassName).archive("ZVGeneratedClassNameKey", C::Object);
    cls.member("declareLayerWithAnimationsOnly", &O::declareLayerWithAnimationsOnly)
        .archive("ZVDeclareLayerWithAnimKey", C::Bool);
    cls.member("usePathFromMethodIfSuitable", &O::usePathFromMethodIfSuitable).archive("ZVUsePathFromMethodKey", C::Bool);
    cls.member("updateLayerValueWhenAnimationCompleted", &O::updateLayerValueWhenAnimationCompleted)
        .archive("ZVUpdateLayerValueKey", C::Bool);
    cls.member("alignCode", &O::alignCode).archive("ZVAlignCodeKey", C::Bool);
    // This key and ZVUseHexForColorString lack the Key ending the others have. Keep the spelling
    // as it is: under a changed string, existing files would look as if they had no such entry and
    // the option would load as off.
    cls.member("useBracketForGroup", &O::useBracketForGroup).archive("ZVUseBracketForGroup", C::Bool);
    cls.member("propertyDeclareType", &O::propertyDeclareType).archive("ZVPropertyDeclareTypeKey", C::Integer);
    cls.member("useHexForColorString", &O::useHexForColorString).archive("ZVUseHexForColorString", C::Bool);
    cls.member("exportImageResources", &O::exportImageResources).archive("ZVExportImageResourcesKey", C::Bool);
    cls.member("useReverseAnimationMethod", &O::useReverseAnimationMethod).archive("ZVUseReverseAnimKey", C::Bool);
    cls.member("useRelativeFrame", &O::useRelativeFrame).archive("ZVUseRelativeFrameKey", C::Bool);
    cls.member("ifUseRelativeFrameAllExceptRoot", &O::ifUseRelativeFrameAllExceptRoot)
        .archive("ZVUseRelativeFrameExceptRootKey", C::Bool);
    cls.member("useProgressAnimationMethod", &O::useProgressAnimationMethod).archive("ZVUseProgressMethodKey", C::Bool);
    cls.member("roundGeneratedFrame", &O::roundGeneratedFrame).archive("ZVRoundFrameKey", C::Bool);
    cls.member("useSwiftVersionAlternate", &O::useSwiftVersionAlternate).archive("ZVSwiftAlternateKey", C::Bool);
    cls.member("useIBDesignable", &O::useIBDesignable).archive("ZVUseIBDesignableKey", C::Bool);
    cls.member("useResetLayerProperties", &O::useResetLayerProperties).archive("ZVUseResetLayerPropKey", C::Bool);
    // initWithCoder looks this key up again by its literal text, so both spellings must change
    // together. If only this one changed, a saved off would not be found there and would load as
    // on.
    cls.member("useCompletionBlock", &O::useCompletionBlock).archive("ZVUseCompletionBlockKey", C::Bool);
    cls.member("selectedProgressAnimIdx", &O::selectedProgressAnimIdx).archive("ZVSelectedProgressAnimIdxKey", C::Integer);
}

// Overwrites every member registered in the table, so nothing from an earlier setup or decode
// survives. A new option needs a line here as well as in the table and in the resets of
// initWithCoder.
void ZVCodeGeneratorOptions::setupWithCodeGenerator(const ZVCodeGenerator& g) {
    codeType = g.codeType();
    language = g.languageType();
    generatedClassName = g.generatedClassName();
    declareLayerWithAnimationsOnly = g.declareLayerWithAnimationsOnly();
    usePathFromMethodIfSuitable = g.usePathFromMethodIfSuitable();
    updateLayerValueWhenAnimationCompleted = g.updateLayerValueWhenAnimationCompleted();
    propertyDeclareType = g.propertyDeclareType();
    useBracketForGroup = g.useBracketForGroup();
    useHexForColorString = g.useHexForColorString();
    alignCode = g.alignCode();
    useReverseAnimationMethod = g.useReverseAnimationMethod();
    useRelativeFrame = g.useRelativeFrame();
    ifUseRelativeFrameAllExceptRoot = g.ifUseRelativeFrameAllExceptRoot();
    useProgressAnimationMethod = g.useProgressAnimationMethod();
    roundGeneratedFrame = g.roundGeneratedFrame();
    useSwiftVersionAlternate = g.useSwiftVersionAlternate();
    exportImageResources = g.exportImageResources();
    useIBDesignable = g.useIBDesignable();
    useResetLayerProperties = g.useResetLayerProperties();
    useCompletionBlock = g.useCompletionBlock();
    selectedProgressAnimIdx = g.selectedProgressAnimIdx();
}

// The object must already be owned by a shared_ptr, since shared_from_this depends on that. The
// cast only drops the const that this method adds to the pointer.
std::shared_ptr<ns::Object> ZVCodeGeneratorOptions::copy() const {
    return ns::KeyedArchiver::copyThroughArchive(std::const_pointer_cast<ns::Object>(shared_from_this()));
}

// Returns false when the base class or the coder reports failure; the members may by then be reset
// or partly read, so the object should not be used.
bool ZVCodeGeneratorOptions::initWithCoder(ns::KeyedUnarchiver& coder) {
    // A key the file lacks reads as 0, off or no text: start from those, not from the values
    // of a new record.
    declareLayerWithAnimationsOnly = usePathFromMethodIfSuitable = updateLayerValueWhenAnimationCompleted = false;
    alignCode = useBracketForGroup = useHexForColorString = useReverseAnimationMethod = false;
    useProgressAnimationMethod = useRelativeFrame = ifUseRelativeFrameAllExceptRoot = roundGeneratedFrame = false;
    useIBDesignable = useResetLayerProperties = useSwiftVersionAlternate = exportImageResources = false;
    codeType = language = propertyDeclareType = 0;
    generatedClassName.clear();
    selectedProgressAnimIdx = 0;
    // The resets have to stay above this call, or they would wipe the values it reads.
    // useCompletionBlock is not among them because it is assigned below on both branches: a stored
    // false stays false, and a missing key gives true.
    if (!ns::Object::initWithCoder(coder))
        return false;
    // Files from before completion blocks could be switched off keep them on.
    useCompletionBlock = coder.containsValueForKey(QStringLiteral("ZVUseCompletionBlockKey"))
                             ? coder.decodeBool(QStringLiteral("ZVUseCompletionBlockKey"))
                             : true;
    // Asked last so that a failure while decoding the completion block flag counts too.
    return !coder.hasFailed();
}
