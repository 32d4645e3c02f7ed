#pragma once
// The names the platform stubs declare, as a Swift file that imports those frameworks sees them
// without declaring them: read by clang from the Objective-C stubs (functions, constants,
// types, enumeration cases, macros, classes and protocols, and each class's properties and
// methods, a method by its first selector keyword).
#include "ObjCSyntaxCheck.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace codecheck {

struct StubNames {
    QSet<QString> globals;
    QHash<QString, QString> superclass;    // class → the class it inherits from
    QHash<QString, QSet<QString>> members; // class → its properties and methods (categories included)
    QString error;                         // why the stubs could not be read; empty when they were

    // `name` is a property or method of `cls` or of a class it inherits from.
    bool hasMember(const QString& cls, const QString& name) const;
};

// The stubs of `platform` that the frameworks in `modules` (Swift import names: UIKit, Cocoa,
// AppKit, Foundation, QuartzCore, CoreGraphics, CoreText) bring in. Read once per set.
const StubNames& stubNamesForModules(Platform platform, const QStringList& modules);

} // namespace codecheck
