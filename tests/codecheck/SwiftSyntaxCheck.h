#pragma once
// Parses Swift source with the tree-sitter Swift grammar and reports the first error, missing
// node, or single-line string literal holding a raw line break (which the grammar accepts and
// the compiler does not): "line:column: what near …"; empty when the file parses.
#include <QString>
#include <QStringList>

#include <optional>

namespace codecheck {

// False when the grammar was not built (scripts/install-deps was not run).
bool swiftGrammarAvailable();
std::optional<QString> swiftSyntaxError(const QString& source);

// A symbol check of our own over the parse tree of a generated class (`source`) and of the
// helper class it calls (`helperSource`, the ZVMethod file; may be empty):
//  - every function or method the class calls on itself (a bare call, or one on "self") is
//    declared in its class, and every call on "ZVMethod" is declared in that class, with the
//    call's argument labels in the declaration's order (parameters left out must have
//    defaults); a bare call of a parameter, local or closure is not a method call;
//  - nothing is declared twice in one scope: two methods of a class with one name and the
//    same labels, two properties of a class, two constants or variables of one block;
//  - every plain name a generated file uses is declared, as a compiler requires: a local of an
//    enclosing block declared before the use, a parameter, a property or method of the
//    enclosing class or of a class it inherits, a declaration at the top of one of the files,
//    a class of the project's Objective-C files (`bridgedNames`, through the bridging header),
//    or a name the frameworks the file imports declare (the stubs; a file written for both
//    platforms is checked for each).
// Answers every problem found, one per line; nothing when there is none.
// `olderSwift` reads declarations by the older language's rule, which the older Swift form is
// written in: a method's first parameter has no argument label unless it names one.
std::optional<QString> swiftSymbolErrors(const QString& source, const QString& helperSource = {},
                                         bool olderSwift = false, const QStringList& bridgedNames = {});

} // namespace codecheck
