#pragma once
// Row descriptors of the dynamic attribute tables (ZTDynamicTableViewController).
//
// An SPCellAttribute describes one row: the kind of cell that shows the value (SPCellType), the
// titles that label its components and name their keys, the path from the table's source
// object to the object holding those keys (the key-path hint, which may name the chosen variant
// of its node through "%popupAlone"), an optional value transformer, slider bounds, defaults,
// and, for generated code, how the property is addressed in each language. Rows that belong
// together are grouped in an SPNodeBaseAttribute; the fixed node of every script-drawn layer is
// ZVNodeAttribute (position, size, rotation), and the script properties of a layer give one row
// each (cellAttributesOfDrawableLayer).
//
// Derived values (the main title, the current variant of a "popupAlone" row) are worked out at
// the first read and stored, so a descriptor keeps answering the same once it has been shown.
#include "platform/cg/Geometry.h"
#include "platform/ns/Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class SPNodeBaseAttribute;
class ZVDrawableLayer;

enum SPCellType : int {
    SPCellTypeOneFloat = 0,
    SPCellTypeOneFloatAlt = 1,
    SPCellTypeTwoFloat = 2,
    SPCellTypeThreeFloat = 3,
    SPCellTypeOneFloatSlider = 4,
    SPCellTypeOneFloatFract = 5,
    SPCellTypeBool = 6,
    SPCellTypePopup = 7,
    SPCellTypeNone = 8,
    SPCellTypePopupAlone = 9,
    SPCellTypeColor = 10,
    SPCellTypeImage = 11,
    SPCellTypeText = 12,
    SPCellTypeLongText = 13,
    SPCellTypeHeader = 14,
    SPCellTypeCustom = 15,
};

// The cell identifier of a cell type; empty for type 8 and for anything outside 0 … 15.
QString cellIdentifierForCellType(int cellType);

class SPCellAttribute : public std::enable_shared_from_this<SPCellAttribute> {
public:
    static constexpr std::int64_t kNotFound = std::int64_t(cg::kNotFound);
    // Bit of `extraOptions`: a "popup" row binds its pop-up's selected index, not its title.
    static constexpr int kPopupBindsSelectedIndex = 2;
    static inline const QString kPopupAloneMarker = QStringLiteral("%popupAlone");
    static inline const QString kNodeNameMarker = QStringLiteral("%nodeName");

    SPCellAttribute() = default;
    virtual ~SPCellAttribute() = default;

    // ---- Factories ----
    static std::shared_ptr<SPCellAttribute> cellAttributeWithTitles(const QStringList& titles,
                                                                    const QStringList& shortTitles, int type,
                                                                    int valueRange);
    static std::shared_ptr<SPCellAttribute> cellAttributeWithTitle(const QString& title, const QString& shortTitle,
                                                                   int type, int valueRange);
    // One descriptor per entry of `titles` (a string or an array of strings), its type the
    // entry of `types` at the same index, its value range that of `valueRanges` or 0.
    static std::vector<std::shared_ptr<SPCellAttribute>> cellAttributesWithMultipleTitles(
        const ns::Array& titles, const ns::Array& types, const ns::Array& valueRanges = {});
    // "position", "name" and "rotation"; null for any other title.
    static std::shared_ptr<SPCellAttribute> celAttributeForMainTitle(const QString& title);
    // Main title and fixed cell identifier both `identifier`.
    static std::shared_ptr<SPCellAttribute> celAttributeForCellIdentifier(const QString& identifier);
    static std::shared_ptr<SPCellAttribute> positionAttribute();
    static std::shared_ptr<SPCellAttribute> rotationAttribute();
    static std::shared_ptr<SPCellAttribute> nameAttribute();
    static std::shared_ptr<SPCellAttribute> headerAttributeTitled(const QString& title);

    // ---- Fields ----
    bool dontEncloseStringValueInQuote() const { return dontEncloseStringValueInQuote_; }
    void setDontEncloseStringValueInQuote(bool v) { dontEncloseStringValueInQuote_ = v; }
    bool isHeaderCell() const { return headerCell_; }
    int extraOptions() const { return extraOptions_; }
    void setExtraOptions(int v) { extraOptions_ = v; }
    int celltype() const { return celltype_; }
    void setCelltype(int v) { celltype_ = v; }
    int valueRange() const { return valueRange_; }
    void setValueRange(int v) { valueRange_ = v; }
    int codeLanguage() const { return codeLanguage_; }
    void setCodeLanguage(int v) { codeLanguage_ = v; }
    // The row's title and identity in a table; the first title when never set.
    QString mainTitle();
    void setMainTitle(const QString& title) { mainTitle_ = title; }
    // The fixed identifier, else the one of the cell type.
    QString cellIdentifier() const;
    std::shared_ptr<SPNodeBaseAttribute> nodeAttributeOwner() const { return nodeAttributeOwner_.lock(); }
    void _setNodeAttributeOwner(const std::shared_ptr<SPNodeBaseAttribute>& owner) { nodeAttributeOwner_ = owner; }
    // The key appended to the base key path (see the class comment).
    QString key();
    void _setKey(const QString& key) { key_ = key; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const QStringList& titles() const { return titles_; }
    void setTitles(const QStringList& t) { titles_ = t; }
    const QStringList& shortTitles() const { return shortTitles_; }
    void setShortTitles(const QStringList& t) { shortTitles_ = t; }
    const QString& keypathHint() const { return keypathHint_; }
    void setKeypathHint(const QString& h) { keypathHint_ = h; }
    // The Objective-C hint when asked for Swift without a Swift hint.
    QString codeKeypathHint() const;
    void setCodeKeypathHint(const QString& h) { codeKeypathHint_ = h; }
    QString codeKeypathHintSwift() const;
    void setCodeKeypathHintSwift(const QString& h) { codeKeypathHintSwift_ = h; }
    const QString& transformerClassString() const { return transformerClassString_; }
    void setTransformerClassString(const QString& s) { transformerClassString_ = s; }
    QString popupAloneCurrentTitle();
    void setPopupAloneCurrentTitle(const QString& t) { popupAloneCurrentTitle_ = t; }
    std::int64_t indexOfPopupAloneCurrentTitle();
    const QStringList& popupCodeTitles() const { return popupCodeTitles_; }
    void setPopupCodeTitles(const QStringList& t) { popupCodeTitles_ = t; }
    const QStringList& popupCodeTitlesSwift() const { return popupCodeTitlesSwift_; }
    void setPopupCodeTitlesSwift(const QStringList& t);
    const QStringList& popupCodeTitlesSwiftOSX() const { return popupCodeTitlesSwiftOSX_; }
    void setPopupCodeTitlesSwiftOSX(const QStringList& t);
    const QString& overriddenCellIdentifier() const { return overriddenCellIdentifier_; }
    void setOverriddenCellIdentifier(const QString& s) { overriddenCellIdentifier_ = s; }
    ns::Value defaultValue();
    void setDefaultValue(const ns::Value& v) { defaultValue_ = v; }
    const ns::Array& defaultValues() const { return defaultValues_; }
    void setDefaultValues(const ns::Array& v) { defaultValues_ = v; }
    cg::Range range() const { return range_; }
    void setRange(cg::Range r) { range_ = r; }
    // Minimum = location, maximum = length.
    cg::Range sliderRange() const { return sliderRange_; }
    void setSliderRange(cg::Range r) { sliderRange_ = r; }

    // ---- Derived ----
    QString keypathHintWithExtraCheck();
    QString codeKeypathHintWithExtraCheck();
    // The label under component `index`; nothing past the last title.
    std::optional<QString> displayTitleAtIndex(std::int64_t index) const;
    virtual std::optional<QString> propertyName();
    static QString prefixPathWithNodeName() { return kNodeNameMarker; }
    QString fullCodeKeypathForLanguage(int language, const QString& key);
    std::optional<QString> popupCodeTitleForIndex(std::int64_t index, int language, int platform) const;
    void updateCodeKeypathHintByChangingString(const QString& from, const QString& to);
    QString description() { return QStringLiteral("mainTitle = %1").arg(mainTitle()); }

private:
    // The first row of the owning node when it is a "popupAlone" row (itself included).
    std::shared_ptr<SPCellAttribute> popupAloneRow() const;

    bool dontEncloseStringValueInQuote_ = false;
    bool headerCell_ = false;
    int extraOptions_ = 0;
    int celltype_ = 0;
    int valueRange_ = 0;
    int codeLanguage_ = 0;
    QString mainTitle_;
    QString cellIdentifier_;
    std::weak_ptr<SPNodeBaseAttribute> nodeAttributeOwner_;
    QString key_;
    QString title_;
    QStringList titles_;
    QStringList shortTitles_;
    QString keypathHint_;
    QString codeKeypathHint_;
    QString transformerClassString_;
    QString popupAloneCurrentTitle_;
    QStringList popupCodeTitles_;
    QStringList popupCodeTitlesSwift_;
    QStringList popupCodeTitlesSwiftOSX_;
    QString overriddenCellIdentifier_;
    ns::Value defaultValue_;
    ns::Array defaultValues_;
    QString codeKeypathHintSwift_;
    cg::Range range_;
    cg::Range sliderRange_;
};

// A property whose value is a fixed text (kept for callers; nothing here makes one).
class SPFixedCellAttribute : public SPCellAttribute {
public:
    static std::shared_ptr<SPFixedCellAttribute> cellAttributeWithProperty(const QString& property,
                                                                           const QString& valueString);
    const QString& property() const { return property_; }
    void setProperty(const QString& p) { property_ = p; }
    const QString& valueString() const { return valueString_; }
    void setValueString(const QString& v) { valueString_ = v; }
    std::optional<QString> propertyName() override { return property_; }

private:
    QString property_;
    QString valueString_;
};

class SPNodeBaseAttribute : public std::enable_shared_from_this<SPNodeBaseAttribute> {
public:
    virtual ~SPNodeBaseAttribute() = default;
    virtual const std::vector<std::shared_ptr<SPCellAttribute>>& attributes() const { return attributes_; }
    // Key-path components that are optional in Swift (a "?" follows them in Swift hints).
    virtual QStringList defaultOptionalKeypathSwift() const { return {}; }
    // Value i becomes the default of row i; surplus values are ignored.
    void setDefaultAttributeValues(const ns::Array& values);
    void updateAllLanguagesCodeKeypathUsingDefault();

protected:
    std::vector<std::shared_ptr<SPCellAttribute>> attributes_;
};

// The fixed rows of a script-drawn layer: position ("xPos", "yPos"), size ("width", "height")
// and rotation (a 0 … 360 slider), read and written directly on the inspected layer.
class ZVNodeAttribute : public SPNodeBaseAttribute {
public:
    static std::shared_ptr<ZVNodeAttribute> initWithDefaultDrawableLayerType();
};

// The cell type of a script property's type string: "number" 5, "color" 10, "bool" 6,
// "text" 12, anything else (a differently spelt word, or not a string at all) 0.
int cellTypeForTypeString(const ns::Value& type);
// One row per script property of the layer that has a name and a type, in key-pair order,
// each editing that property on the live layer (key-path hint "layer").
std::vector<std::shared_ptr<SPCellAttribute>> cellAttributesOfDrawableLayer(const ZVDrawableLayer& layer);
