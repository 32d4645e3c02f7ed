// Property sets per second through the declared-property machinery: unobserved, observed
// directly, and observed at the end of a three-object key-path chain.
#include "platform/ns/Object.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/RunLoop.h"

#include <benchmark/benchmark.h>

namespace {

// Times property sets by driving one small node class, whose number and link to another node let
// it stand alone or form a chain. The setters go through setProperty with a string key, and the
// observers and the undo manager name properties by those same keys. Nodes, links and observations
// are made before each timed loop, so the loop holds just the set and whatever it triggers.
// Observation tokens stay in locals until the benchmark ends.
class BenchNode : public ns::Object {
    NS_DECLARE_CLASS(BenchNode)
public:
    double opacity() const { return opacity_; }
    void setOpacity(double v) { setProperty(opacity_, v, QStringLiteral("opacity")); }
    std::shared_ptr<BenchNode> child() const { return child_; }
    void setChild(std::shared_ptr<BenchNode> v) { setProperty(child_, v, QStringLiteral("child")); }

private:
    double opacity_ = 0;
    std::shared_ptr<BenchNode> child_;
};

NS_DEFINE_CLASS(BenchNode, ns::Object) {
    // Both names must match the keys passed by the setters above; opacity alone is undoable, which
    // BM_SetWithUndo relies on.
    cls.property("opacity", &BenchNode::opacity, &BenchNode::setOpacity).undoable();
    cls.property("child", &BenchNode::child, &BenchNode::setChild);
}

void BM_SetUnobserved(benchmark::State& state) {
    auto n = std::make_shared<BenchNode>();
    double v = 0;
    // The value grows 1, 2, 3 from a stored 0, so no set repeats the value already held.
    for (auto _ : state)
        n->setOpacity(v += 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetUnobserved);

void BM_SetObservedDirectly(benchmark::State& state) {
    auto n = std::make_shared<BenchNode>();
    double sum = 0;
    // The callback writes to sum by reference, so sum is declared first and outlives the token.
    auto token = n->observe("opacity", ns::ObservingOptionNew,
                            [&](const QString&, ns::Object*, const ns::Change& c) { sum += c.newValue.toDouble(); });
    double v = 0;
    for (auto _ : state)
        n->setOpacity(v += 1);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetObservedDirectly);

// The figure to compare across changes: root.child.child.opacity observed on root, with
// new and old values, while the leaf's opacity is set.
void BM_SetObservedThroughChainOfThree(benchmark::State& state) {
    auto root = std::make_shared<BenchNode>();
    auto middle = std::make_shared<BenchNode>();
    auto leaf = std::make_shared<BenchNode>();
    // Both links are in place before observing, so the path already reaches the leaf when the
    // observer attaches.
    root->setChild(middle);
    middle->setChild(leaf);
    double sum = 0;
    auto token = root->observe("child.child.opacity", ns::ObservingOptionNew | ns::ObservingOptionOld,
                               [&](const QString&, ns::Object*, const ns::Change& c) { sum += c.newValue.toDouble(); });
    double v = 0;
    for (auto _ : state)
        leaf->setOpacity(v += 1);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetObservedThroughChainOfThree);

// Replacing the middle link: the chain re-attaches on every set.
void BM_ReplaceIntermediateOfChain(benchmark::State& state) {
    auto root = std::make_shared<BenchNode>();
    std::shared_ptr<BenchNode> middles[2] = {std::make_shared<BenchNode>(), std::make_shared<BenchNode>()};
    for (auto& m : middles)
        m->setChild(std::make_shared<BenchNode>());
    int calls = 0;
    auto token = root->observe("child.child.opacity", ns::ObservingOptionNew,
                               [&](const QString&, ns::Object*, const ns::Change&) { ++calls; });
    std::size_t i = 0;
    // i++ & 1 picks 0, 1, 0, 1, so consecutive sets hand over different nodes. The first fills an
    // empty link, as root has no child when observed.
    for (auto _ : state)
        root->setChild(middles[i++ & 1]);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplaceIntermediateOfChain);

// A key-value set of an undoable property, registering its inverse, one event per set.
void BM_SetWithUndo(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    auto undo = std::make_shared<ns::UndoManager>(&loop);
    // Caps the history, so it need not grow with the iteration count.
    undo->setLevelsOfUndo(100);
    auto n = std::make_shared<BenchNode>();
    double v = 0;
    for (auto _ : state) {
        undo->setValueWithUndo(n, v += 1, QStringLiteral("opacity"));
        loop.endOfEvent();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetWithUndo);

} // namespace

BENCHMARK_MAIN();
