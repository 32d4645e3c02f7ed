#pragma once
// ZVCodeGeneratorOptions: the code options a document saves ("codeOptions" of the document
// file) and applies to its canvas's generator when its window is composed. A new record holds
// the options a new document starts with; a record read from an older file gets 0, off or no
// text for keys it lacks, except completion blocks, which stay on.
#include "platform/ns/Object.h"

#include <QString>

#include <cstdint>

class ZVCodeGenerator;

class ZVCodeGeneratorOptions : public ns::Object {
    NS_DECLARE_CLASS(ZVCodeGeneratorOptions)
public:
    ZVCodeGeneratorOptions() = default;

    // Copies the options from a generator through its getters (derived values included).
    void setupWithCodeGenerator(const ZVCodeGenerator& generator);

    // A copy through the archive.
    std::shared_ptr<ns::Object> copy() const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

    bool declareLayerWithAnimationsOnly = true;
    bool usePathFromMethodIfSuitable = true;
    bool updateLayerValueWhenAnimationCompleted = false;
    bool alignCode = true;
    bool useBracketForGroup = true;
    bool useHexForColorString = false;
    bool useReverseAnimationMethod = false;
    bool useProgressAnimationMethod = false;
    bool useRelativeFrame = false;
    bool ifUseRelativeFrameAllExceptRoot = false;
    bool roundGeneratedFrame = false;
    bool useIBDesignable = true;
    bool useResetLayerProperties = true;
    bool useCompletionBlock = true;
    bool useSwiftVersionAlternate = true;
    bool exportImageResources = false;
    std::int32_t codeType = 0;
    std::int32_t language = 1;
    std::int32_t propertyDeclareType = 1;
    QString generatedClassName = QStringLiteral("CustomView");
    std::int64_t selectedProgressAnimIdx = 0;
};
