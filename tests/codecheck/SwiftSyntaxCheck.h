#pragma once
// Parses Swift source with the tree-sitter Swift grammar and reports the first error, missing
// node, or single-line string literal holding a raw line break (which the grammar accepts and
// the compiler does not): "line:column: what near …"; empty when the file parses.
#include <QString>

#include <optional>

namespace codecheck {

// False when the grammar was not built (scripts/install-deps was not run).
bool swiftGrammarAvailable();
std::optional<QString> swiftSyntaxError(const QString& source);

} // namespace codecheck
