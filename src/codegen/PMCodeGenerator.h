#pragma once
// PMCodeGenerator: the drawing-code generator's state that the layer-and-animation generator
// (ZVCodeGenerator) inherits and reuses: target platform, language and their predicates, the
// number formatters of generated code, the run's numbered variable names, and the text buffer
// with its small append helpers. The drawing runs themselves (statements that build, fill and
// stroke paths inside a view's drawing method, or one shape layer per path) build on this.
//
// Numbers are written in the C locale whatever the user's locale (see CodeText.h).
#include "codegen/CodeAttributedText.h"
#include "codegen/CodeText.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ns {
class UserDefaults;
}
class PMPathGroup;

// Target platform of generated code.
enum ZVCodeType : std::int32_t { ZVCodeTypeIOS = 0, ZVCodeTypeMacOS = 1 };
// Language of generated code.
enum ZVCodeLanguage : std::int32_t { ZVCodeLanguageObjC = 0, ZVCodeLanguageSwift = 1, ZVCodeLanguageXamarin = 2 };
enum PMCodeDrawType : std::int32_t { PMCodeDrawTypeDrawMethod = 0, PMCodeDrawTypeShapeLayer = 1 };
// How shape layers are declared: instance variables, class-extension properties, header properties.
enum PMPropertyDeclareType : std::int32_t {
    PMPropertyDeclareInstanceVariable = 0,
    PMPropertyDeclareClassExtension = 1,
    PMPropertyDeclareHeader = 2,
};
// How path points are written: absolute, or from the bounds' reference point and a factor.
enum PMAttributeDistanceType : std::int32_t { PMAttributeDistanceAbsolute = 0, PMAttributeDistanceRelative = 2 };

// The models reach it through PMCodeGeneratorInterface (platform and origin of the code).
class PMCodeGenerator : public ns::Object, public PMCodeGeneratorInterface {
    NS_DECLARE_CLASS(PMCodeGenerator)
public:
    static inline const QString kDecimalPointDefaultsKey = QStringLiteral("PMDecimalPoint");

    // Follows `defaults` (the standard user defaults when null).
    explicit PMCodeGenerator(std::shared_ptr<ns::UserDefaults> defaults = nullptr);
    ~PMCodeGenerator() override;

    const std::shared_ptr<ns::UserDefaults>& userDefaults() const { return defaults_; }

    // ---- Target and language ----
    std::int32_t codeType() const override { return codeType_; }
    virtual void setCodeType(std::int32_t v) { setProperty(codeType_, v, QStringLiteral("codeType")); }
    std::int32_t languageType() const { return languageType_; }
    virtual void setLanguageType(std::int32_t v) { setProperty(languageType_, v, QStringLiteral("languageType")); }
    std::int32_t codeDrawType() const { return codeDrawType_; }
    void setCodeDrawType(std::int32_t v) { setProperty(codeDrawType_, v, QStringLiteral("codeDrawType")); }
    std::int32_t propertyDeclareType() const { return propertyDeclareType_; }
    virtual void setPropertyDeclareType(std::int32_t v) {
        setProperty(propertyDeclareType_, v, QStringLiteral("propertyDeclareType"));
    }
    std::int32_t attributeDistanceType() const { return attributeDistanceType_; }
    void setAttributeDistanceType(std::int32_t v) {
        setProperty(attributeDistanceType_, v, QStringLiteral("attributeDistanceType"));
    }
    bool useHexForColorString() const { return useHexForColorString_; }
    virtual void setUseHexForColorString(bool v) {
        setProperty(useHexForColorString_, v, QStringLiteral("useHexForColorString"));
    }
    bool useSwiftVersionAlternate() const { return useSwiftVersionAlternate_; }
    virtual void setUseSwiftVersionAlternate(bool v) {
        setProperty(useSwiftVersionAlternate_, v, QStringLiteral("useSwiftVersionAlternate"));
    }
    bool useSpriteKitOrigin() const override { return useSpriteKitOrigin_; }
    void setUseSpriteKitOrigin(bool v) { setProperty(useSpriteKitOrigin_, v, QStringLiteral("useSpriteKitOrigin")); }
    bool useSinglePathOnly() const { return useSinglePathOnly_; }
    void setUseSinglePathOnly(bool v) { setProperty(useSinglePathOnly_, v, QStringLiteral("useSinglePathOnly")); }
    cg::Point codeOrigin() const { return codeOrigin_; }
    void setCodeOrigin(cg::Point v) { setProperty(codeOrigin_, v, QStringLiteral("codeOrigin")); }
    double codeOriginHeight() const { return codeOriginHeight_; }
    void setCodeOriginHeight(double v) { setProperty(codeOriginHeight_, v, QStringLiteral("codeOriginHeight")); }

    // Language 1 (the layer generator widens it to Xamarin C#).
    virtual bool isSwiftLanguage() const { return languageType_ == ZVCodeLanguageSwift; }
    bool useSwift3() const { return languageType_ == ZVCodeLanguageSwift; }
    bool isXamarinLanguage() const { return languageType_ == ZVCodeLanguageXamarin; }

    // ---- Numbers ----
    std::int64_t decimalPlace() const { return decimalPlace_; }
    // Also the fraction digits of the run's number text.
    void setDecimalPlace(std::int64_t v);
    // Coordinates: at most decimalPlace fraction digits.
    QString numberText(double value) const { return codegen::decimalText(value, int(decimalPlace_)); }
    QString floatNumberText(double value) const { return codegen::floatDecimalText(value, int(decimalPlace_)); }

    // ---- Run state ----
    bool textFinishedGenerated() const { return textFinishedGenerated_; }
    bool isGeneratingText() const { return !textFinishedGenerated_; }
    std::int64_t inCount() const { return inCount_; }
    std::int64_t outCount() const { return outCount_; }
    std::int64_t bracketCount() const { return bracketCount_; }
    void setBracketCount(std::int64_t v) { bracketCount_ = v; }
    const QString& contextVarName() const { return contextVarName_; }
    void setContextVarName(const QString& v) { contextVarName_ = v; }
    const QString& colorSpaceVarName() const { return colorSpaceVarName_; }
    void setColorSpaceVarName(const QString& v) { colorSpaceVarName_ = v; }
    std::set<QString>& definedVariables() { return definedVariables_; }

    // ---- Numbered names ----
    // A variable name unique in this run: the first use of a name answers it with its first
    // letter lower-cased, later uses answer the name as given followed by 2, 3 … (counted per
    // lower-cased key: "rectangle", "Rectangle", "rectangle" give rectangle, Rectangle2,
    // rectangle3). Names are sanitised identifiers first, and a number is skipped when a
    // shape's own name already took it, so every answer is new.
    QString sharedNumberedVarName(const QString& name);
    // The same after removing a trailing run of ASCII digits.
    QString setupNumberedNameOfName(const QString& name);
    void resetNumberedNames();

    // ---- Text buffer ----
    QString& generatedText() { return generatedText_; }
    const QString& generatedText() const { return generatedText_; }
    // The string and "\n", then `enterCount` further "\n".
    void appendStringToText(const QString& string, std::int64_t enterCount = 0);
    void appendEnterToTextCount(std::int64_t count);
    // "//// " and the text (line breaks flattened).
    void appendComment(const QString& string);
    void appendOpenBracket();
    void appendCloseBracket();

    // ---- Drawing code of shapes ----
    // What the export-code window asks for. The statements come from the path model's shapes;
    // until a generator has them these answer empty texts.
    using PathGroups = std::vector<std::shared_ptr<PMPathGroup>>;
    // The drawing-method form: the statements of the shapes, in order, as plain text.
    virtual QString generateTextFromPathContainers(const PathGroups& shapes);
    // The shape-layer form: the layers' declarations, the body of the layer set-up method and
    // the body of the path set-up method.
    virtual QString propertyDeclarationForPathContainers(const PathGroups& shapes, int tabCount);
    virtual QString setupShapeLayerTextForPathContainers(const PathGroups& shapes, int tabCount);
    virtual QString setupGeneratedPathForShapeLayerTextForPathContainers(const PathGroups& shapes, int tabCount);
    // The layer variable of every shape that becomes a layer, groups walked into, in order
    // (the names the shape-layer form declares).
    virtual QStringList shapeLayerVariableNamesForPathContainers(const PathGroups& shapes);

    // ---- Colouring ----
    // Colours drawing code in place with the drawing-code patterns in the light colours, and
    // sets the code font over the whole text. The layer-and-animation generator colours with
    // its own patterns.
    virtual void setupAttributedString(codegen::CodeAttributedText& text) const;
    // Word-list colouring: words of systemCodeColorStrings (a word with ":" counts up to it) in
    // "#853DAA", then every line beginning with "//" in "#118402".
    void setupCodeAttributesForAttributedString(codegen::CodeAttributedText& text) const;
    static const QStringList& systemCodeColorStrings();
    static const QStringList& userCodeColorStrings();

    // A change of a user default this generator follows.
    virtual void userDefaultDidChange(const QString& key, const ns::Value& newValue);

protected:
    bool textFinishedGenerated_ = true;
    std::int64_t inCount_ = 0;
    std::int64_t outCount_ = 0;
    std::int64_t bracketCount_ = 0;
    std::int32_t codeType_ = ZVCodeTypeIOS;
    std::int32_t languageType_ = ZVCodeLanguageObjC;
    std::int32_t propertyDeclareType_ = 0;
    bool useHexForColorString_ = false;
    bool useSwiftVersionAlternate_ = false;

private:
    std::shared_ptr<ns::UserDefaults> defaults_;
    std::shared_ptr<ns::Object::Observation> decimalPointObservation_;
    QString generatedText_;
    std::set<QString> definedVariables_;
    std::map<QString, std::int64_t> usedVariableNames_; // counted set by lower-cased-first key
    std::set<QString> handedOutNames_;
    bool useSpriteKitOrigin_ = false;
    bool useSinglePathOnly_ = false;
    std::int32_t codeDrawType_ = PMCodeDrawTypeDrawMethod;
    std::int32_t attributeDistanceType_ = PMAttributeDistanceAbsolute;
    std::int64_t decimalPlace_ = 3;
    double codeOriginHeight_ = 0;
    QString contextVarName_;
    QString colorSpaceVarName_;
    cg::Point codeOrigin_;
};
