#include "SwiftSyntaxCheck.h"

#ifdef KELVANE_HAVE_SWIFT_GRAMMAR
#include <tree_sitter/api.h>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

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

namespace {

using Tree = std::unique_ptr<TSTree, void (*)(TSTree*)>;

Tree parseSwift(const QByteArray& bytes) {
    std::unique_ptr<TSParser, void (*)(TSParser*)> parser(ts_parser_new(), ts_parser_delete);
    ts_parser_set_language(parser.get(), tree_sitter_swift());
    return Tree(ts_parser_parse_string(parser.get(), nullptr, bytes.constData(), uint32_t(bytes.size())), ts_tree_delete);
}

bool isType(TSNode node, const char* type) { return !ts_node_is_null(node) && std::strcmp(ts_node_type(node), type) == 0; }

// One declared function: its name, the label of each parameter ("_" for none) and whether the
// parameter has a default value.
struct Function {
    QString name;
    QStringList labels;
    std::vector<bool> defaults;
    QString signature() const { return name + u'(' + labels.join(u':') + (labels.isEmpty() ? QString() : QStringLiteral(":")) + u')'; }
};

class SymbolCheck {
public:
    explicit SymbolCheck(bool olderSwift) : olderSwift_(olderSwift) {}

    void addSource(const QByteArray& bytes, bool generated) {
        sources_.push_back({bytes, parseSwift(bytes), generated});
    }

    QStringList run() {
        for (const Source& s : sources_)
            collect(ts_tree_root_node(s.tree.get()), s.bytes, QString());
        for (const Source& s : sources_)
            if (s.generated)
                check(ts_tree_root_node(s.tree.get()), s.bytes, QString());
        return problems_;
    }

private:
    struct Source {
        QByteArray bytes;
        Tree tree;
        bool generated;
    };

    static QString text(TSNode node, const QByteArray& bytes) {
        return QString::fromUtf8(bytes.mid(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node)));
    }
    static QString where(TSNode node) {
        const TSPoint at = ts_node_start_point(node);
        return QStringLiteral("%1:%2").arg(at.row + 1).arg(at.column + 1);
    }

    Function functionOf(TSNode declaration, const QByteArray& bytes) const {
        Function f;
        f.name = text(ts_node_child_by_field_name(declaration, "name", 4), bytes);
        TSTreeCursor cursor = ts_tree_cursor_new(declaration);
        for (bool more = ts_tree_cursor_goto_first_child(&cursor); more; more = ts_tree_cursor_goto_next_sibling(&cursor)) {
            const TSNode child = ts_tree_cursor_current_node(&cursor);
            const char* field = ts_tree_cursor_current_field_name(&cursor);
            if (isType(child, "parameter")) {
                const TSNode external = ts_node_child_by_field_name(child, "external_name", 13);
                const TSNode name = ts_node_child_by_field_name(child, "name", 4);
                if (!ts_node_is_null(external))
                    f.labels.append(text(external, bytes));
                else
                    f.labels.append(olderSwift_ && f.labels.isEmpty() ? QStringLiteral("_") : text(name, bytes));
                f.defaults.push_back(false);
            } else if (field && std::strcmp(field, "default_value") == 0 && !f.defaults.empty()) {
                f.defaults.back() = true;
            }
        }
        ts_tree_cursor_delete(&cursor);
        return f;
    }

    // Declarations of every class, and the names that a bare call may call without being a
    // method (parameters, constants, variables, closure parameters, loop variables).
    // The type a class or an extension declaration opens.
    static QString classNameOf(TSNode node, const QByteArray& bytes, const QString& outer) {
        if (!isType(node, "class_declaration"))
            return outer;
        return text(ts_node_child_by_field_name(node, "name", 4), bytes);
    }
    static bool isExtension(TSNode node, const QByteArray& bytes) {
        const TSNode kind = ts_node_child_by_field_name(node, "declaration_kind", 16);
        return !ts_node_is_null(kind) && text(kind, bytes) == QLatin1String("extension");
    }

    void collect(TSNode node, const QByteArray& bytes, const QString& className) {
        const QString cls = classNameOf(node, bytes, className);
        if (isType(node, "class_declaration") && !isExtension(node, bytes))
            declaredClasses_.insert(cls);
        if (isType(node, "function_declaration") && !cls.isEmpty())
            functions_[cls].push_back(functionOf(node, bytes));
        if (isType(node, "parameter") || isType(node, "lambda_parameter")) {
            const TSNode name = ts_node_child_by_field_name(node, "name", 4);
            if (!ts_node_is_null(name))
                locals_.insert(text(name, bytes));
        }
        if (isType(node, "pattern")) {
            const TSNode bound = ts_node_child_by_field_name(node, "bound_identifier", 16);
            if (!ts_node_is_null(bound))
                locals_.insert(text(bound, bytes));
        }
        const TSNode bound = ts_node_child_by_field_name(node, "bound_identifier", 16);
        if (!ts_node_is_null(bound))
            locals_.insert(text(bound, bytes));
        const uint32_t count = ts_node_child_count(node);
        for (uint32_t i = 0; i < count; ++i)
            collect(ts_node_child(node, i), bytes, cls);
    }

    void checkCall(TSNode call, const QByteArray& bytes, const QString& className) {
        const TSNode callee = ts_node_named_child(call, 0);
        QString owner;
        QString name;
        if (isType(callee, "simple_identifier")) {
            name = text(callee, bytes);
            // A closure, parameter or local called, a type made, a free function of the
            // platform: not a method of the class.
            if (locals_.contains(name) || name.isEmpty() || name.front().isUpper() || kFreeFunctions.contains(name) ||
                kInheritedViewMethods.contains(name))
                return;
            owner = className;
        } else if (isType(callee, "navigation_expression")) {
            const TSNode target = ts_node_child_by_field_name(callee, "target", 6);
            const TSNode suffix = ts_node_child_by_field_name(callee, "suffix", 6);
            const TSNode member = ts_node_is_null(suffix) ? suffix : ts_node_child_by_field_name(suffix, "suffix", 6);
            if (ts_node_is_null(member))
                return;
            if (isType(target, "self_expression")) {
                if (kInheritedViewMethods.contains(text(member, bytes)))
                    return;
                owner = className;
            }
            else if (isType(target, "simple_identifier") && text(target, bytes) == QLatin1String("ZVMethod"))
                owner = QStringLiteral("ZVMethod");
            else
                return;
            name = text(member, bytes);
        } else {
            return;
        }
        QStringList labels;
        const TSNode suffix = ts_node_named_child(call, 1);
        if (isType(suffix, "call_suffix")) {
            const uint32_t n = ts_node_named_child_count(suffix);
            for (uint32_t i = 0; i < n; ++i) {
                const TSNode arguments = ts_node_named_child(suffix, i);
                if (!isType(arguments, "value_arguments"))
                    continue;
                const uint32_t m = ts_node_named_child_count(arguments);
                for (uint32_t j = 0; j < m; ++j) {
                    const TSNode argument = ts_node_named_child(arguments, j);
                    if (!isType(argument, "value_argument"))
                        continue;
                    const TSNode label = ts_node_child_by_field_name(argument, "name", 4);
                    labels.append(ts_node_is_null(label) ? QStringLiteral("_") : text(label, bytes));
                }
            }
        }
        const auto found = functions_.constFind(owner);
        const QString called = name + u'(' + labels.join(u':') + (labels.isEmpty() ? QString() : QStringLiteral(":")) + u')';
        // Calls on self inside an extension of a platform class are the platform's.
        if (!declaredClasses_.contains(owner))
            return;
        if (found == functions_.cend()) {
            problems_.append(where(call) + QStringLiteral(": ") + called + QStringLiteral(" called on ") + owner +
                             QStringLiteral(", which is not declared here"));
            return;
        }
        QStringList candidates;
        for (const Function& f : *found) {
            if (f.name != name)
                continue;
            candidates.append(f.signature());
            // Arguments in the parameters' order; a parameter with a default may be left out.
            qsizetype next = 0;
            bool fits = true;
            for (qsizetype i = 0; fits && i < f.labels.size(); ++i) {
                if (next < labels.size() && labels[next] == f.labels[i])
                    ++next;
                else
                    fits = f.defaults[std::size_t(i)];
            }
            if (fits && next == labels.size())
                return;
        }
        problems_.append(where(call) + QStringLiteral(": ") + owner + u'.' + called +
                         (candidates.isEmpty() ? QStringLiteral(" is not declared")
                                               : QStringLiteral(" does not match ") + candidates.join(QStringLiteral(", "))));
    }

    // Names declared directly in one scope: a class body's methods and properties, a block's
    // constants and variables.
    void checkScope(TSNode scope, const QByteArray& bytes) {
        QSet<QString> seen;
        const uint32_t count = ts_node_named_child_count(scope);
        for (uint32_t i = 0; i < count; ++i) {
            const TSNode child = ts_node_named_child(scope, i);
            QString key;
            if (isType(child, "function_declaration")) {
                key = QStringLiteral("func ") + functionOf(child, bytes).signature();
            } else if (isType(child, "property_declaration")) {
                const TSNode pattern = ts_node_child_by_field_name(child, "name", 4);
                const TSNode bound = ts_node_is_null(pattern) ? pattern : ts_node_child_by_field_name(pattern, "bound_identifier", 16);
                if (!ts_node_is_null(bound))
                    key = QStringLiteral("var ") + text(bound, bytes);
            }
            if (key.isEmpty())
                continue;
            if (seen.contains(key))
                problems_.append(where(child) + QStringLiteral(": ") + key + QStringLiteral(" declared twice in one scope"));
            seen.insert(key);
        }
    }

    void check(TSNode node, const QByteArray& bytes, const QString& className) {
        const QString cls = classNameOf(node, bytes, className);
        if (isType(node, "class_body") || isType(node, "statements"))
            checkScope(node, bytes);
        if (isType(node, "call_expression"))
            checkCall(node, bytes, cls);
        const uint32_t count = ts_node_child_count(node);
        for (uint32_t i = 0; i < count; ++i)
            check(ts_node_child(node, i), bytes, cls);
    }

    // Methods the generated view class inherits from the platform's view class.
    inline static const QSet<QString> kInheritedViewMethods = {
        QStringLiteral("addSubview"), QStringLiteral("setNeedsDisplay"), QStringLiteral("setNeedsLayout"),
        QStringLiteral("layoutIfNeeded"), QStringLiteral("removeFromSuperview"), QStringLiteral("insertSubview"),
        QStringLiteral("layoutSubviews"), QStringLiteral("display")};
    // Free functions of the platform and the language that generated code calls.
    inline static const QSet<QString> kFreeFunctions = {
        QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("abs"), QStringLiteral("round"),
        QStringLiteral("floor"), QStringLiteral("ceil"), QStringLiteral("sqrt"), QStringLiteral("fabs"),
        QStringLiteral("copysign"), QStringLiteral("atan2"), QStringLiteral("sin"), QStringLiteral("cos"),
        QStringLiteral("print"), QStringLiteral("stride"), QStringLiteral("zip"), QStringLiteral("type"),
        QStringLiteral("fmax"), QStringLiteral("fmin"), QStringLiteral("pow")};

    bool olderSwift_;
    std::vector<Source> sources_;
    QHash<QString, std::vector<Function>> functions_;
    QSet<QString> locals_;
    QSet<QString> declaredClasses_;
    QStringList problems_;
};

} // namespace

std::optional<QString> swiftSymbolErrors(const QString& source, const QString& helperSource, bool olderSwift) {
    SymbolCheck check(olderSwift);
    check.addSource(source.toUtf8(), true);
    if (!helperSource.isEmpty())
        check.addSource(helperSource.toUtf8(), false);
    const QStringList problems = check.run();
    if (problems.isEmpty())
        return std::nullopt;
    return problems.join(u'\n');
}

#else

bool swiftGrammarAvailable() { return false; }
std::optional<QString> swiftSymbolErrors(const QString&, const QString&, bool) {
    return QStringLiteral("the Swift grammar is missing: run scripts/install-deps and configure again");
}
std::optional<QString> swiftSyntaxError(const QString&) {
    return QStringLiteral("the Swift grammar is missing: run scripts/install-deps and configure again");
}

#endif

} // namespace codecheck
