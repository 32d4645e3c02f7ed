/*
 * Turns one particle cell into the source text that builds it, in Swift or Objective-C. The main
 * method collects a declaration and an optional text for each property, drops the absent ones,
 * then recurses into the cells this one emits and finally hands them to their parent. The property
 * writers all pass through one helper that applies two attribute options: leaving defaults out,
 * and writing a whole assignment instead of a bare value. Variable names come from the generator's
 * identifier table, keyed by the cell object, so a parent can name a child after that child's text
 * is written.
 */
#include "codeemit/ZVEmitterCellCode.h"

#include "codeemit/ZVLayerCode.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeGenerator.h"
#include "platform/ca/EmitterCell.h"

using codegen::CodeText;
using codegen::fill;

// The generator and the owner are held by reference and must outlive this object. The cell is
// shared, but it is dereferenced without a test, so it must not be null.
ZVEmitterCellCode::ZVEmitterCellCode(ZVCodeGenerator& generator, const ZVLayerCode& owner,
                                     const std::shared_ptr<ca::EmitterCell>& cell)
    : g_(generator), owner_(owner), cell_(cell) {}

bool ZVEmitterCellCode::skipDefaults() const { return (g_.attributeOptions() & ZVCodeAttributeSkipDefaults) != 0; }
bool ZVEmitterCellCode::statementForm() const { return (g_.attributeOptions() & ZVCodeAttributeSetStatement) != 0; }

QString ZVEmitterCellCode::varName() const {
    // The cell's address is the key, so a second ZVEmitterCellCode made for the same cell asks for
    // the same table entry. The trimmed name is only a suggestion, with "cell" as the fallback.
    return g_.identifierForObject(cell_.get(), QStringLiteral("emitterCell"), cell_->name().trimmed(), QStringLiteral("cell"));
}

CodeText ZVEmitterCellCode::setWithSelfVarnameOfProperty(const QString& property, const CodeText& value) const {
    // An absent value stays absent, so a property that was left out never becomes an assignment
    // with nothing on its right side.
    if (!value)
        return std::nullopt;
    return fill(QStringLiteral("%@.%@ = %@%@"), {varName(), property, *value, g_.isSwiftLanguage() ? QString() : QStringLiteral(";")});
}

CodeText ZVEmitterCellCode::property(const QString& name, const QString& value, bool atDefault) const {
    // The two options are independent: the first decides whether the property appears at all, the
    // next line whether it appears as "cell.scale = 2;" or just as "2".
    if (atDefault && skipDefaults())
        return std::nullopt;
    return statementForm() ? setWithSelfVarnameOfProperty(name, value) : CodeText(value);
}

CodeText ZVEmitterCellCode::numberString(const QString& name, double value, bool atDefault) const {
    // atDefault was decided by the caller on the number itself, so a value that merely rounds to
    // the default in the text is still written.
    return property(name, owner_.valueText().stringFoundationValFromNumber(value, 2), atDefault);
}

CodeText ZVEmitterCellCode::nameString() const {
    // The default test for the name is made here on the raw string, which is why property() is
    // told false: once quoted, an empty name is no longer empty text.
    if (skipDefaults() && cell_->name().isEmpty())
        return std::nullopt;
    return property(QStringLiteral("name"), g_.stringFromText(cell_->name()), false);
}

QString ZVEmitterCellCode::imageNamedString(const QString& nameText) const {
    // nameText goes in as it stands, so it must already be a quoted and escaped literal.
    const QString imageClass = g_.codeType() == ZVCodeTypeMacOS ? QStringLiteral("NSImage") : QStringLiteral("UIImage");
    return g_.isSwiftLanguage() ? fill(QStringLiteral("%@(named:%@)"), {imageClass, nameText})
                                : fill(QStringLiteral("[%@ imageNamed:%@]"), {imageClass, nameText});
}

CodeText ZVEmitterCellCode::contentsString() const {
    const ns::Value name = cell_->valueForKey(QStringLiteral("imageName"));
    // A cell whose "imageName" is unset or is not a string gets an empty literal here, and the
    // contents statement is still produced.
    const QString nameText = g_.stringFromText(name.kind() == ns::ValueKind::String ? name.toString() : QString());
    QString image = imageNamedString(nameText);
    const bool swift = g_.isSwiftLanguage();
    // Swift's image initialiser by name returns an optional, so the member read after it needs
    // optional chaining, as in UIImage(named:"x")?.cgImage.
    if (swift)
        image += u'?';
    QString value;
    if (g_.codeType() == ZVCodeTypeMacOS) {
        // NSImage answers its Core Graphics image through the image extension of the helpers.
        g_.addToFunctionsTemplateNamed(QStringLiteral("ZVCodeNSImageExt"));
        // In Objective-C "contents" is of type id while CGImage is a Core Foundation type, hence
        // the cast. The Swift text depends on the extension requested just above; without it the
        // member would not exist.
        value = swift ? fill(QStringLiteral("%@.kelvaneCGImage"), {image}) : QStringLiteral("(id)") + g_.methodOwnerName(image, QStringLiteral("CGImage"), false);
    } else {
        value = swift ? fill(QStringLiteral("%@.cgImage"), {image}) : fill(QStringLiteral("(id)%@.CGImage"), {image});
    }
    return property(QStringLiteral("contents"), value, false);
}

CodeText ZVEmitterCellCode::enabledString() const {
    const bool enabled = cell_->isEnabled();
    // Cells are enabled by default, so the flag is also its own default test: with defaults
    // skipped only a disabled cell gets this line. The property's name changed with newer Swift,
    // the value did not.
    return property(g_.useSwift4() ? QStringLiteral("isEnabled") : QStringLiteral("enabled"),
                    g_.curLang().stringFromBool(enabled), enabled);
}

CodeText ZVEmitterCellCode::filterString(const QString& name, const QString& filter) const {
    // The suffix serves both spellings: "Nearest" becomes kCAFilterNearest or
    // CALayerContentsFilter.nearest.rawValue. A filter outside these three yields nothing.
    QString suffix;
    if (filter == ca::kFilterNearest)
        suffix = QStringLiteral("Nearest");
    else if (filter == ca::kFilterTrilinear)
        suffix = QStringLiteral("Trilinear");
    else if (filter == ca::kFilterLinear)
        suffix = QStringLiteral("Linear");
    else
        return std::nullopt;
    // Newer Swift names the filters as members of their type; the cell takes the raw string.
    const QString value = g_.useSwift4() ? QStringLiteral("CALayerContentsFilter.") + suffix.toLower() + QStringLiteral(".rawValue")
                                         : QStringLiteral("kCAFilter") + suffix;
    // Linear is the platform's default for minification and magnification alike, so one test
    // serves both callers.
    return property(name, value, filter == ca::kFilterLinear);
}

CodeText ZVEmitterCellCode::colorString() const {
    const cg::Color c = cell_->color();
    // Opaque white is the platform's default cell colour. The comparison is exact, so a component
    // of 0.999 still produces a statement.
    if (c.redComponent() == 1 && c.greenComponent() == 1 && c.blueComponent() == 1 && c.alphaComponent() == 1)
        return std::nullopt;
    // The cell's colour is a Core Graphics colour: no "(id)" cast, which ARC refuses for it.
    const ZVCodeValueText values = owner_.valueText();
    return property(QStringLiteral("color"), values.stringCGFromColorWithoutId(values.stringFromColor(c).value_or(QString())), false);
}

QString ZVEmitterCellCode::cellAttributesString() {
    const QString var = varName();
    QString declaration;
    if (g_.isSwiftLanguage()) {
        declaration = g_.declareStringWithClassName(QStringLiteral("CAEmitterCell"), var, QString());
        // The declaration helper answers with "var", but the cell is a class instance whose
        // properties are set through a constant reference, so "let" is enough. The 4 replaced
        // characters are "var " with its space.
        if (declaration.startsWith(QStringLiteral("var ")))
            declaration.replace(0, 4, QStringLiteral("let "));
    } else {
        declaration = g_.declareStringWithClassName(QStringLiteral("CAEmitterCell* "), var, QStringLiteral("[CAEmitterCell emitterCell]"));
    }
    const ca::EmitterCell& c = *cell_;
    const bool ios = g_.codeType() == ZVCodeTypeIOS;
    // Compares the unrounded number with the platform default, which is 0 except where a call
    // passes another, as scale does with 1.
    const auto n = [&](const char* name, double value, double byDefault = 0) {
        return numberString(QString::fromLatin1(name), value, value == byDefault);
    };
    // The braces evaluate left to right and the order is the order of the output. The declaration
    // has to stay first because the statements after it use its variable. Negating a zero
    // yAcceleration gives -0, which still equals 0 and so still counts as the default.
    const std::vector<CodeText> list{
        declaration,
        nameString(),
        contentsString(),
        enabledString(),
        n("birthRate", double(c.birthRate())),
        n("lifetime", double(c.lifetime())),
        n("lifetimeRange", double(c.lifetimeRange())),
        n("emissionLatitude", c.emissionLatitude()),
        n("emissionLongitude", c.emissionLongitude()),
        n("emissionRange", c.emissionRange()),
        n("velocity", c.velocity()),
        n("velocityRange", c.velocityRange()),
        n("xAcceleration", c.xAcceleration()),
        // UIKit's y axis points down.
        n("yAcceleration", ios ? -c.yAcceleration() : c.yAcceleration()),
        n("zAcceleration", c.zAcceleration()),
        n("scale", c.scale(), 1),
        n("scaleRange", c.scaleRange()),
        n("scaleSpeed", c.scaleSpeed()),
        n("spin", c.spin()),
        n("spinRange", c.spinRange()),
        n("redRange", double(c.redRange())),
        n("greenRange", double(c.greenRange())),
        n("blueRange", double(c.blueRange())),
        n("alphaRange", double(c.alphaRange())),
        n("redSpeed", double(c.redSpeed())),
        n("greenSpeed", double(c.greenSpeed())),
        n("blueSpeed", double(c.blueSpeed())),
        n("alphaSpeed", double(c.alphaSpeed())),
        filterString(QStringLiteral("minificationFilter"), c.minificationFilter()),
        filterString(QStringLiteral("magnificationFilter"), c.magnificationFilter()),
        n("minificationFilterBias", double(c.minificationFilterBias())),
        colorString(),
    };
    QString text = g_.createStringArrayWithouNil(list).join(u'\n');
    // The cells this cell emits: declared after it, then given to it.
    QStringList children;
    // The recursion ends at cells that emit nothing, so the cells must form a tree; a cell
    // reachable from itself would never finish.
    for (const auto& child : c.emitterCells()) {
        if (!child)
            continue;
        ZVEmitterCellCode childCode(g_, owner_, child);
        text += QStringLiteral("\n\n") + childCode.cellAttributesString();
        children.append(childCode.varName());
    }
    // Comes after every child's text because the array names the children's variables, which must
    // be declared by then.
    if (!children.isEmpty())
        text += u'\n' + setWithSelfVarnameOfProperty(QStringLiteral("emitterCells"), g_.stringFromStringsInArray(children)).value_or(QString());
    return text;
}
