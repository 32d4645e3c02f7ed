#include "codegen/CodeColorizer.h"

#include <algorithm>

namespace codegen {

namespace {

using Match = CodeColorPattern::Match;
using Matches = std::vector<Match>;

// Where a left-to-right search goes on after a match.
qsizetype searchAfter(const Match& m) { return m.end > m.start ? m.end : m.start + 1; }

// The first match that starts at or after `position`.
Matches::const_iterator firstStartingAt(const Matches& matches, qsizetype position) {
    return std::lower_bound(matches.begin(), matches.end(), position,
                            [](const Match& m, qsizetype p) { return m.start < p; });
}

} // namespace

CodeColorizer::CodeColorizer(CodeColorRules rules) : rules_(std::move(rules)), matches_(rules_.size()) {}

void CodeColorizer::setText(const QString& text) {
    text_ = text;
    for (std::size_t i = 0; i < rules_.size(); ++i)
        matches_[i] = rules_[i].pattern->allMatches(text_);
}

std::pair<qsizetype, qsizetype> CodeColorizer::replaceText(qsizetype position, qsizetype removed,
                                                           const QString& inserted) {
    const qsizetype oldLength = text_.size();
    const qsizetype a = std::clamp<qsizetype>(position, 0, oldLength);
    const qsizetype r = std::clamp<qsizetype>(removed, 0, oldLength - a);
    const qsizetype n = inserted.size();
    const qsizetype delta = n - r;
    // Attempts before the line feed that ends the line above the edit read nothing the edit
    // touched; attempts from one character past the inserted text read only what followed
    // the edit before.
    const qsizetype lineAbove = a > 0 ? text_.lastIndexOf(u'\n', a - 1) : -1;
    const qsizetype lo = std::max<qsizetype>(lineAbove, 0);
    const qsizetype hi = a + n + 1;
    text_.replace(a, r, inserted);
    const qsizetype newLength = text_.size();

    qsizetype changedTo = lo;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        Matches& old = matches_[i];
        const auto keepEnd = firstStartingAt(old, lo);
        const std::ptrdiff_t k = keepEnd - old.begin();
        qsizetype from = lo;
        if (k > 0)
            from = std::max(from, searchAfter(old[std::size_t(k - 1)]));

        Matches fresh;
        std::ptrdiff_t resumeOld = std::ptrdiff_t(old.size()); // old matches kept from here on
        qsizetype syncedAt = newLength;
        CodeColorPattern::Scanner scanner(*rules_[i].pattern, text_);
        while (true) {
            // A place p past the edit where the old matches ran across nothing...
            qsizetype p = std::max(from, hi);
            auto j = firstStartingAt(old, p - delta);
            if (j != old.begin() && std::prev(j)->start < p - delta && std::prev(j)->end > p - delta)
                p = std::prev(j)->end + delta; // an old match runs across: where it ended
            // ...is where the new ones fall in step, unless a new match starts before it.
            const std::optional<Match> m = scanner.next(from, std::min(p, newLength + 1) - 1);
            if (!m) {
                if (p <= newLength) {
                    resumeOld = j - old.begin();
                    syncedAt = p;
                }
                break;
            }
            fresh.push_back(*m);
            from = searchAfter(*m);
        }
        changedTo = std::max(changedTo, syncedAt);

        // old[0, k) stays, old[k, resumeOld) gives way to the fresh matches, the rest shifts.
        for (auto it = old.begin() + resumeOld; it != old.end(); ++it) {
            it->start += delta;
            it->end += delta;
        }
        old.erase(old.begin() + k, old.begin() + resumeOld);
        old.insert(old.begin() + k, fresh.begin(), fresh.end());
    }
    return {lo, std::min(changedTo, newLength)};
}

std::vector<CodeRoleRun> CodeColorizer::runs(qsizetype from, qsizetype to) const {
    from = std::clamp<qsizetype>(from, 0, text_.size());
    to = std::clamp<qsizetype>(to, from, text_.size());
    // Each character's role, painted rule by rule (a later rule wins), in a buffer kept
    // between calls: a whole file is half a million characters.
    thread_local std::vector<CodeColorRole> roles;
    roles.assign(std::size_t(to - from), CodeColorRole::None);
    CodeColorRole* const paint = roles.data();
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const Matches& matches = matches_[i];
        const CodeColorRole role = rules_[i].role;
        // Ends never decrease (matches do not overlap): the first that ends past `from`.
        auto it = std::upper_bound(matches.begin(), matches.end(), from,
                                   [](qsizetype p, const Match& m) { return p < m.end; });
        for (; it != matches.end() && it->start < to; ++it) {
            const qsizetype s = std::max(it->start, from), e = std::min(it->end, to);
            std::fill(paint + (s - from), paint + (e - from), role);
        }
    }
    std::vector<CodeRoleRun> out;
    const CodeColorRole* const end = paint + roles.size();
    for (const CodeColorRole* p = paint; p != end;) {
        const CodeColorRole role = *p;
        const CodeColorRole* q = p + 1;
        while (q != end && *q == role)
            ++q;
        if (role != CodeColorRole::None)
            out.push_back({from + (p - paint), q - p, role});
        p = q;
    }
    return out;
}

CodeColorRole CodeColorizer::roleAt(qsizetype index) const {
    for (std::size_t i = rules_.size(); i-- > 0;) {
        const Matches& matches = matches_[i];
        auto it = std::upper_bound(matches.begin(), matches.end(), index,
                                   [](qsizetype p, const Match& m) { return p < m.end; });
        if (it != matches.end() && it->start <= index)
            return rules_[i].role;
    }
    return CodeColorRole::None;
}

std::vector<CodeRoleRun> codeRoleRuns(const QString& text, const CodeColorRules& rules) {
    CodeColorizer colorizer(rules);
    colorizer.setText(text);
    return colorizer.runs();
}

} // namespace codegen
