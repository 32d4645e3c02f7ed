#pragma once
// CodeColorizer: the colours of a code text under an ordered list of colouring rules, kept up
// to date as the text is edited.
//
// What the colours are: each rule's pattern is searched left to right over the whole text;
// every match gives its whole range the rule's colour role, and a later rule overrides an
// earlier one where their matches overlap. Characters outside every match have no role.
//
// Keeping them up to date: an edit changes the matches only near it. A match attempt at a
// position reads at most from the character before it to the end of the line after it (no
// pattern reads further: "." stops at line ends and the patterns name at most one line feed
// at either end), so matches that start two lines before an edit are still the same, and
// attempts past the edit are the same as before, shifted. After an edit each rule is searched
// again from the line before the edit until its new matches fall back in step with the old
// ones (a position past the edit that neither scan has a match running across); the rest is
// kept, shifted. The outcome is always the colouring of the whole text from scratch (tests
// check this on random edits); the work is proportional to the lines near the edit.
#include "codegen/CodeColorPattern.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace codegen {

// The token classes of generated code, named after the generator's colour roles.
enum class CodeColorRole : std::uint8_t {
    None = 0,
    System,  // keywords
    Digit,   // numbers
    Method,  // framework names and method words
    User,    // support names of the generated code
    String,  // string literals and angle-bracket texts
    Comment, // comments
    Define,  // preprocessor lines and constants
};

struct CodeColorRule {
    std::shared_ptr<const CodeColorPattern> pattern;
    CodeColorRole role = CodeColorRole::None;
};
using CodeColorRules = std::vector<CodeColorRule>;

// A stretch of characters with one role.
struct CodeRoleRun {
    qsizetype location = 0;
    qsizetype length = 0;
    CodeColorRole role = CodeColorRole::None;
    friend bool operator==(const CodeRoleRun&, const CodeRoleRun&) = default;
};

class CodeColorizer {
public:
    explicit CodeColorizer(CodeColorRules rules);

    const CodeColorRules& rules() const { return rules_; }
    const QString& text() const { return text_; }

    // A new text, coloured from scratch.
    void setText(const QString& text);
    // `removed` characters at `position` replaced by `inserted` (positions are cut to the
    // text). Answers the range of the new text whose roles may differ from before, as
    // [from, to); outside it every character keeps its role (shifted past the edit).
    std::pair<qsizetype, qsizetype> replaceText(qsizetype position, qsizetype removed, const QString& inserted);

    // The runs of characters with a role other than None that lie in [from, to), cut to it,
    // in order.
    std::vector<CodeRoleRun> runs(qsizetype from, qsizetype to) const;
    std::vector<CodeRoleRun> runs() const { return runs(0, text_.size()); }
    CodeColorRole roleAt(qsizetype index) const;

    // The matches of one rule (tests).
    const std::vector<CodeColorPattern::Match>& matchesOfRule(std::size_t rule) const { return matches_[rule]; }

private:
    CodeColorRules rules_;
    QString text_;
    std::vector<std::vector<CodeColorPattern::Match>> matches_;
};

// The runs of a text coloured once.
std::vector<CodeRoleRun> codeRoleRuns(const QString& text, const CodeColorRules& rules);

} // namespace codegen
