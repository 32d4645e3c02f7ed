// The own class of a script-drawn layer: its header and implementation from the bundle's
// "DrawableLayer" templates, with its script properties, the set-up of the layers under it,
// their path methods and the user's drawing script.
#include "codeemit/ZVDrawableClassCode.h"

#include "codeemit/ZVLayerCode.h"
#include "codeemit/ZVSceneCodeWriter.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/IdentifierSanitizer.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVPathGroup.h"

#include <utility>
#include <vector>

using codegen::CodeText;
using codegen::fill;

namespace {

// Every placeholder replaced in one pass over the template: text put in (the user's script, a
// literal of a layer's text) is never searched for placeholders again.
QString fillPlaceholders(const QString& text, const std::vector<std::pair<QString, QString>>& replacements) {
    QString out;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype best = -1;
        const std::pair<QString, QString>* chosen = nullptr;
        for (const auto& r : replacements) {
            const qsizetype found = text.indexOf(r.first, at);
            if (found >= 0 && (best < 0 || found < best)) {
                best = found;
                chosen = &r;
            }
        }
        if (!chosen) {
            out += QStringView(text).mid(at);
            break;
        }
        out += QStringView(text).mid(at, best - at);
        out += chosen->second;
        at = best + chosen->first.size();
    }
    return out;
}

QString entryText(const ns::Value& pair, const char* key) {
    const ns::Dictionary entries = pair.toDictionary();
    const auto it = entries.find(QString::fromLatin1(key));
    return it != entries.end() && it->second.kind() == ns::ValueKind::String ? it->second.toString() : QString();
}

} // namespace

// ---- Script properties ----

std::optional<QString> ZVDrawableClassCode::cocoaTypeFromType(const QString& type, std::int32_t codeType) {
    const bool ios = codeType == ZVCodeTypeIOS;
    if (type == u"number")
        return QStringLiteral("CGFloat");
    if (type == u"bool")
        return QStringLiteral("BOOL");
    if (type == u"color")
        return ios ? QStringLiteral("UIColor *") : QStringLiteral("NSColor *");
    if (type == u"text")
        return QStringLiteral("NSString *");
    // A path property holds the platform's bezier path (a declaration without a type would not
    // compile).
    if (type == u"path")
        return ios ? QStringLiteral("UIBezierPath *") : QStringLiteral("NSBezierPath *");
    return std::nullopt;
}

std::optional<QString> ZVDrawableClassCode::propertyAttributeFromType(const QString& type, bool* objectType) {
    std::optional<QString> attribute;
    if (type.contains(QLatin1String("number")) || type.contains(QLatin1String("bool")))
        attribute = QStringLiteral("assign");
    else if (type.contains(QLatin1String("color")) || type.contains(QLatin1String("path")))
        attribute = QStringLiteral("strong");
    else if (type.contains(QLatin1String("text")))
        attribute = QStringLiteral("copy");
    if (objectType)
        *objectType = attribute && *attribute != QStringLiteral("assign");
    return attribute;
}

QStringList ZVDrawableClassCode::propertyNames() const {
    QStringList names;
    for (const ns::Value& pair : l_.keyPairs()) {
        const QString name = entryText(pair, "property");
        // Names become members and locals of the class: identifiers only, each once, and never
        // the names the drawing method already uses.
        if (!isValidIdentifier(name) || names.contains(name) || name == u"presentationLayer" || name == u"ctx" ||
            name == u"key")
            continue;
        names.append(name);
    }
    return names;
}

QString ZVDrawableClassCode::propertiesDeclarationStringOfCodeType(std::int32_t codeType) const {
    const QStringList names = propertyNames();
    QStringList lines;
    for (const ns::Value& pair : l_.keyPairs()) {
        const QString name = entryText(pair, "property");
        const QString type = entryText(pair, "type");
        if (!names.contains(name) || type.isEmpty())
            continue;
        const auto attribute = propertyAttributeFromType(type);
        const auto cocoa = cocoaTypeFromType(type, codeType);
        if (!attribute || !cocoa)
            continue;
        lines.append(fill(QStringLiteral("@property (nonatomic, %@) %@ %@%@;"), {*attribute, *cocoa, QString(), name}));
    }
    return lines.join(u'\n');
}

QString ZVDrawableClassCode::presentationLayerPropertyStringsClassName(const QString& className,
                                                                       std::int32_t codeType) const {
    QString text = g_.declareStringWithClassName(className, QStringLiteral("presentationLayer"),
                                                 QStringLiteral("self.presentationLayer ? self.presentationLayer : self"), true) +
                   u'\n';
    const QStringList names = propertyNames();
    for (const ns::Value& pair : l_.keyPairs()) {
        const QString name = entryText(pair, "property");
        const auto cocoa = cocoaTypeFromType(entryText(pair, "type"), codeType);
        if (!names.contains(name) || !cocoa)
            continue;
        text += g_.declareStringWithClassName(*cocoa, name, QStringLiteral("presentationLayer.") + name, false) + u'\n';
    }
    return text + u'\n';
}

// ---- The class files ----

QString ZVSceneCodeWriter::generateHeaderFileFromDrawableLayerPathGroup(ZVPathGroup& layer) {
    // The class is Objective-C in every run (its template and the user's script are), so a
    // Swift run needs its header as much as an Objective-C one: the folder's bridging header
    // imports it.
    const auto live = std::dynamic_pointer_cast<ZVDrawableLayer>(layer.layer());
    ZVCodeGenerator::DrawableClassRun run(g_);
    const QString className = g_.drawableClassNameForLayer(&layer);
    const bool mac = g_.codeType() == ZVCodeTypeMacOS;
    QString text = g_.originalDrawableHeaderText();
    if (mac)
        text.replace(QStringLiteral("#import <UIKit/UIKit.h>"), QStringLiteral("#import <Cocoa/Cocoa.h>"));
    const QString properties = live ? ZVDrawableClassCode(g_, *live).propertiesDeclarationStringOfCodeType(g_.codeType()) : QString();
    std::vector<std::pair<QString, QString>> replacements{{QStringLiteral("<className>"), className},
                                                          {QStringLiteral("//property"), properties}};
    if (mac)
        replacements.push_back({QStringLiteral("UIView"), QStringLiteral("NSView")});
    return fillPlaceholders(text, replacements);
}

std::optional<QString> ZVSceneCodeWriter::generateImplementationFileFromDrawableLayerPathGroup(ZVPathGroup* layer) {
    if (!layer)
        return std::nullopt;
    // A Swift folder has no Objective-C helper class: the class imports the categories it uses.
    const bool swiftFolder = g_.isSwiftLanguage();
    ZVCodeGenerator::DrawableClassRun run(g_);
    ZVPathGroup* const savedOwner = drawableOwner_;
    drawableOwner_ = layer;
    const QString className = g_.drawableClassNameForLayer(layer);
    const auto live = std::dynamic_pointer_cast<ZVDrawableLayer>(layer->layer());

    QStringList names;
    QString display;
    if (live) {
        const ZVDrawableClassCode code(g_, *live);
        names = code.propertyNames();
        // The user's script is code by design and goes into the drawing method as written; a
        // comment marks where it starts. Without a script the prologue would only declare
        // locals nothing reads.
        if (!live->drawScript().trimmed().isEmpty())
            display = code.presentationLayerPropertyStringsClassName(className, g_.codeType()) +
                      QStringLiteral("// Drawing script of the layer, inserted as written\n") + live->drawScript();
    }
    QStringList keyTests;
    for (const QString& name : names)
        keyTests.append(g_.stringIsEqualToString(name, QStringLiteral("key")));

    QStringList setups, paths;
    for (const auto& child : layer->children()) {
        const auto scene = std::dynamic_pointer_cast<ZVPathGroup>(child);
        if (!scene)
            continue;
        if (const CodeText text = setupLayersStringForPathGroup(*scene, true, 0))
            setups.append(*text);
        if (scene->layerType() == ZVLayerKindShape)
            if (const CodeText method = ZVLayerCode(g_, *scene).bezierPathStringEnclosedInMethodBracket(); method && !method->isEmpty())
                paths.append(*method);
    }
    drawableOwner_ = savedOwner;

    QString text = g_.originalDrawableImplementationText();
    // Without script properties there is nothing to declare dynamic and no key that redraws.
    if (names.isEmpty())
        text.remove(QStringLiteral("@dynamic <dynamic>;\n"));
    if (swiftFolder)
        text.replace(QStringLiteral("#import \"ZVMethod.h\""),
                     QStringLiteral("#import \"") + g_.categoryFileBaseName() + QStringLiteral(".h\""));
    text = fillPlaceholders(text, {{QStringLiteral("<className>"), className},
                                   {QStringLiteral("// Initialization code"), g_.methodSelf(QStringLiteral("setupLayers"))},
                                   {QStringLiteral("<dynamic>"), names.join(QStringLiteral(", "))},
                                   {QStringLiteral("<dynamicKey>"), keyTests.isEmpty() ? QStringLiteral("NO") : keyTests.join(QStringLiteral(" || "))},
                                   {QStringLiteral("//display"), display},
                                   {QStringLiteral("//Setup Layers"), setups.join(QStringLiteral("\n\n"))},
                                   {QStringLiteral("//Bezier Path"), paths.join(QString())}});
    return g_.appendTabWhenBracketForMutableString(text, false);
}
