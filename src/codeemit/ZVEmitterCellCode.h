#pragma once
// ZVEmitterCellCode: one particle emitter cell as code — a local variable of the platform's
// emitter cell class, declared and given every property that differs from its default (with
// bit 4 of the attribute options; without it every property), and the cells it emits itself,
// written before it and assigned to its "emitterCells".
//
// A cell's variable is its name through the identifier table: sanitised, unique in the class
// (two cells of one name, or cells without a name, get numbered variables); the name itself and
// the image name reach the code as escaped literals.
#include "codegen/CodeText.h"

#include <QString>
#include <QStringList>

#include <memory>

class ZVCodeGenerator;
class ZVLayerCode;
namespace ca {
class EmitterCell;
}

class ZVEmitterCellCode {
public:
    ZVEmitterCellCode(ZVCodeGenerator& generator, const ZVLayerCode& owner, const std::shared_ptr<ca::EmitterCell>& cell);

    QString varName() const;
    // The declaration, the property statements and the nested cells.
    QString cellAttributesString();

    codegen::CodeText setWithSelfVarnameOfProperty(const QString& property, const codegen::CodeText& value) const;
    codegen::CodeText nameString() const;
    codegen::CodeText contentsString() const;
    codegen::CodeText enabledString() const;
    codegen::CodeText colorString() const;
    // A number property (`atDefault`: it stands at the platform's default).
    codegen::CodeText numberString(const QString& property, double value, bool atDefault) const;
    codegen::CodeText filterString(const QString& property, const QString& filter) const;
    QString imageNamedString(const QString& nameText) const;

private:
    bool skipDefaults() const;
    bool statementForm() const;
    codegen::CodeText property(const QString& name, const QString& value, bool atDefault) const;

    ZVCodeGenerator& g_;
    const ZVLayerCode& owner_;
    std::shared_ptr<ca::EmitterCell> cell_;
};
