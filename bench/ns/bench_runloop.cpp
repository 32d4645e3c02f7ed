// Delayed messages with many pending: each of n targets cancels its pending request and
// schedules it again (a coalesced refresh of every layer of a large selection).
#include "platform/ns/RunLoop.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_RescheduleWithManyPending(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    const int n = int(state.range(0));
    std::vector<int> targets(std::size_t(n), 0);
    const QString selector = QStringLiteral("refresh");
    for (int i = 0; i < n; ++i)
        loop.perform(&targets[std::size_t(i)], selector, ns::Value(), 0.05, [] {});
    for (auto _ : state)
        for (int i = 0; i < n; ++i) {
            loop.cancelPreviousPerformRequests(&targets[std::size_t(i)], selector, ns::Value());
            loop.perform(&targets[std::size_t(i)], selector, ns::Value(), 0.05, [] {});
        }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RescheduleWithManyPending)->Arg(100)->Arg(1000)->Arg(5000);

} // namespace
