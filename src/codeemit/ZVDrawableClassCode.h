#pragma once
// ZVDrawableClassCode: the pieces of a script-drawn layer's own class that depend on its script
// properties — the property declarations of the header, and the prologue of the drawing method
// that reads every property from the presentation layer while an animation runs — with the
// type tables behind them. Property names are valid identifiers (the model's rule, checked
// again here); a property of type "path" is a bezier path object of the platform.
#include <QString>

#include <cstdint>
#include <optional>

class ZVCodeGenerator;
class ZVDrawableLayer;

class ZVDrawableClassCode {
public:
    ZVDrawableClassCode(ZVCodeGenerator& generator, const ZVDrawableLayer& layer) : g_(generator), l_(layer) {}

    // The Cocoa type of a script property type ("CGFloat", "UIColor *" …), or nothing.
    static std::optional<QString> cocoaTypeFromType(const QString& type, std::int32_t codeType);
    // The property attribute ("assign", "strong", "copy"), or nothing; `objectType` tells
    // whether the type is an object type.
    static std::optional<QString> propertyAttributeFromType(const QString& type, bool* objectType = nullptr);

    QString propertiesDeclarationStringOfCodeType(std::int32_t codeType) const;
    QString presentationLayerPropertyStringsClassName(const QString& className, std::int32_t codeType) const;
    // The script properties' names, in order: only names that are identifiers, each once.
    QStringList propertyNames() const;

private:
    ZVCodeGenerator& g_;
    const ZVDrawableLayer& l_;
};
