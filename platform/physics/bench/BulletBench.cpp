// Bare bodies, no engine: N bullets among 50 boxes, spread over the arena or bunched into a small
// patch of it, where bullets meet each other as much as they meet boxes. Also counts the heap
// allocations of each tick, which must be none once the flow has settled.
#include <benchmark/benchmark.h>

#include "platform/physics/bench/BulletScene.h"
#include "platform/testing/CountingAllocator.h"

namespace {

using zorvi::physics::bench::BulletScene;

void BM_Bullets(benchmark::State& state) {
    BulletScene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    scene.Settle();
    std::size_t allocations = 0;
    std::size_t events = 0;
    std::size_t contacts = 0;
    for (auto _ : state) {
        const std::size_t before = zorvi::HeapAllocations();
        const zorvi::physics::StepEvents& ev = scene.Tick();
        allocations += zorvi::HeapAllocations() - before;
        events += ev.begins.size() + ev.ends.size();
        contacts += scene.world.ContactCount();
    }
    using benchmark::Counter;
    state.counters["contacts"] = Counter(static_cast<double>(contacts), Counter::kAvgIterations);
    state.counters["events/tick"] = Counter(static_cast<double>(events), Counter::kAvgIterations);
    state.counters["allocs/tick"] =
        Counter(static_cast<double>(allocations), Counter::kAvgIterations);
}
// Arguments: bullets, and 1 to bunch them into a small patch.
BENCHMARK(BM_Bullets)
    ->ArgNames({"bullets", "bunched"})
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
