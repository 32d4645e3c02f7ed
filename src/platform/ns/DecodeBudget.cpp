#include "platform/ns/DecodeBudget.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace ns {

namespace {

// The memory the process may use: the machine's physical memory, or the limit of the control
// group it runs in where that is lower (a container, a desktop session's slice).
std::uint64_t usableMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    std::uint64_t memory = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize)
                                                     : std::uint64_t(2) << 30;
    QFile limit(QStringLiteral("/sys/fs/cgroup/memory.max"));
    if (limit.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const std::uint64_t bytes = limit.read(32).trimmed().toULongLong(&ok);
        if (ok && bytes > 0)
            memory = std::min(memory, bytes);
    }
    return memory;
}

std::atomic<std::uint64_t> capForTesting{0};

} // namespace

std::uint64_t DecodeBudget::cap() {
    static const std::uint64_t cap = std::max(kFloor, usableMemory() / 2);
    const std::uint64_t testing = capForTesting.load(std::memory_order_relaxed);
    return testing != 0 ? testing : cap;
}

void DecodeBudget::setCapForTesting(std::uint64_t bytes) { capForTesting.store(bytes, std::memory_order_relaxed); }

} // namespace ns
