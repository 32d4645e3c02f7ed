#pragma once
// CodeColorPattern: one colouring pattern of generated code, compiled once for the life of the
// process. The patterns are written in the platform's regular-expression syntax (look-ahead
// and look-behind, \W as "not a word character" over all of Unicode, "." never matching a
// line end); PCRE2 with Unicode properties and "any newline" reads them the same way.
//
// Finding matches fast. Most colouring patterns are long alternations of words ("keywords",
// "method words"), some behind a "(.)" or "( )": a backtracking engine tries every word at
// every position, which for a file of 10,000 lines costs far more than a keystroke allows. So
// each pattern is analysed once: when every way through it requires some literal text at a
// fixed distance from the match start, one pass of a multi-word automaton over the text finds
// the only positions where a match can start, and the expression is tried anchored there. A
// pattern without such literals (numbers, a look-ahead followed by ".*") is searched as it is.
// Either way the matches are exactly those of a plain left-to-right search.
//
// Matching works on UTF-16 code units, so match offsets are the offsets of the text (the
// platform counts characters the same way); a character outside the Basic Multilingual Plane
// counts as two non-word characters.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace codegen {

class CodeColorPattern {
public:
    struct Match {
        qsizetype start = 0;
        qsizetype end = 0; // one past the last character; equal to start for an empty match
        friend bool operator==(const Match&, const Match&) = default;
    };

    // Throws std::invalid_argument when PCRE2 refuses the pattern (they are constants: a
    // refusal is a programming error found by the first test that colours anything).
    explicit CodeColorPattern(const QString& pattern);
    ~CodeColorPattern();
    CodeColorPattern(const CodeColorPattern&) = delete;
    CodeColorPattern& operator=(const CodeColorPattern&) = delete;

    const QString& pattern() const { return pattern_; }
    // True when matches are looked for only where the pattern's literals occur.
    bool usesLiteralPrefilter() const;

    // Successive matches of one text, searched left to right. The text must stay alive and
    // unchanged while the scanner is used.
    class Scanner {
    public:
        Scanner(const CodeColorPattern& pattern, QStringView text);
        ~Scanner();
        Scanner(const Scanner&) = delete;
        Scanner& operator=(const Scanner&) = delete;
        // The leftmost match that starts at or after `from` (look-behinds see the text
        // before `from`); nothing when there is none.
        std::optional<Match> next(qsizetype from) { return next(from, text_.size()); }
        // The same, only among matches that start at or before `lastStart`: a search that
        // looks no further than it needs to.
        std::optional<Match> next(qsizetype from, qsizetype lastStart);
        // The same without the prefilter: a plain search (tests compare the two).
        std::optional<Match> nextWithoutPrefilter(qsizetype from);

    private:
        bool fillCandidates(qsizetype from);
        std::optional<Match> anchoredAt(qsizetype position);
        const CodeColorPattern& pattern_;
        QStringView text_;
        void* matchData_ = nullptr;
        std::vector<qsizetype> candidates_; // sorted start positions in [windowStart_, windowEnd_)
        qsizetype windowStart_ = 0;
        qsizetype windowEnd_ = 0;
        qsizetype windowSize_ = 0;
    };

    // Every match of the text, as a left-to-right search finds them; after an empty match the
    // search goes on one character later.
    std::vector<Match> allMatches(QStringView text) const;

private:
    struct Impl;
    QString pattern_;
    std::unique_ptr<Impl> impl_;
};

// Exposed for tests: the literal each way through a pattern requires, with its distance from
// the match start; nothing when some way through requires none (or the pattern uses syntax
// the analysis does not follow).
struct CodePatternLiteral {
    QString text;
    int offset = 0;
    friend bool operator==(const CodePatternLiteral&, const CodePatternLiteral&) = default;
};
std::optional<std::vector<CodePatternLiteral>> requiredLiteralsOfPattern(const QString& pattern);

} // namespace codegen
