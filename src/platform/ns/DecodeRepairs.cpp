#include "platform/ns/DecodeRepairs.h"

namespace ns {

namespace {
thread_local DecodeRepairs* gCurrentRepairs = nullptr;
} // namespace

DecodeRepairs::DecodeRepairs() : outer_(gCurrentRepairs) { gCurrentRepairs = this; }

DecodeRepairs::~DecodeRepairs() { gCurrentRepairs = outer_; }

void DecodeRepairs::note(const QString& what, std::uint64_t count) {
    if (gCurrentRepairs && count > 0)
        gCurrentRepairs->add(what, count);
}

bool DecodeRepairs::collecting() { return gCurrentRepairs != nullptr; }

void DecodeRepairs::add(const QString& what, std::uint64_t count) {
    // Few distinct sentences exist: a linear search stays cheap however many notes come.
    for (Entry& e : entries_)
        if (e.what == what) {
            e.count += count;
            return;
        }
    entries_.push_back(Entry{what, count});
}

} // namespace ns
