/*
 * Builds row descriptors through static factories and works out what is asked of them later: cell
 * identifier, key, labels, default and key paths. An explicit key or cell identifier wins over the
 * derived one. The main title and the current pop-up title are stored at the first read, so titles
 * belong in place before that. Rows of one node share the variant held by its first row, which
 * fills "%popupAlone" in hints and picks among several defaults. For code, the hint is set first,
 * its Swift form is derived from it, and the property name is cut out behind "%nodeName".
 */
#include "inspector/SPCellAttribute.h"

#include "layers/ZVDrawableLayer.h"

namespace {

const QString kPosition = QStringLiteral("position");
const QString kRotation = QStringLiteral("rotation");

// "shadowBlurRadius" → "shadow": the text before the first capital letter after the first.
QString firstWordOfCamelCase(const QString& text) {
    // Starts at 1 so that a leading capital does not end the word at once: "Radius" stays whole,
    // while "cornerRadius" gives "corner".
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text.at(i).isUpper())
            return text.left(i);
    return text;
}

// Swift allows enum cases in a short form, so "linear" becomes ".linear". The dot is added
// unconditionally, so callers pass bare names.
QStringList withLeadingDots(const QStringList& titles) {
    QStringList out;
    out.reserve(titles.size());
    for (const QString& t : titles)
        out << QLatin1Char('.') + t;
    return out;
}

} // namespace

QString cellIdentifierForCellType(int cellType) {
    // Indexed by the SPCellType value: order and length must follow the enum, and the upper bound
    // tested below must follow the length.
    static const char* const kIdentifiers[] = {"oneFloat",   "oneFloat", "twoFloat", "threeFloat", "oneFloatSlider",
                                               "oneFloatFract", "bool",  "popup",    nullptr,      "popupAlone",
                                               "color",      "image",    "text",     "longText",   "bool",
                                               "custom"};
    if (cellType < 0 || cellType > 15 || !kIdentifiers[cellType])
        return {};
    return QString::fromLatin1(kIdentifiers[cellType]);
}

// ---- Factories ----

std::shared_ptr<SPCellAttribute> SPCellAttribute::cellAttributeWithTitles(const QStringList& titles,
                                                                          const QStringList& shortTitles, int type,
                                                                          int valueRange) {
    auto a = std::make_shared<SPCellAttribute>();
    a->titles_ = titles;
    a->shortTitles_ = shortTitles;
    a->celltype_ = type;
    a->valueRange_ = valueRange;
    return a;
}

std::shared_ptr<SPCellAttribute> SPCellAttribute::cellAttributeWithTitle(const QString& title,
                                                                         const QString& shortTitle, int type,
                                                                         int valueRange) {
    auto a = std::make_shared<SPCellAttribute>();
    a->title_ = title;
    a->shortTitles_ = {shortTitle};
    a->celltype_ = type;
    a->valueRange_ = valueRange;
    return a;
}

std::vector<std::shared_ptr<SPCellAttribute>> SPCellAttribute::cellAttributesWithMultipleTitles(
    const ns::Array& titles, const ns::Array& types, const ns::Array& valueRanges) {
    std::vector<std::shared_ptr<SPCellAttribute>> out;
    out.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        QStringList rowTitles;
        // A nested array makes one row with several components, a plain entry a row with one:
        // {{"width", "height"}, "rotation"} gives two rows, with two titles and one.
        if (titles[i].isCollection()) {
            for (const ns::Value& t : titles[i].toArray())
                rowTitles << t.toString();
        } else {
            rowTitles << titles[i].toString();
        }
        // `types` and `valueRanges` may be shorter than `titles`: rows past their end get type 0,
        // a single float, and range 0.
        const int type = i < types.size() ? int(types[i].toInteger()) : 0;
        const int range = i < valueRanges.size() ? int(valueRanges[i].toInteger()) : 0;
        out.push_back(cellAttributeWithTitles(rowTitles, {}, type, range));
    }
    return out;
}

std::shared_ptr<SPCellAttribute> SPCellAttribute::celAttributeForMainTitle(const QString& title) {
    if (title == kPosition)
        return positionAttribute();
    if (title == QStringLiteral("name"))
        return nameAttribute();
    if (title == kRotation)
        return rotationAttribute();
    return nullptr;
}

std::shared_ptr<SPCellAttribute> SPCellAttribute::celAttributeForCellIdentifier(const QString& identifier) {
    auto a = std::make_shared<SPCellAttribute>();
    // The cell type stays 0, but cellIdentifier() prefers the stored identifier, so the row does
    // not come out as "oneFloat".
    a->mainTitle_ = identifier;
    a->cellIdentifier_ = identifier;
    return a;
}

std::shared_ptr<SPCellAttribute> SPCellAttribute::positionAttribute() {
    auto a = cellAttributeWithTitles({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, {},
                                     SPCellTypeThreeFloat, 1);
    // Without a main title this row would fall back to "x", its first component; key() would then
    // return "x" and defaultValue() would not recognise a position row.
    a->mainTitle_ = kPosition;
    a->keypathHint_ = QStringLiteral("node.position");
    return a;
}

std::shared_ptr<SPCellAttribute> SPCellAttribute::rotationAttribute() {
    auto a = cellAttributeWithTitles({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, {},
                                     SPCellTypeThreeFloat, 1);
    a->mainTitle_ = kRotation;
    a->keypathHint_ = QStringLiteral("node.rotation");
    a->transformerClassString_ = QStringLiteral("PMDegreeToRadianTransformer");
    return a;
}

std::shared_ptr<SPCellAttribute> SPCellAttribute::nameAttribute() {
    return cellAttributeWithTitles({QStringLiteral("name")}, {}, SPCellTypeText, 0);
}

std::shared_ptr<SPCellAttribute> SPCellAttribute::headerAttributeTitled(const QString& title) {
    auto a = cellAttributeWithTitles({QStringLiteral("title")}, {}, SPCellTypeHeader, 0);
    // The flag has no setter, so this factory is the one place where isHeaderCell() becomes true.
    // The heading text travels in the main title.
    a->headerCell_ = true;
    a->mainTitle_ = title;
    return a;
}

// ---- Fields ----

QString SPCellAttribute::mainTitle() {
    // The fallback is stored, so a later setTitles() no longer changes the main title;
    // setMainTitle() still does.
    if (mainTitle_.isEmpty() && !titles_.isEmpty())
        mainTitle_ = titles_.first();
    return mainTitle_;
}

QString SPCellAttribute::cellIdentifier() const {
    return cellIdentifier_.isEmpty() ? cellIdentifierForCellType(celltype_) : cellIdentifier_;
}

// An explicit key wins. Rows of two or three floats and pop-ups use the main title, because no
// single entry of titles_ stands for the whole row; other rows use the first title. Titles "x",
// "y", "z" with main title "rotation" give "rotation"; a one-float row titled "radius" gives
// "radius".
QString SPCellAttribute::key() {
    if (!key_.isEmpty())
        return key_;
    if (celltype_ == SPCellTypeTwoFloat || celltype_ == SPCellTypeThreeFloat || celltype_ == SPCellTypePopup)
        return mainTitle();
    return titles_.isEmpty() ? QString() : titles_.first();
}

QString SPCellAttribute::codeKeypathHint() const {
    // Language 1 selects the Swift hint; fullCodeKeypathForLanguage() switches to its language for
    // the length of one lookup.
    if (codeLanguage_ == 1 && !codeKeypathHintSwift_.isEmpty())
        return codeKeypathHintSwift_;
    return codeKeypathHint_;
}

QString SPCellAttribute::codeKeypathHintSwift() const {
    // This cannot recurse: codeKeypathHint() reads the Swift field directly and does not call back
    // here.
    return codeKeypathHintSwift_.isEmpty() ? codeKeypathHint() : codeKeypathHintSwift_;
}

void SPCellAttribute::setPopupCodeTitlesSwift(const QStringList& t) { popupCodeTitlesSwift_ = withLeadingDots(t); }

void SPCellAttribute::setPopupCodeTitlesSwiftOSX(const QStringList& t) { popupCodeTitlesSwiftOSX_ = withLeadingDots(t); }

std::shared_ptr<SPCellAttribute> SPCellAttribute::popupAloneRow() const {
    // Inside a node only the front row counts, so a pop-up-alone row further down gets null even
    // when it asks about itself. A row stands for itself only without an owner, or once the weakly
    // held owner is gone.
    if (std::shared_ptr<SPNodeBaseAttribute> node = nodeAttributeOwner()) {
        const auto& rows = node->attributes();
        if (!rows.empty() && rows.front()->celltype_ == SPCellTypePopupAlone)
            return rows.front();
        return nullptr;
    }
    if (celltype_ == SPCellTypePopupAlone)
        return std::const_pointer_cast<SPCellAttribute>(shared_from_this());
    return nullptr;
}

QString SPCellAttribute::popupAloneCurrentTitle() {
    if (celltype_ == SPCellTypePopupAlone) {
        if (popupAloneCurrentTitle_.isEmpty() && !titles_.isEmpty())
            popupAloneCurrentTitle_ = titles_.first();
        return popupAloneCurrentTitle_;
    }
    std::shared_ptr<SPCellAttribute> first = popupAloneRow();
    // The row found is itself of the pop-up-alone type, so this call ends in the branch above and
    // goes no deeper.
    return first && first.get() != this ? first->popupAloneCurrentTitle() : QString();
}

std::int64_t SPCellAttribute::indexOfPopupAloneCurrentTitle() {
    std::shared_ptr<SPCellAttribute> first = popupAloneRow();
    if (!first)
        return kNotFound;
    // The search runs in the variant row's own titles, not in this row's, because the result
    // numbers the variants. A current title set from outside that is not among them gives
    // kNotFound.
    const qsizetype i = first->titles_.indexOf(first->popupAloneCurrentTitle());
    return i < 0 ? kNotFound : std::int64_t(i);
}

ns::Value SPCellAttribute::defaultValue() {
    if (!defaultValue_.isNilOrNull())
        return defaultValue_;
    // Position and rotation rows return their unset value before the per-variant list is looked
    // at.
    if (celltype_ == SPCellTypeThreeFloat && (key() == kPosition || key() == kRotation))
        return defaultValue_;
    if (!defaultValues_.empty()) {
        const std::int64_t i = indexOfPopupAloneCurrentTitle();
        // One default per variant: with variants "box" and "sphere" and "sphere" current, entry 1
        // is returned. If the list holds just one entry, the result is an empty value.
        if (i == kNotFound || i < 0 || std::size_t(i) >= defaultValues_.size())
            return {};
        return defaultValues_[std::size_t(i)];
    }
    return defaultValue_;
}

// ---- Derived ----

QString SPCellAttribute::keypathHintWithExtraCheck() {
    // Works on a copy, so the stored hint keeps its marker and follows a later change of variant.
    // Only the first marker is replaced: "node.%popupAlone" becomes "node.sphere" while "sphere"
    // is current, and "node." when there is no variant row.
    QString hint = keypathHint_;
    if (const qsizetype at = hint.indexOf(kPopupAloneMarker); at >= 0)
        hint.replace(at, kPopupAloneMarker.size(), popupAloneCurrentTitle());
    return hint;
}

QString SPCellAttribute::codeKeypathHintWithExtraCheck() {
    // Goes through the getter rather than the field, so the current code language decides which
    // hint is expanded.
    QString hint = codeKeypathHint();
    if (const qsizetype at = hint.indexOf(kPopupAloneMarker); at >= 0)
        hint.replace(at, kPopupAloneMarker.size(), popupAloneCurrentTitle());
    return hint;
}

std::optional<QString> SPCellAttribute::displayTitleAtIndex(std::int64_t index) const {
    if (index < 0 || index >= titles_.size())
        return std::nullopt;
    const QString& t = titles_.at(index);
    // Once a row has short titles, the camel-case shortening below is off: a missing or empty
    // short title shows the full one. Without short titles, "widthSegmentCount" is shown as
    // "width".
    if (!shortTitles_.isEmpty()) {
        if (index < shortTitles_.size() && !shortTitles_.at(index).isEmpty())
            return shortTitles_.at(index);
        return t;
    }
    if (t.endsWith(QStringLiteral("SegmentCount")) || t.endsWith(QStringLiteral("Radius")))
        return firstWordOfCamelCase(t);
    return t;
}

std::optional<QString> SPCellAttribute::propertyName() {
    const QString hint = codeKeypathHintWithExtraCheck();
    const qsizetype at = hint.indexOf(kNodeNameMarker);
    if (at < 0)
        return std::nullopt;
    // The separator after the marker is skipped.
    const qsizetype start = at + kNodeNameMarker.size() + 1;
    // The marker has 9 characters, so in "%nodeName.position" the name starts at 10. A hint that
    // ends with the marker starts past its end and has no name; one that ends with the separator
    // yields an empty name.
    if (start > hint.size())
        return std::nullopt;
    QString name = hint.mid(start);
    // In "%nodeName?.position" the skipped character is the "?", which leaves ".position"; the dot
    // is dropped here.
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name;
}

QString SPCellAttribute::fullCodeKeypathForLanguage(int language, const QString& key) {
    // propertyName() takes no language, so it is handed over through the member, which is 0
    // afterwards. With "%nodeName.geometry" as the hint, key "width" gives "geometry.width";
    // without a name the bare key is returned.
    codeLanguage_ = language;
    const std::optional<QString> name = propertyName();
    codeLanguage_ = 0;
    return name && !name->isEmpty() ? *name + QLatin1Char('.') + key : key;
}

std::optional<QString> SPCellAttribute::popupCodeTitleForIndex(std::int64_t index, int language, int platform) const {
    // The base list is the gate for both languages: while it is empty, Swift titles are not
    // consulted either.
    if (popupCodeTitles_.isEmpty())
        return std::nullopt;
    const QStringList* list = &popupCodeTitles_;
    if (language == 1 && !popupCodeTitlesSwift_.isEmpty())
        list = &popupCodeTitlesSwift_;
    if (language == 1 && platform == 1 && !popupCodeTitlesSwiftOSX_.isEmpty())
        list = &popupCodeTitlesSwiftOSX_;
    // The index is checked against the list chosen above, whose length may differ from that of the
    // base list.
    if (index == kNotFound || index < 0 || index >= list->size())
        return std::nullopt;
    return list->at(index);
}

void SPCellAttribute::updateCodeKeypathHintByChangingString(const QString& from, const QString& to) {
    // Starts again from the table's hint, so earlier replacements do not pile up: "node.position"
    // with "node" changed to "%nodeName" gives "%nodeName.position". The Swift hint is not touched
    // and has to be derived afterwards.
    codeKeypathHint_ = keypathHint_;
    if (!from.isEmpty())
        codeKeypathHint_.replace(from, to);
}

std::shared_ptr<SPFixedCellAttribute> SPFixedCellAttribute::cellAttributeWithProperty(const QString& property,
                                                                                     const QString& valueString) {
    auto a = std::make_shared<SPFixedCellAttribute>();
    a->property_ = property;
    a->valueString_ = valueString;
    return a;
}

// ---- Node attributes ----

void SPNodeBaseAttribute::setDefaultAttributeValues(const ns::Array& values) {
    const auto& rows = attributes();
    for (std::size_t i = 0; i < rows.size() && i < values.size(); ++i)
        rows[i]->setDefaultValue(values[i]);
}

void SPNodeBaseAttribute::updateAllLanguagesCodeKeypathUsingDefault() {
    const QStringList optional = defaultOptionalKeypathSwift();
    for (const auto& row : attributes()) {
        const QString hint = row->codeKeypathHint();
        if (hint.isEmpty()) {
            // Clears a Swift hint left from before, so that it cannot outlive the hint it was
            // derived from.
            row->setCodeKeypathHintSwift(QString());
            continue;
        }
        QStringList parts = hint.split(QLatin1Char('.'));
        // Whole components are compared: with "geometry" optional, "node.geometry.width" becomes
        // "node.geometry?.width".
        for (QString& part : parts)
            if (optional.contains(part))
                part += QLatin1Char('?');
        row->setCodeKeypathHintSwift(parts.join(QLatin1Char('.')));
    }
}

std::shared_ptr<ZVNodeAttribute> ZVNodeAttribute::initWithDefaultDrawableLayerType() {
    auto node = std::make_shared<ZVNodeAttribute>();
    // Y as the target platform measures it, as the inspector's own position row shows it:
    // from the canvas's top edge for iOS code.
    const ns::Array titles{ns::Value(ns::Array{ns::Value(QStringLiteral("xPos")), ns::Value(QStringLiteral("yPosInvertIfIOS"))}),
                           ns::Value(ns::Array{ns::Value(QStringLiteral("width")), ns::Value(QStringLiteral("height"))}),
                           ns::Value(QStringLiteral("rotation"))};
    const ns::Array types{ns::Value(int(SPCellTypeTwoFloat)), ns::Value(int(SPCellTypeTwoFloat)),
                          ns::Value(int(SPCellTypeOneFloatSlider))};
    node->attributes_ = SPCellAttribute::cellAttributesWithMultipleTitles(titles, types);
    node->attributes_[0]->setMainTitle(kPosition);
    // Only the labels change; titles_ keeps "xPos" and "yPosInvertIfIOS".
    node->attributes_[0]->setShortTitles({QStringLiteral("x"), QStringLiteral("y")});
    node->attributes_[1]->setMainTitle(QStringLiteral("size"));
    node->attributes_[2]->setMainTitle(kRotation);
    node->attributes_[2]->setRange({0, 360});
    node->attributes_[2]->setSliderRange({0, 360});
    // Three rows exist, so the first three values take effect: position and size get null, which
    // counts as no default, and rotation gets 0.
    node->setDefaultAttributeValues({ns::Value::null(), ns::Value::null(), ns::Value(0), ns::Value(0), ns::Value(1),
                                     ns::Value(100), ns::Value(false), ns::Value(10), ns::Value(0), ns::Value(0),
                                     ns::Value(0)});
    node->updateAllLanguagesCodeKeypathUsingDefault();
    return node;
}

// ---- Script properties ----

int cellTypeForTypeString(const ns::Value& type) {
    if (type.kind() != ns::ValueKind::String)
        return SPCellTypeOneFloat;
    // The comparison is exact and case-sensitive, so "Number" ends up as type 0, not 5.
    const QString t = type.toString();
    if (t == QStringLiteral("number"))
        return SPCellTypeOneFloatFract;
    if (t == QStringLiteral("color"))
        return SPCellTypeColor;
    if (t == QStringLiteral("bool"))
        return SPCellTypeBool;
    if (t == QStringLiteral("text"))
        return SPCellTypeText;
    return SPCellTypeOneFloat;
}

std::vector<std::shared_ptr<SPCellAttribute>> cellAttributesOfDrawableLayer(const ZVDrawableLayer& layer) {
    ns::Array titles;
    ns::Array types;
    for (const ns::Value& pair : layer.keyPairs()) {
        const ns::Dictionary& d = pair.toDictionary();
        const auto property = d.find(QStringLiteral("property"));
        const auto type = d.find(QStringLiteral("type"));
        // Titles and types are matched by index later, so an incomplete pair is left out of both
        // lists; adding only one half would shift the types of the rows after it.
        if (property == d.end() || type == d.end() || property->second.isNilOrNull() || type->second.isNilOrNull())
            continue;
        titles.push_back(property->second);
        types.push_back(ns::Value(cellTypeForTypeString(type->second)));
    }
    std::vector<std::shared_ptr<SPCellAttribute>> rows = SPCellAttribute::cellAttributesWithMultipleTitles(titles, types);
    // These rows have a single title, the property name, which key() returns: hint "layer" and
    // property "speed" together address the layer's "speed".
    for (const auto& row : rows)
        row->setKeypathHint(QStringLiteral("layer"));
    return rows;
}
