#pragma once
// What the readers of outside data mended instead of refusing: a second appearance of one
// object, a number that is not finite, a stored version that is no version. A reader that
// repairs never does so silently: it notes each repair here, and whoever opened the input
// (the document reader) collects the notes in a DecodeRepairs scope and shows them.
//
// Notes go to the innermost scope of the calling thread; with no scope open they are
// dropped (copying through an archive, a paste's own checks). Identical notes are counted,
// not repeated, so a file that repeats one fault a million times gives one line.
#include <QString>

#include <cstdint>
#include <vector>

namespace ns {

class DecodeRepairs {
public:
    // The note of a stored number that is not finite (NaN, an infinity), which the reading
    // model replaces with its field's default.
    static QString nonFiniteNumber() {
        return QStringLiteral("Numbers that were not finite (NaN or infinite) were set to their default values.");
    }

    struct Entry {
        QString what;       // one sentence, in the user's terms
        std::uint64_t count = 0;
    };

    DecodeRepairs();
    ~DecodeRepairs();
    DecodeRepairs(const DecodeRepairs&) = delete;
    DecodeRepairs& operator=(const DecodeRepairs&) = delete;

    // Adds one repair to the current scope (none: nothing happens).
    static void note(const QString& what, std::uint64_t count = 1);
    // Whether a scope is collecting on this thread.
    static bool collecting();

    // The repairs in the order first noted.
    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    void add(const QString& what, std::uint64_t count);

    std::vector<Entry> entries_;
    DecodeRepairs* outer_ = nullptr;
};

} // namespace ns
