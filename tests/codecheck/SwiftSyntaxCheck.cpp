#include "SwiftSyntaxCheck.h"

#ifdef KELVANE_HAVE_SWIFT_GRAMMAR
#include <tree_sitter/api.h>

#include <cstring>
#include <memory>

extern "C" const TSLanguage* tree_sitter_swift(void);
#endif

namespace codecheck {

#ifdef KELVANE_HAVE_SWIFT_GRAMMAR

namespace {

struct Problem {
    TSNode node;
    const char* what;
};

// A single-line string literal holding a raw line break: the grammar is lenient there, the
// compiler is not.
bool isBrokenLineString(TSNode node, const QByteArray& source) {
    if (std::strcmp(ts_node_type(node), "line_string_literal") != 0)
        return false;
    const QByteArray text = source.mid(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node));
    return text.contains('\n') || text.contains('\r');
}

// The first node that is an error, was inserted as missing, or is a broken literal, depth first.
std::optional<Problem> firstProblem(TSNode node, const QByteArray& source) {
    if (ts_node_is_missing(node))
        return Problem{node, "missing"};
    if (std::strcmp(ts_node_type(node), "ERROR") == 0)
        return Problem{node, "syntax error"};
    if (isBrokenLineString(node, source))
        return Problem{node, "line break inside a string literal"};
    const uint32_t count = ts_node_child_count(node);
    for (uint32_t i = 0; i < count; ++i)
        if (auto found = firstProblem(ts_node_child(node, i), source))
            return found;
    if (ts_node_has_error(node))
        return Problem{node, "syntax error"};
    return std::nullopt;
}

} // namespace

bool swiftGrammarAvailable() { return true; }

std::optional<QString> swiftSyntaxError(const QString& source) {
    std::unique_ptr<TSParser, void (*)(TSParser*)> parser(ts_parser_new(), ts_parser_delete);
    if (!ts_parser_set_language(parser.get(), tree_sitter_swift()))
        return QStringLiteral("the Swift grammar does not fit this tree-sitter library");
    const QByteArray bytes = source.toUtf8();
    std::unique_ptr<TSTree, void (*)(TSTree*)> tree(
        ts_parser_parse_string(parser.get(), nullptr, bytes.constData(), uint32_t(bytes.size())), ts_tree_delete);
    const auto problem = firstProblem(ts_tree_root_node(tree.get()), bytes);
    if (!problem)
        return std::nullopt;
    const TSPoint at = ts_node_start_point(problem->node);
    const QByteArray near = bytes.mid(ts_node_start_byte(problem->node), 40);
    QString what = QString::fromLatin1(problem->what);
    if (ts_node_is_missing(problem->node))
        what += u' ' + QString::fromUtf8(ts_node_type(problem->node));
    return QStringLiteral("%1:%2: %3 near \"%4\"").arg(at.row + 1).arg(at.column + 1).arg(what, QString::fromUtf8(near));
}

#else

bool swiftGrammarAvailable() { return false; }
std::optional<QString> swiftSyntaxError(const QString&) {
    return QStringLiteral("the Swift grammar is missing: run scripts/install-deps and configure again");
}

#endif

} // namespace codecheck
