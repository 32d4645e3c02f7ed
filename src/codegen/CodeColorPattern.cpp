#include "codegen/CodeColorPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <stdexcept>

namespace codegen {

namespace {

// ---- Required literals ----
// A small reader of the regular-expression syntax the colouring patterns use (literals,
// escapes, ".", classes, groups, look-arounds, ?, *, +). Every way through the pattern
// becomes a path: the characters it fixes at fixed distances from the match start, up to
// the first item of variable length. A look-ahead fixes characters without moving on; a
// look-behind fixes nothing after the start.
struct Path {
    std::map<int, char16_t> known;
    int offset = 0;
    bool open = true;
};

constexpr std::size_t kMaxPaths = 20000;

class LiteralReader {
public:
    explicit LiteralReader(const QString& pattern) : p_(pattern) {}

    // Nothing when the syntax is beyond this reader or the paths grow too many.
    std::optional<std::vector<Path>> read() {
        std::vector<Path> paths = alternation({Path{}});
        if (failed_ || pos_ != p_.size())
            return std::nullopt;
        return paths;
    }

private:
    bool atEnd() const { return pos_ >= p_.size(); }
    char16_t peek(qsizetype ahead = 0) const {
        return pos_ + ahead < p_.size() ? p_[pos_ + ahead].unicode() : u'\0';
    }

    std::vector<Path> alternation(const std::vector<Path>& from) {
        std::vector<Path> out;
        while (true) {
            std::vector<Path> branch = sequence(from);
            if (failed_)
                return {};
            out.insert(out.end(), branch.begin(), branch.end());
            if (out.size() > kMaxPaths) {
                failed_ = true;
                return {};
            }
            if (peek() != u'|')
                return out;
            ++pos_;
        }
    }

    std::vector<Path> sequence(std::vector<Path> paths) {
        while (!atEnd() && peek() != u'|' && peek() != u')') {
            paths = item(std::move(paths));
            if (failed_)
                return {};
        }
        return paths;
    }

    // One atom with its quantifier.
    std::vector<Path> item(std::vector<Path> paths) {
        std::vector<Path> after = atom(paths);
        if (failed_)
            return {};
        const char16_t q = peek();
        if (q != u'*' && q != u'+' && q != u'?') {
            if (q == u'{')
                failed_ = true;
            return after;
        }
        ++pos_;
        if (peek() == u'?' || peek() == u'+')
            ++pos_; // lazy or possessive: the same characters
        // x+ is x then x*: what x fixes holds; after a repetition distances are unknown.
        std::vector<Path>& base = q == u'+' ? after : paths;
        for (Path& path : base)
            path.open = false;
        return base;
    }

    std::vector<Path> atom(std::vector<Path> paths) {
        const char16_t c = peek();
        if (c == u'(')
            return group(std::move(paths));
        if (c == u'[') {
            skipClass();
            return advance(std::move(paths), std::nullopt);
        }
        if (c == u'.') {
            ++pos_;
            return advance(std::move(paths), std::nullopt);
        }
        if (c == u'^' || c == u'$' || c == u'*' || c == u'+' || c == u'?' || c == u'{') {
            failed_ = true;
            return {};
        }
        if (c == u'\\') {
            ++pos_;
            const char16_t e = peek();
            ++pos_;
            switch (e) {
            case u'n': return advance(std::move(paths), u'\n');
            case u't': return advance(std::move(paths), u'\t');
            case u'r': return advance(std::move(paths), u'\r');
            case u'w': case u'W': case u'd': case u'D': case u's': case u'S':
                return advance(std::move(paths), std::nullopt);
            default:
                if ((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z') || (e >= u'0' && e <= u'9')) {
                    failed_ = true; // an escape this reader does not know
                    return {};
                }
                return advance(std::move(paths), e);
            }
        }
        ++pos_;
        return advance(std::move(paths), c);
    }

    std::vector<Path> advance(std::vector<Path> paths, std::optional<char16_t> c) {
        for (Path& path : paths) {
            if (!path.open)
                continue;
            if (c)
                path.known.emplace(path.offset, *c);
            ++path.offset;
        }
        return paths;
    }

    void skipClass() {
        ++pos_; // [
        if (peek() == u'^')
            ++pos_;
        if (peek() == u']')
            ++pos_;
        while (!atEnd() && peek() != u']') {
            if (peek() == u'\\')
                ++pos_;
            ++pos_;
        }
        if (atEnd())
            failed_ = true;
        else
            ++pos_;
    }

    std::vector<Path> group(std::vector<Path> paths) {
        ++pos_; // (
        enum { Capture, LookAhead, Ignored } kind = Capture;
        if (peek() == u'?') {
            const char16_t k = peek(1);
            if (k == u':') {
                pos_ += 2;
            } else if (k == u'=') {
                pos_ += 2;
                kind = LookAhead;
            } else if (k == u'!') {
                pos_ += 2;
                kind = Ignored;
            } else if (k == u'<' && (peek(2) == u'=' || peek(2) == u'!')) {
                pos_ += 3;
                kind = Ignored;
            } else {
                failed_ = true;
                return {};
            }
        }
        std::vector<Path> out;
        if (kind == Capture) {
            out = alternation(paths);
        } else if (kind == Ignored) {
            alternation({Path{}}); // read past it; it fixes nothing after the start
            out = std::move(paths);
        } else {
            // What a look-ahead fixes holds at the distance where it stands; the distance
            // after it is the one before it. Read once per incoming path to keep them apart.
            const qsizetype bodyStart = pos_;
            if (paths.empty())
                alternation({Path{}});
            for (const Path& path : paths) {
                pos_ = bodyStart;
                for (Path looked : alternation({path})) {
                    looked.offset = path.offset;
                    looked.open = path.open;
                    out.push_back(std::move(looked));
                }
                if (failed_ || out.size() > kMaxPaths) {
                    failed_ = true;
                    return {};
                }
            }
        }
        if (failed_)
            return {};
        if (peek() != u')') {
            failed_ = true;
            return {};
        }
        ++pos_;
        return out;
    }

    const QString& p_;
    qsizetype pos_ = 0;
    bool failed_ = false;
};


pcre2_code* compile(const QString& pattern, bool anchored) {
    // Every line end stops ".", as in the platform's expressions. With that convention PCRE2
    // never starts a search between the CR and LF of a CRLF unless the pattern names a line
    // feed itself; the platform tries every position, so a never-taken branch names one.
    const QString source = QStringLiteral("(?:") + pattern + QStringLiteral(")|(?!)\\n");
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.utf16()), PCRE2_SIZE(source.size()),
                                     PCRE2_UCP | (anchored ? PCRE2_ANCHORED : 0u), &error, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, 256);
        throw std::invalid_argument(
            QStringLiteral("colouring pattern refused at %1: %2")
                .arg(errorOffset)
                .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(message)))
                .toStdString());
    }
    // Without the JIT (not built for this machine) matching still works, only slower.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

} // namespace

// A named home, since the pattern's Impl holds one.
namespace pattern_detail {

// ---- Many-word search ----
// An Aho-Corasick automaton over the literals (all ASCII), with every transition of every
// state precomputed for the 128 ASCII characters; any other character leads back to the root.
class LiteralAutomaton {
public:
    struct Hit {
        int length;
        int offset;
    };

    explicit LiteralAutomaton(const std::vector<CodePatternLiteral>& literals) {
        addState();
        for (const CodePatternLiteral& literal : literals) {
            int state = 0;
            for (QChar ch : literal.text) {
                const char16_t c = ch.unicode();
                const std::size_t slot = std::size_t(state) * 128 + c;
                if (next_[slot] <= 0) {
                    const int added = addState(); // grows next_: no reference into it across this
                    next_[slot] = added;
                }
                state = next_[slot];
            }
            Hit hit{int(literal.text.size()), literal.offset};
            auto& out = outputs_[std::size_t(state)];
            if (std::none_of(out.begin(), out.end(),
                             [&](const Hit& h) { return h.length == hit.length && h.offset == hit.offset; }))
                out.push_back(hit);
            maxLength_ = std::max(maxLength_, hit.length);
            minOffset_ = std::min(minOffset_, hit.offset);
            maxOffset_ = std::max(maxOffset_, hit.offset);
        }
        // Failure links breadth first; transitions completed and outputs inherited on the way.
        std::vector<int> fail(outputs_.size(), 0);
        std::deque<int> queue;
        for (int c = 0; c < 128; ++c) {
            int& next = next_[std::size_t(c)];
            if (next > 0)
                queue.push_back(next);
            else
                next = 0;
        }
        while (!queue.empty()) {
            const int state = queue.front();
            queue.pop_front();
            for (int c = 0; c < 128; ++c) {
                int& next = next_[std::size_t(state) * 128 + std::size_t(c)];
                const int viaFail = next_[std::size_t(fail[std::size_t(state)]) * 128 + std::size_t(c)];
                if (next > 0) {
                    fail[std::size_t(next)] = viaFail;
                    const auto& inherited = outputs_[std::size_t(viaFail)];
                    outputs_[std::size_t(next)].insert(outputs_[std::size_t(next)].end(), inherited.begin(),
                                                       inherited.end());
                    queue.push_back(next);
                } else {
                    next = viaFail;
                }
            }
        }
        // Each state's hits in one flat list: most states have none, and the scan checks
        // that with two adjacent numbers.
        firstHit_.reserve(outputs_.size() + 1);
        for (const auto& out : outputs_) {
            firstHit_.push_back(std::uint32_t(hits_.size()));
            hits_.insert(hits_.end(), out.begin(), out.end());
        }
        firstHit_.push_back(std::uint32_t(hits_.size()));
        outputs_.clear();
    }

    int maxLength() const { return maxLength_; }
    int minOffset() const { return minOffset_; }
    int maxOffset() const { return maxOffset_; }

    // Match starts q in [from, to) for every literal occurrence in text[scanFrom, scanTo).
    void collect(QStringView text, qsizetype scanFrom, qsizetype scanTo, qsizetype from, qsizetype to,
                 std::vector<qsizetype>& out) const {
        std::size_t state = 0;
        const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
        const int* next = next_.data();
        const std::uint32_t* firstHit = firstHit_.data();
        for (qsizetype i = scanFrom; i < scanTo; ++i) {
            const char16_t c = data[i];
            state = c < 128 ? std::size_t(next[state * 128 + c]) : 0;
            for (std::uint32_t h = firstHit[state]; h < firstHit[state + 1]; ++h) {
                const qsizetype q = i + 1 - hits_[h].length - hits_[h].offset;
                if (q >= from && q < to)
                    out.push_back(q);
            }
        }
    }

private:
    int addState() {
        next_.resize(next_.size() + 128, 0);
        outputs_.emplace_back();
        return int(outputs_.size()) - 1;
    }

    std::vector<int> next_;
    std::vector<std::vector<Hit>> outputs_; // while building
    std::vector<std::uint32_t> firstHit_;    // per state, into hits_, and one past the last
    std::vector<Hit> hits_;
    int maxLength_ = 0;
    int minOffset_ = 0;
    int maxOffset_ = 0;
};

} // namespace pattern_detail

std::optional<std::vector<CodePatternLiteral>> requiredLiteralsOfPattern(const QString& pattern) {
    LiteralReader reader(pattern);
    const std::optional<std::vector<Path>> paths = reader.read();
    if (!paths || paths->empty())
        return std::nullopt;
    std::vector<CodePatternLiteral> literals;
    for (const Path& path : *paths) {
        // The longest run of fixed characters at consecutive distances.
        CodePatternLiteral best;
        CodePatternLiteral run;
        int last = -2;
        for (const auto& [offset, c] : path.known) {
            if (c >= 128)
                return std::nullopt; // the automaton reads ASCII only
            if (offset != last + 1) {
                run = CodePatternLiteral{QString(), offset};
            }
            run.text += QChar(c);
            last = offset;
            if (run.text.size() > best.text.size())
                best = run;
        }
        if (best.text.isEmpty())
            return std::nullopt;
        if (std::find(literals.begin(), literals.end(), best) == literals.end())
            literals.push_back(best);
    }
    return literals;
}

struct CodeColorPattern::Impl {
    pcre2_code* search = nullptr;   // unanchored
    pcre2_code* anchored = nullptr; // the same, anchored at the start offset (JIT needs it compiled so)
    std::optional<pattern_detail::LiteralAutomaton> automaton;

    ~Impl() {
        pcre2_code_free(search);
        pcre2_code_free(anchored);
    }
};

CodeColorPattern::CodeColorPattern(const QString& pattern) : pattern_(pattern), impl_(std::make_unique<Impl>()) {
    impl_->search = compile(pattern, false);
    impl_->anchored = compile(pattern, true);
    if (const auto literals = requiredLiteralsOfPattern(pattern))
        impl_->automaton.emplace(*literals);
}

CodeColorPattern::~CodeColorPattern() = default;

bool CodeColorPattern::usesLiteralPrefilter() const { return impl_->automaton.has_value(); }

std::vector<CodeColorPattern::Match> CodeColorPattern::allMatches(QStringView text) const {
    std::vector<Match> out;
    Scanner scanner(*this, text);
    qsizetype from = 0;
    while (from <= text.size()) {
        const std::optional<Match> m = scanner.next(from);
        if (!m)
            break;
        out.push_back(*m);
        from = m->end > m->start ? m->end : m->start + 1;
    }
    return out;
}

CodeColorPattern::Scanner::Scanner(const CodeColorPattern& pattern, QStringView text)
    : pattern_(pattern), text_(text) {
    matchData_ = pcre2_match_data_create_from_pattern(pattern.impl_->search, nullptr);
}

CodeColorPattern::Scanner::~Scanner() { pcre2_match_data_free(static_cast<pcre2_match_data*>(matchData_)); }

std::optional<CodeColorPattern::Match> CodeColorPattern::Scanner::nextWithoutPrefilter(qsizetype from) {
    if (from > text_.size())
        return std::nullopt;
    auto* data = static_cast<pcre2_match_data*>(matchData_);
    const int rc = pcre2_match(pattern_.impl_->search, reinterpret_cast<PCRE2_SPTR>(text_.utf16()),
                               PCRE2_SIZE(text_.size()), PCRE2_SIZE(from), 0, data, nullptr);
    if (rc < 0)
        return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    return Match{qsizetype(ovector[0]), qsizetype(ovector[1])};
}

bool CodeColorPattern::Scanner::fillCandidates(qsizetype from) {
    const qsizetype length = text_.size();
    if (from > length)
        return false;
    // Windows grow as a scan goes on: a short look after an edit stays short, a whole-text
    // scan soon takes large steps.
    windowSize_ = windowSize_ == 0 ? 512 : std::min<qsizetype>(windowSize_ * 2, 1 << 16);
    windowStart_ = from;
    windowEnd_ = std::min(length + 1, from + windowSize_);
    const pattern_detail::LiteralAutomaton& automaton = *pattern_.impl_->automaton;
    const qsizetype scanFrom = std::max<qsizetype>(0, windowStart_ + automaton.minOffset());
    const qsizetype scanTo = std::min(length, windowEnd_ + automaton.maxOffset() + automaton.maxLength());
    candidates_.clear();
    automaton.collect(text_, scanFrom, scanTo, windowStart_, windowEnd_, candidates_);
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    return true;
}

std::optional<CodeColorPattern::Match> CodeColorPattern::Scanner::anchoredAt(qsizetype position) {
    auto* data = static_cast<pcre2_match_data*>(matchData_);
    const int rc = pcre2_match(pattern_.impl_->anchored, reinterpret_cast<PCRE2_SPTR>(text_.utf16()),
                               PCRE2_SIZE(text_.size()), PCRE2_SIZE(position), 0, data, nullptr);
    if (rc < 0)
        return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    return Match{qsizetype(ovector[0]), qsizetype(ovector[1])};
}

std::optional<CodeColorPattern::Match> CodeColorPattern::Scanner::next(qsizetype from, qsizetype lastStart) {
    const qsizetype length = text_.size();
    lastStart = std::min(lastStart, length);
    if (from > lastStart)
        return std::nullopt;
    if (!pattern_.impl_->automaton) {
        // A short stretch is tried position by position; a long one searched (and a match
        // found past the stretch does not count).
        if (lastStart - from < 256) {
            for (qsizetype q = from; q <= lastStart; ++q)
                if (const std::optional<Match> m = anchoredAt(q))
                    return m;
            return std::nullopt;
        }
        const std::optional<Match> m = nextWithoutPrefilter(from);
        return m && m->start <= lastStart ? m : std::nullopt;
    }
    if (from < windowStart_)
        windowSize_ = 0; // a new scan: start with a small window again
    if (from < windowStart_ || from >= windowEnd_) {
        if (!fillCandidates(from))
            return std::nullopt;
    }
    while (true) {
        for (auto it = std::lower_bound(candidates_.begin(), candidates_.end(), from);
             it != candidates_.end() && *it <= lastStart; ++it)
            if (const std::optional<Match> m = anchoredAt(*it))
                return m;
        if (windowEnd_ > lastStart)
            return std::nullopt;
        from = std::max(from, windowEnd_);
        if (!fillCandidates(from))
            return std::nullopt;
    }
}

} // namespace codegen
