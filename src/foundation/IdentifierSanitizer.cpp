/*
 * Turns arbitrary text into names that generated source can use. sanitizedIdentifier returns a
 * valid name at once and otherwise decomposes, filters, prefixes and finally escapes it, in that
 * order. Different inputs can end up equal ("a b" and "ab" both give "ab"), so callers needing
 * distinct names follow it with uniqueIdentifier. The reserved-word set is the only shared state
 * and is not changed once built.
 */
#include "foundation/IdentifierSanitizer.h"

#include <QSet>

namespace {

// Explicit ranges, because QChar::isLetter would also accept "é" or Cyrillic letters.
bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isIdentifierChar(QChar c) {
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || (u >= u'0' && u <= u'9') || u == u'_';
}

const QSet<QString>& reservedWords() {
    // Built once, on the first call. Words listed for several languages, such as "inout", collapse
    // into one entry.
    static const QSet<QString> words = [] {
        const char* const list[] = {
            // C (C17 and the spellings C23 adds) and common literal macros
            "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
            "extern", "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return",
            "short", "signed", "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void",
            "volatile", "while", "alignas", "alignof", "bool", "constexpr", "false", "nullptr", "static_assert",
            "thread_local", "true", "typeof", "typeof_unqual", "NULL", "TRUE", "FALSE", "asm",
            // Objective-C
            "id", "self", "super", "nil", "Nil", "YES", "NO", "BOOL", "SEL", "IMP", "Class", "Protocol",
            "instancetype", "_cmd", "in", "out", "inout", "bycopy", "byref", "oneway", "nonnull", "nullable",
            "__weak", "__strong", "__block",
            // Swift (keywords, and names that only work escaped in backquotes)
            "associatedtype", "class", "deinit", "enum", "extension", "fileprivate", "func", "import", "init",
            "inout", "internal", "let", "open", "operator", "private", "precedencegroup", "protocol", "public",
            "rethrows", "static", "struct", "subscript", "typealias", "var", "defer", "fallthrough", "guard",
            "repeat", "where", "as", "Any", "catch", "is", "throw", "throws", "try", "Self", "Type", "await",
            "async", "some", "any", "consume", "borrowing", "consuming", "discard", "macro", "package",
            // C#
            "abstract", "base", "byte", "checked", "decimal", "delegate", "event", "explicit", "finally", "fixed",
            "foreach", "implicit", "interface", "lock", "namespace", "new", "null", "object", "override",
            "params", "protected", "readonly", "ref", "sbyte", "sealed", "stackalloc", "string", "this", "typeof",
            "uint", "ulong", "unchecked", "unsafe", "ushort", "using", "virtual", "checked",
        };
        QSet<QString> set;
        for (const char* w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

} // namespace

bool isReservedIdentifier(const QString& name) { return reservedWords().contains(name); }

bool isValidIdentifier(const QString& name) {
    // The empty test guards name[0]. A leading "_" or digit is refused here, though both are
    // allowed later in the name.
    if (name.isEmpty() || !isAsciiLetter(name[0]))
        return false;
    for (QChar c : name)
        if (!isIdentifierChar(c))
            return false;
    return !isReservedIdentifier(name);
}

QString sanitizedIdentifier(const QString& name, const QString& fallback) {
    if (isValidIdentifier(name))
        return name;
    // Compatibility decomposition splits accented letters into base letter plus marks
    // (and "ﬁ" into "fi"); whatever is still outside ASCII is dropped below.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    // "Straße 2" becomes "Strae2": "ß" has no decomposition and is dropped along with the blank.
    for (QChar c : decomposed)
        if (isIdentifierChar(c))
            kept.append(c);
    if (kept.isEmpty())
        return fallback;
    // Runs after the empty test, which makes kept[0] readable, and before the reserved test,
    // because the prefix can itself form a keyword: "_local" with fallback "thread" becomes
    // "thread_local", then "thread_local_". One "_" is enough, as no listed word ends in it.
    if (!isAsciiLetter(kept[0]))
        kept.prepend(fallback);
    if (isReservedIdentifier(kept))
        kept.append(u'_');
    return kept;
}

// With "layer" and "layer2" taken the answer is "layer3". The base is not sanitised here, but
// digits added to a valid one keep it valid. `isTaken` must turn false for some number, or the
// loop does not end.
QString uniqueIdentifier(const QString& base, const std::function<bool(const QString&)>& isTaken) {
    if (!isTaken(base))
        return base;
    for (long n = 2;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!isTaken(candidate))
            return candidate;
    }
}
