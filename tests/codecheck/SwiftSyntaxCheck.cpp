/*
 * Parses Swift text with tree-sitter and reports what a compiler would reject, in two independent
 * steps. The syntax step returns the first broken node of a tree. The symbol step parses again,
 * collects the declarations of the generated file and its helper, compares calls on the file's own
 * classes with them and looks for double declarations; the same parsed sources then go to a name
 * check that runs once per platform the file is written for. The symbol step does not look for
 * error nodes itself, so the syntax step is best run first.
 */
#include "SwiftSyntaxCheck.h"

#include "StubNames.h"

#ifdef KELVANE_HAVE_SWIFT_GRAMMAR
#include <tree_sitter/api.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The grammar library exports this entry point with C linkage, and tree-sitter's own header does
// not declare it.
extern "C" const TSLanguage* tree_sitter_swift(void);
#endif

namespace codecheck {

#ifdef KELVANE_HAVE_SWIFT_GRAMMAR

namespace {

// The node points into its tree and is usable only while that tree lives; the text is a string
// literal that nobody frees.
struct Problem {
    TSNode node;
    const char* what;
};

// A single-line string literal holding a raw line break: the grammar is lenient there, the
// compiler is not.
bool isBrokenLineString(TSNode node, const QByteArray& source) {
    // Only this node type is tested, so literals of other types may span lines.
    if (std::strcmp(ts_node_type(node), "line_string_literal") != 0)
        return false;
    const QByteArray text = source.mid(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node));
    // Looks for real line break bytes. An escape written in the source is a backslash and a
    // letter, and does not match.
    return text.contains('\n') || text.contains('\r');
}

// The first node that is an error, was inserted as missing, or is a broken literal, depth first.
std::optional<Problem> firstProblem(TSNode node, const QByteArray& source) {
    // Tested first because a missing node is one the parser made up to go on: it has no text of
    // its own, and its type is what the message has to name.
    if (ts_node_is_missing(node))
        return Problem{node, "missing"};
    if (std::strcmp(ts_node_type(node), "ERROR") == 0)
        return Problem{node, "syntax error"};
    if (isBrokenLineString(node, source))
        return Problem{node, "line break inside a string literal"};
    // Children come before the node's own error flag. That flag is set on every ancestor of an
    // error, so testing it first would report the root, at the top of the file, instead of the
    // place that is wrong.
    const uint32_t count = ts_node_child_count(node);
    for (uint32_t i = 0; i < count; ++i)
        if (auto found = firstProblem(ts_node_child(node, i), source))
            return found;
    // Reached when the subtree is flagged but none of its children could be singled out; the node
    // itself is then the closest position known.
    if (ts_node_has_error(node))
        return Problem{node, "syntax error"};
    return std::nullopt;
}

} // namespace

bool swiftGrammarAvailable() { return true; }

std::optional<QString> swiftSyntaxError(const QString& source) {
    std::unique_ptr<TSParser, void (*)(TSParser*)> parser(ts_parser_new(), ts_parser_delete);
    // Fails when the grammar was generated for a language version that the linked library does not
    // support.
    if (!ts_parser_set_language(parser.get(), tree_sitter_swift()))
        return QStringLiteral("the Swift grammar does not fit this tree-sitter library");
    // Tree-sitter reports UTF-8 byte offsets and keeps no copy of the text, so every excerpt must
    // be cut from these bytes and not from the QString, whose indexes differ after the first
    // non-ASCII letter.
    const QByteArray bytes = source.toUtf8();
    std::unique_ptr<TSTree, void (*)(TSTree*)> tree(
        ts_parser_parse_string(parser.get(), nullptr, bytes.constData(), uint32_t(bytes.size())), ts_tree_delete);
    const auto problem = firstProblem(ts_tree_root_node(tree.get()), bytes);
    if (!problem)
        return std::nullopt;
    const TSPoint at = ts_node_start_point(problem->node);
    // Forty bytes, not letters: a multi-byte letter cut at the end shows up as a replacement
    // character.
    const QByteArray near = bytes.mid(ts_node_start_byte(problem->node), 40);
    QString what = QString::fromLatin1(problem->what);
    if (ts_node_is_missing(problem->node))
        what += u' ' + QString::fromUtf8(ts_node_type(problem->node));
    // Rows and columns count from zero, so row 4, column 0 prints as 5:1; the column counts bytes.
    // The two texts go in through one arg call, so a percent sign and digit in the quoted source
    // are not taken for a placeholder.
    return QStringLiteral("%1:%2: %3 near \"%4\"").arg(at.row + 1).arg(at.column + 1).arg(what, QString::fromUtf8(near));
}

namespace {

using Tree = std::unique_ptr<TSTree, void (*)(TSTree*)>;

Tree parseSwift(const QByteArray& bytes) {
    // The parser can go at the end of the function, since a finished tree does not depend on it.
    std::unique_ptr<TSParser, void (*)(TSParser*)> parser(ts_parser_new(), ts_parser_delete);
    ts_parser_set_language(parser.get(), tree_sitter_swift());
    return Tree(ts_parser_parse_string(parser.get(), nullptr, bytes.constData(), uint32_t(bytes.size())), ts_tree_delete);
}

// A null node is simply of no type, so the result of a field or child lookup can be passed in
// without a test of its own.
bool isType(TSNode node, const char* type) { return !ts_node_is_null(node) && std::strcmp(ts_node_type(node), type) == 0; }

// One declared function: its name, the label of each parameter ("_" for none) and whether the
// parameter has a default value.
struct Function {
    // Labels and defaults run in parallel: entry i of both describes parameter i. The signature is
    // written as Swift writes it: labels "_" and "to" of move give move(_:to:), and no labels give
    // move().
    QString name;
    QStringList labels;
    std::vector<bool> defaults;
    QString signature() const { return name + u'(' + labels.join(u':') + (labels.isEmpty() ? QString() : QStringLiteral(":")) + u')'; }
};

// One parsed file: its text, its tree and whether it is generated (checked) or only read for
// its declarations.
struct Source {
    // The nodes of the tree are offsets into these bytes, so the bytes must not change once
    // parsed.
    QByteArray bytes;
    Tree tree;
    bool generated;
};

// Declared ahead because SymbolCheck calls it, while its body needs NameCheck, which is defined
// further down.
QStringList nameProblems(const std::vector<Source>& sources, const QStringList& bridgedNames);

// Add every source first, then call run once: the lists it fills are never cleared. Two passes are
// needed because a call may come before the declaration it refers to, or refer to one in the other
// file.
class SymbolCheck {
public:
    SymbolCheck(bool olderSwift, const QStringList& bridgedNames) : olderSwift_(olderSwift), bridgedNames_(bridgedNames) {}

    void addSource(const QByteArray& bytes, bool generated) {
        sources_.push_back({bytes, parseSwift(bytes), generated});
    }

    QStringList run() {
        for (const Source& s : sources_)
            collect(ts_tree_root_node(s.tree.get()), s.bytes, QString());
        // Sources read only for their declarations are left out here, so nothing is reported about
        // the helper's own code.
        for (const Source& s : sources_)
            if (s.generated)
                check(ts_tree_root_node(s.tree.get()), s.bytes, QString());
        return problems_ + nameProblems(sources_, bridgedNames_);
    }

private:

    static QString text(TSNode node, const QByteArray& bytes) {
        return QString::fromUtf8(bytes.mid(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node)));
    }
    static QString where(TSNode node) {
        const TSPoint at = ts_node_start_point(node);
        return QStringLiteral("%1:%2").arg(at.row + 1).arg(at.column + 1);
    }

    Function functionOf(TSNode declaration, const QByteArray& bytes) const {
        Function f;
        // The number after a field name is its length in bytes (name 4, external_name 13,
        // bound_identifier 16) and has to change together with the text.
        f.name = text(ts_node_child_by_field_name(declaration, "name", 4), bytes);
        // A cursor, because it tells the field each child sits in. A default value is not inside
        // its parameter but a later sibling of it, so it is credited to the parameter appended
        // last.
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
        // The cursor owns memory that no destructor releases, so an early return added to the loop
        // would leak it.
        ts_tree_cursor_delete(&cursor);
        return f;
    }

    // Declarations of every class, and the names that a bare call may call without being a
    // method (parameters, constants, variables, closure parameters, loop variables).
    // The type a class or an extension declaration opens.
    static QString classNameOf(TSNode node, const QByteArray& bytes, const QString& outer) {
        // Nodes that open no type hand on the name they were given, which is how code deep inside
        // a method still knows its class.
        if (!isType(node, "class_declaration"))
            return outer;
        return text(ts_node_child_by_field_name(node, "name", 4), bytes);
    }
    static bool isExtension(TSNode node, const QByteArray& bytes) {
        // The grammar uses class_declaration for extensions too and tells them apart only by this
        // field.
        const TSNode kind = ts_node_child_by_field_name(node, "declaration_kind", 16);
        return !ts_node_is_null(kind) && text(kind, bytes) == QLatin1String("extension");
    }

    void collect(TSNode node, const QByteArray& bytes, const QString& className) {
        const QString cls = classNameOf(node, bytes, className);
        // An extended type is not counted as declared. Its functions are still recorded below, but
        // if no source declares the type itself, calls on it are not judged, because the platform
        // may supply the rest.
        if (isType(node, "class_declaration") && !isExtension(node, bytes))
            declaredClasses_.insert(cls);
        // Functions at the top of a file belong to no class and are not recorded. One nested in a
        // method is filed under the surrounding class.
        if (isType(node, "function_declaration") && !cls.isEmpty())
            functions_[cls].push_back(functionOf(node, bytes));
        if (isType(node, "parameter") || isType(node, "lambda_parameter")) {
            const TSNode name = ts_node_child_by_field_name(node, "name", 4);
            // One flat set for all sources, without scopes: a name bound anywhere exempts bare
            // calls of that name everywhere. The check then stays silent rather than report a
            // closure call as an unknown method.
            if (!ts_node_is_null(name))
                locals_.insert(text(name, bytes));
        }
        if (isType(node, "pattern")) {
            const TSNode bound = ts_node_child_by_field_name(node, "bound_identifier", 16);
            if (!ts_node_is_null(bound))
                locals_.insert(text(bound, bytes));
        }
        // Catches bindings held directly by other nodes, whatever their type, as long as they use
        // this field.
        const TSNode bound = ts_node_child_by_field_name(node, "bound_identifier", 16);
        if (!ts_node_is_null(bound))
            locals_.insert(text(bound, bytes));
        const uint32_t count = ts_node_child_count(node);
        for (uint32_t i = 0; i < count; ++i)
            collect(ts_node_child(node, i), bytes, cls);
    }

    void checkCall(TSNode call, const QByteArray& bytes, const QString& className) {
        // The first named child of a call is what is called, the second holds the arguments. From
        // these come an owner, a name and a list of labels, which are then compared with the
        // recorded functions. Calls whose owner cannot be told from the text are dropped without a
        // report.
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
            // The field name occurs at two levels: the expression's suffix is a node of its own,
            // and that node's suffix is the member's name.
            const TSNode target = ts_node_child_by_field_name(callee, "target", 6);
            const TSNode suffix = ts_node_child_by_field_name(callee, "suffix", 6);
            const TSNode member = ts_node_is_null(suffix) ? suffix : ts_node_child_by_field_name(suffix, "suffix", 6);
            if (ts_node_is_null(member))
                return;
            // Besides self, only one class name is followed. For other targets the type is
            // unknown, so a call such as layer.add(x) is left alone.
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
                // Only arguments in the parentheses give labels; other parts of the suffix, such
                // as a trailing closure, are passed over.
                if (!isType(arguments, "value_arguments"))
                    continue;
                const uint32_t m = ts_node_named_child_count(arguments);
                for (uint32_t j = 0; j < m; ++j) {
                    const TSNode argument = ts_node_named_child(arguments, j);
                    if (!isType(argument, "value_argument"))
                        continue;
                    const TSNode label = ts_node_child_by_field_name(argument, "name", 4);
                    // An argument without a label is noted as "_", the same mark functionOf uses,
                    // so both lists can be compared entry by entry.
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
        // Holds every function of the right name, overloads included, so that a mismatch can list
        // what would have been accepted.
        QStringList candidates;
        for (const Function& f : *found) {
            if (f.name != name)
                continue;
            candidates.append(f.signature());
            // Arguments in the parameters' order; a parameter with a default may be left out.
            qsizetype next = 0;
            bool fits = true;
            // Walks the parameters and moves on in the call's labels at each match. With
            // parameters (_:with:animated:), the last having a default, the call (_:with:) matches
            // two, finds no third label and passes thanks to the default. The call (_:animated:)
            // fails at "with", which has none.
            for (qsizetype i = 0; fits && i < f.labels.size(); ++i) {
                if (next < labels.size() && labels[next] == f.labels[i])
                    ++next;
                else
                    fits = f.defaults[std::size_t(i)];
            }
            // All labels must be used up as well, otherwise an extra or misspelt argument after
            // the last match would go unnoticed.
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
        // Keys carry the kind and, for functions, the labels: move(_:) and move(to:) may stand
        // side by side, as may a property and a function of one name. Types are not part of the
        // key.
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
        // These two node types are where declarations sit side by side. Each is compared on its
        // own, so an inner block may reuse an outer block's name.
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
    QStringList bridgedNames_;
    std::vector<Source> sources_;
    // Keyed by type name; the functions of an extension join those of the type it extends.
    QHash<QString, std::vector<Function>> functions_;
    QSet<QString> locals_;
    QSet<QString> declaredClasses_;
    QStringList problems_;
};


// ---- Plain names ----
//
// Every plain name a generated file uses must be declared where the compiler would look for it,
// as clang requires of Objective-C ("use of undeclared identifier"): a local constant or
// variable of an enclosing block declared before the use, a parameter of the enclosing
// function or closure, a property or method of the enclosing class or of a class it inherits
// (generated, or the platform's in the stubs), a declaration at the top of one of the files, or
// a name the imported frameworks declare: the Objective-C stubs as clang reads them, and the
// Swift stub file for the standard library and what only the Swift overlays name. Members
// after a dot, argument labels and implicit members (".forwards") are the compiler's to check
// against types, which this check does not know. A file written for both platforms (its
// imports under "#if os(iOS)") is checked once for each, each branch of such a condition only
// for its platform.

enum class Target { None, iOS, macOS };

QString textOf(TSNode node, const QByteArray& bytes) {
    return QString::fromUtf8(bytes.mid(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node)));
}

// Cuts generic parameters off, so Box<T> becomes Box and matches its uses and extensions. A
// declaration without a name gives an empty string.
QString typeNameOf(TSNode declaration, const QByteArray& bytes) {
    const TSNode name = ts_node_child_by_field_name(declaration, "name", 4);
    return ts_node_is_null(name) ? QString() : textOf(name, bytes).section(u'<', 0, 0).trimmed();
}

// "#if" conditions on the platform, the only ones the generated files use; any other condition
// leaves both branches in.
class Conditions {
public:
    // Feed it the directives in source order and ask active() in between. For macOS, "#if os(iOS)"
    // pushes Inactive, "#else" turns that into Active and "#endif" removes it; for iOS the same
    // lines give Active, then Taken.
    explicit Conditions(Target target) : target_(target) {}
    void apply(const QString& directive) {
        const QString text = directive.simplified();
        if (text.startsWith(QLatin1String("#if"))) {
            stack_.push_back(evaluate(text.mid(3)));
        } else if (text.startsWith(QLatin1String("#elseif")) && !stack_.empty()) {
            // Must be tested before "#else", which is a prefix of "#elseif". Once a branch has
            // been chosen, later ones are off whatever their condition says. With nothing on the
            // stack, a stray directive is ignored.
            stack_.back() = stack_.back() == State::Taken || stack_.back() == State::Active ? State::Taken : evaluate(text.mid(7));
        } else if (text.startsWith(QLatin1String("#else")) && !stack_.empty()) {
            stack_.back() = stack_.back() == State::Inactive ? State::Active
                            : stack_.back() == State::Unknown ? State::Unknown
                                                              : State::Taken;
        } else if (text.startsWith(QLatin1String("#endif")) && !stack_.empty()) {
            stack_.pop_back();
        }
    }
    bool active() const {
        // Every level has to be on, so code in an active branch nested in an inactive one stays
        // off. Outside any condition the answer is true.
        for (State s : stack_)
            if (s == State::Inactive || s == State::Taken)
                return false;
        return true;
    }

private:
    // Inactive means that no branch was chosen yet and a later one still can be; Taken means that
    // one was, so the rest are off. Unknown keeps its code in.
    enum class State { Active, Inactive, Taken, Unknown };
    State evaluate(const QString& condition) const {
        QString c = condition.trimmed();
        bool negated = false;
        if (c.startsWith(u'!')) {
            negated = true;
            c = c.mid(1).trimmed();
        }
        bool on;
        if (c == QLatin1String("os(iOS)"))
            on = target_ == Target::iOS;
        else if (c == QLatin1String("os(OSX)") || c == QLatin1String("os(macOS)"))
            on = target_ == Target::macOS;
        else
            return State::Unknown;
        // For macOS "!os(iOS)" has on false and negated true, hence Active. With no target both
        // platform tests are false, so only their negated forms are on.
        return on != negated ? State::Active : State::Inactive;
    }
    Target target_;
    std::vector<State> stack_;
};

// The modules a file imports for a target, and the targets it is written for.
struct Imports {
    QStringList modules;
};

Imports importsOf(TSNode root, const QByteArray& bytes, Target target) {
    Imports imports;
    Conditions conditions(target);
    const uint32_t count = ts_node_child_count(root);
    for (uint32_t i = 0; i < count; ++i) {
        const TSNode child = ts_node_child(root, i);
        // Directives and imports have to be handled in source order, as each directive decides
        // about the imports after it. From "import UIKit.UIView" the keyword's six letters and the
        // part after the dot are removed, leaving UIKit.
        if (isType(child, "directive"))
            conditions.apply(textOf(child, bytes));
        else if (isType(child, "import_declaration") && conditions.active())
            imports.modules.append(textOf(child, bytes).mid(6).trimmed().section(u'.', 0, 0));
    }
    return imports;
}

std::vector<Target> targetsOf(TSNode root, const QByteArray& bytes) {
    std::vector<Target> targets;
    // The imports are evaluated separately for each platform. UIKit under "#if os(iOS)" with Cocoa
    // under "#else" gives both targets, a plain import of UIKit gives iOS only, and a file with
    // neither gives an empty list.
    for (Target t : {Target::iOS, Target::macOS}) {
        const QStringList modules = importsOf(root, bytes, t).modules;
        const bool ios = modules.contains(QStringLiteral("UIKit"));
        const bool mac = modules.contains(QStringLiteral("Cocoa")) || modules.contains(QStringLiteral("AppKit"));
        if ((t == Target::iOS && ios && !mac) || (t == Target::macOS && mac && !ios))
            targets.push_back(t);
    }
    return targets;
}

// The Swift stub file: the standard library's names and the names only the Swift overlays of
// the frameworks have, with the members it gives platform classes.
struct SwiftStubNames {
    QSet<QString> globals;
    QHash<QString, QSet<QString>> members;
    QString error;
};

// Declared ahead because swiftStubNames uses it; the same function reads the stub file and the
// checked sources.
void collectDeclaredNames(TSNode node, const QByteArray& bytes, Conditions& conditions, QSet<QString>& globals,
                          QHash<QString, QSet<QString>>* members, const QString& cls);

const SwiftStubNames& swiftStubNames(Target target) {
    // One entry per target, since the conditions in the stub file select different names. A failed
    // read is kept too, with its error, and is not tried again.
    static std::map<Target, SwiftStubNames> cache;
    auto found = cache.find(target);
    if (found != cache.end())
        return found->second;
    SwiftStubNames names;
    QFile file(QStringLiteral(KELVANE_CODECHECK_STUBS "/swift/Swift.swift"));
    if (!file.open(QIODevice::ReadOnly)) {
        names.error = QStringLiteral("the Swift stub file cannot be read");
    } else {
        const QByteArray bytes = file.readAll();
        const Tree tree = parseSwift(bytes);
        Conditions conditions(target);
        collectDeclaredNames(ts_tree_root_node(tree.get()), bytes, conditions, names.globals, &names.members, QString());
    }
    return cache.emplace(target, std::move(names)).first->second;
}

// The names a file declares at its top and in its types' bodies: types, functions, constants
// and variables at the top into `globals`; each type's properties, methods and nested types
// into `members` of the type (an extension adds to the type it extends).
void collectDeclaredNames(TSNode node, const QByteArray& bytes, Conditions& conditions, QSet<QString>& globals,
                          QHash<QString, QSet<QString>>* members, const QString& cls) {
    const uint32_t count = ts_node_named_child_count(node);
    for (uint32_t i = 0; i < count; ++i) {
        const TSNode child = ts_node_named_child(node, i);
        // Handled before the active test, otherwise the "#else" or "#endif" that ends an inactive
        // branch would be skipped and everything after it would be lost.
        if (isType(child, "directive")) {
            conditions.apply(textOf(child, bytes));
            continue;
        }
        if (!conditions.active())
            continue;
        QStringList declared;
        // The type's name is recorded where it stands, at the top or as a member of the type
        // around it. Its body is then read under that bare name, so nested types are keyed without
        // their outer type.
        if (isType(child, "class_declaration") || isType(child, "protocol_declaration")) {
            const QString name = typeNameOf(child, bytes);
            declared << name;
            const TSNode body = ts_node_child_by_field_name(child, "body", 4);
            if (!ts_node_is_null(body) && members)
                collectDeclaredNames(body, bytes, conditions, globals, members, name);
        } else if (isType(child, "function_declaration") || isType(child, "typealias_declaration") ||
                   isType(child, "protocol_function_declaration")) {
            declared << typeNameOf(child, bytes);
        } else if (isType(child, "property_declaration") || isType(child, "protocol_property_declaration")) {
            // All children are looked at because one declaration can bind several names, as in
            // "let a = 1, b = 2".
            const uint32_t n = ts_node_named_child_count(child);
            for (uint32_t j = 0; j < n; ++j) {
                const TSNode pattern = ts_node_named_child(child, j);
                const TSNode bound = ts_node_child_by_field_name(pattern, "bound_identifier", 16);
                if (!ts_node_is_null(bound))
                    declared << textOf(bound, bytes);
            }
        } else if (isType(child, "enum_class_body") || isType(child, "class_body")) {
            collectDeclaredNames(child, bytes, conditions, globals, members, cls);
        } else if (isType(child, "enum_entry")) {
            // One case line may list several names, and each becomes a member of the enumeration.
            const uint32_t n = ts_node_named_child_count(child);
            for (uint32_t j = 0; j < n; ++j)
                if (isType(ts_node_named_child(child, j), "simple_identifier"))
                    declared << textOf(ts_node_named_child(child, j), bytes);
        }
        for (const QString& name : declared) {
            if (cls.isEmpty())
                globals.insert(name);
            else if (members)
                (*members)[cls].insert(name);
        }
    }
}

// Answers whether each plain name of one file is declared, for one target. An object serves a
// single run: the scopes, conditions and problems it gathers are not reset.
class NameCheck {
public:
    NameCheck(const std::vector<Source>& sources, Target target, const QStringList& bridgedNames)
        : sources_(sources), target_(target) {
        for (const QString& name : bridgedNames)
            fileGlobals_.insert(name);
    }

    QStringList run(const Source& checked) {
        // Declarations of every file (the helper class declares what the class calls).
        for (const Source& s : sources_) {
            // Fresh conditions per file, so that a directive left open in one cannot switch off
            // the next.
            Conditions conditions(target_);
            collectDeclaredNames(ts_tree_root_node(s.tree.get()), s.bytes, conditions, fileGlobals_, &members_, QString());
            collectSuperclasses(ts_tree_root_node(s.tree.get()), s.bytes);
        }
        const TSNode root = ts_tree_root_node(checked.tree.get());
        // Without a platform there are no Objective-C stubs; the pointer stays null, and every
        // later use tests it.
        if (target_ != Target::None) {
            stubs_ = &stubNamesForModules(target_ == Target::iOS ? Platform::iOS : Platform::macOS,
                                          importsOf(root, checked.bytes, target_).modules);
            if (!stubs_->error.isEmpty())
                return {stubs_->error};
        }
        swift_ = &swiftStubNames(target_);
        if (!swift_->error.isEmpty())
            return {swift_->error};
        bytes_ = &checked.bytes;
        conditions_ = std::make_unique<Conditions>(target_);
        // The outermost scope for names bound at file level; declare() needs at least one scope to
        // exist.
        scopes_.emplace_back();
        // The root has no parent and stands in as its own, which is harmless as its type matches
        // none of the parent tests.
        walk(root, nullptr, root);
        return problems_;
    }

private:
    void collectSuperclasses(TSNode node, const QByteArray& bytes) {
        const uint32_t count = ts_node_named_child_count(node);
        for (uint32_t i = 0; i < count; ++i) {
            const TSNode child = ts_node_named_child(node, i);
            if (!isType(child, "class_declaration"))
                continue;
            const uint32_t n = ts_node_named_child_count(child);
            for (uint32_t j = 0; j < n; ++j) {
                const TSNode inherits = ts_node_named_child(child, j);
                if (isType(inherits, "inheritance_specifier")) {
                    // Only the first inherited name is followed, the place where Swift wants a
                    // superclass: "class Chart: UIView" stores UIView for Chart. A protocol in
                    // that place is stored the same way.
                    superclass_.insert(typeNameOf(child, bytes), textOf(inherits, bytes).section(u'<', 0, 0).trimmed());
                    break;
                }
            }
            const TSNode body = ts_node_child_by_field_name(child, "body", 4);
            if (!ts_node_is_null(body))
                collectSuperclasses(body, bytes);
        }
    }

    bool isMember(const QString& cls, const QString& name) const {
        QString at = cls;
        // Each step asks the files, the Swift stubs and the platform stubs, then climbs one class.
        // The limit of 32 ends the walk if classes name each other in a circle.
        for (int depth = 0; !at.isEmpty() && depth < 32; ++depth) {
            if (members_.value(at).contains(name) || swift_->members.value(at).contains(name))
                return true;
            if (stubs_ && stubs_->hasMember(at, name))
                return true;
            const QString up = superclass_.value(at);
            // The files' own superclass wins; the stubs are asked only when there is none. That is
            // how the walk crosses from a generated class into the platform's hierarchy.
            at = up.isEmpty() && stubs_ ? stubs_->superclass.value(at) : up;
        }
        return false;
    }

    bool declared(const QString& name) const {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
            if (it->contains(name))
                return true;
        // All enclosing types are searched, not just the innermost one.
        for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
            if (isMember(*it, name))
                return true;
        return fileGlobals_.contains(name) || swift_->globals.contains(name) || (stubs_ && stubs_->globals.contains(name));
    }

    void declare(const QString& name) { scopes_.back().insert(name); }

    // The names a pattern binds ("let (a, b)", "for (i, x) in").
    void declarePattern(TSNode node) {
        if (isType(node, "simple_identifier")) {
            declare(textOf(node, *bytes_));
            return;
        }
        // Descends only through pattern nodes, so "(i, x)" binds i and x while names in other
        // kinds of node are not bound by mistake.
        if (!isType(node, "pattern") && !isType(node, "value_binding_pattern") && !isType(node, "tuple_pattern") &&
            !isType(node, "switch_pattern"))
            return;
        const uint32_t count = ts_node_named_child_count(node);
        for (uint32_t i = 0; i < count; ++i)
            declarePattern(ts_node_named_child(node, i));
    }

    void walkChildren(TSNode node) {
        // Children are visited in source order, and this is what makes a use before its
        // declaration in a block show up as undeclared. The cursor supplies the field name that
        // walk() and check() depend on.
        TSTreeCursor cursor = ts_tree_cursor_new(node);
        for (bool more = ts_tree_cursor_goto_first_child(&cursor); more; more = ts_tree_cursor_goto_next_sibling(&cursor))
            walk(ts_tree_cursor_current_node(&cursor), ts_tree_cursor_current_field_name(&cursor), node);
        ts_tree_cursor_delete(&cursor);
    }

    void scoped(TSNode node, const std::function<void()>& before = {}) {
        scopes_.emplace_back();
        // Runs inside the new scope but before the children, so that parameters are known by the
        // time the body is walked.
        if (before)
            before();
        walkChildren(node);
        scopes_.pop_back();
    }

    void walk(TSNode node, const char* field, TSNode parent) {
        // Seen even in an inactive branch, since this is the only way to learn that the branch has
        // ended.
        if (isType(node, "directive")) {
            conditions_->apply(textOf(node, *bytes_));
            return;
        }
        if (!ts_node_is_named(node) || !conditions_->active())
            return;
        // Names below these nodes are types, attributes, selectors, key paths and the like, not
        // plain value names, so the whole subtree is passed over.
        static const QSet<QString> kSkipped = {
            QStringLiteral("comment"), QStringLiteral("multiline_comment"), QStringLiteral("import_declaration"),
            QStringLiteral("attribute"), QStringLiteral("modifiers"), QStringLiteral("availability_condition"),
            QStringLiteral("key_path_expression"), QStringLiteral("key_path_string_expression"),
            QStringLiteral("selector_expression"), QStringLiteral("type_annotation"), QStringLiteral("user_type"),
            QStringLiteral("typealias_declaration")};
        const QString type = QString::fromLatin1(ts_node_type(node));
        if (kSkipped.contains(type))
            return;
        if (type == u"class_declaration" || type == u"protocol_declaration") {
            // While the type is on this stack its members and inherited members count as declared,
            // wherever in the body they stand.
            classes_.push_back(typeNameOf(node, *bytes_));
            scoped(node);
            classes_.pop_back();
            return;
        }
        if (type == u"function_declaration" || type == u"init_declaration" || type == u"deinit_declaration" ||
            type == u"subscript_declaration") {
            scoped(node, [&] {
                const uint32_t count = ts_node_named_child_count(node);
                for (uint32_t i = 0; i < count; ++i) {
                    const TSNode child = ts_node_named_child(node, i);
                    if (isType(child, "parameter"))
                        declareNamed(child);
                }
            });
            return;
        }
        if (type == u"lambda_literal") {
            scoped(node, [&] { declareLambdaParameters(node); });
            return;
        }
        if (type == u"statements" || type == u"if_statement" || type == u"while_statement" || type == u"switch_entry" ||
            type == u"for_statement") {
            // A name bound in the condition of an if or while ends with that statement. A guard is
            // not listed, so what it binds stays in the surrounding block, as Swift requires.
            scoped(node);
            return;
        }
        if (type == u"catch_block") {
            // Swift binds "error" by itself in a catch clause, so nothing in the text declares it.
            scoped(node, [&] { declare(QStringLiteral("error")); });
            return;
        }
        if (type == u"statement_label") {
            // The last character, the colon, is dropped: "outer:" declares outer, in the same set
            // as variables.
            declare(textOf(node, *bytes_).chopped(1).trimmed());
            return;
        }
        if (type == u"property_declaration") {
            // The value first: a constant is not in scope in its own initial value.
            QStringList bound;
            TSTreeCursor cursor = ts_tree_cursor_new(node);
            for (bool more = ts_tree_cursor_goto_first_child(&cursor); more; more = ts_tree_cursor_goto_next_sibling(&cursor)) {
                const TSNode child = ts_tree_cursor_current_node(&cursor);
                const char* f = ts_tree_cursor_current_field_name(&cursor);
                // Names are held back while all other children are walked, so in "let size = size"
                // the right-hand side is looked up in what was declared earlier.
                if (f && std::strcmp(f, "name") == 0 && isType(child, "pattern")) {
                    const TSNode name = ts_node_child_by_field_name(child, "bound_identifier", 16);
                    if (!ts_node_is_null(name))
                        bound << textOf(name, *bytes_);
                    continue;
                }
                walk(child, f, node);
            }
            ts_tree_cursor_delete(&cursor);
            for (const QString& name : bound)
                declare(name);
            return;
        }
        if (type == u"pattern" || type == u"switch_pattern") {
            // Bound names of a loop, a case or a tuple; an expression pattern's names are uses.
            if (isType(parent, "for_statement") || isType(parent, "switch_entry") || isType(parent, "switch_pattern") ||
                isType(parent, "pattern"))
                declarePattern(node);
            return;
        }
        if (type == u"simple_identifier") {
            // A binding such as the one in "if let x = y" is a declaration, not a use; y is looked
            // up on its own.
            if (field && (std::strcmp(field, "bound_identifier") == 0)) {
                declare(textOf(node, *bytes_));
                return;
            }
            check(node, field, parent);
            return;
        }
        walkChildren(node);
    }

    void declareNamed(TSNode declaration) {
        // Takes the inner name, the one the body sees: "func move(to point: CGPoint)" declares
        // point and not "to".
        const TSNode name = ts_node_child_by_field_name(declaration, "name", 4);
        if (isType(name, "simple_identifier"))
            declare(textOf(name, *bytes_));
    }

    void declareLambdaParameters(TSNode node) {
        const uint32_t count = ts_node_named_child_count(node);
        for (uint32_t i = 0; i < count; ++i) {
            const TSNode child = ts_node_named_child(node, i);
            if (isType(child, "lambda_parameter"))
                declareNamed(child);
            else if (isType(child, "lambda_function_type") || isType(child, "lambda_function_type_parameters"))
                declareLambdaParameters(child);
        }
    }

    void check(TSNode node, const char* field, TSNode parent) {
        // In these fields the identifier names a declaration, a label or a member after a dot,
        // none of which is looked up in scopes.
        if (field && (std::strcmp(field, "name") == 0 || std::strcmp(field, "external_name") == 0 ||
                      std::strcmp(field, "suffix") == 0))
            return;
        static const char* const kNotUses[] = {"value_argument_label", "navigation_suffix", "capture_list_item",
                                               "enum_entry", "statement_label", "identifier", "type_identifier"};
        // The same holds under these parents, whatever the field.
        for (const char* t : kNotUses)
            if (isType(parent, t))
                return;
        // ".forwards": a member of the type the context expects.
        if (isType(parent, "prefix_expression") && ts_node_child_count(parent) > 0 &&
            textOf(ts_node_child(parent, 0), *bytes_) == QLatin1String("."))
            return;
        const QString name = textOf(node, *bytes_);
        // A jump's label ("continue outer") was declared by its statement.
        if (name == u"_" || name.startsWith(u'$') || declared(name))
            return;
        const TSPoint at = ts_node_start_point(node);
        // The platform is added because a file written for both is checked twice, and a name may
        // be missing on one of them only.
        problems_.append(QStringLiteral("%1:%2: use of undeclared identifier '%3'").arg(at.row + 1).arg(at.column + 1).arg(name) +
                         (target_ == Target::iOS ? QStringLiteral(" (iOS)") : target_ == Target::macOS ? QStringLiteral(" (macOS)") : QString()));
    }

    // A reference: the caller's sources, and with them the trees and bytes used here, must outlive
    // the object.
    const std::vector<Source>& sources_;
    Target target_;
    const StubNames* stubs_ = nullptr;
    const SwiftStubNames* swift_ = nullptr;
    const QByteArray* bytes_ = nullptr;
    std::unique_ptr<Conditions> conditions_;
    QSet<QString> fileGlobals_;
    QHash<QString, QSet<QString>> members_;
    QHash<QString, QString> superclass_;
    std::vector<QString> classes_;
    // Innermost scope last; each entry holds the names declared so far, not those still to come.
    std::vector<QSet<QString>> scopes_;
    QStringList problems_;
};

QStringList nameProblems(const std::vector<Source>& sources, const QStringList& bridgedNames) {
    QStringList problems;
    for (const Source& s : sources) {
        if (!s.generated)
            continue;
        std::vector<Target> targets = targetsOf(ts_tree_root_node(s.tree.get()), s.bytes);
        // A file that imports neither platform's interface framework is still checked once,
        // against the Swift stubs alone.
        if (targets.empty())
            targets.push_back(Target::None);
        // A new object per target, since scopes, conditions and collected names belong to one run.
        for (Target target : targets)
            problems += NameCheck(sources, target, bridgedNames).run(s);
    }
    return problems;
}

} // namespace

std::optional<QString> swiftSymbolErrors(const QString& source, const QString& helperSource, bool olderSwift,
                                         const QStringList& bridgedNames) {
    SymbolCheck check(olderSwift, bridgedNames);
    check.addSource(source.toUtf8(), true);
    // An empty helper text means there is no helper. Its declarations are known to the check, but
    // its own code is not judged.
    if (!helperSource.isEmpty())
        check.addSource(helperSource.toUtf8(), false);
    const QStringList problems = check.run();
    if (problems.isEmpty())
        return std::nullopt;
    return problems.join(u'\n');
}

#else

bool swiftGrammarAvailable() { return false; }
// Answers with a text and not with nullopt, so that a build lacking the grammar reports a failure
// instead of passing unchecked code.
std::optional<QString> swiftSymbolErrors(const QString&, const QString&, bool, const QStringList&) {
    return QStringLiteral("the Swift grammar is missing: run scripts/install-deps and configure again");
}
std::optional<QString> swiftSyntaxError(const QString&) {
    return QStringLiteral("the Swift grammar is missing: run scripts/install-deps and configure again");
}

#endif

} // namespace codecheck
