// Bare bodies, no engine: N bullets among 50 boxes, spread over the arena or bunched into a small
// patch of it, where bullets meet each other as much as they meet boxes. Also counts the heap
// allocations of each tick, which must be none once the flow has settled.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/physics/bench/BulletScene.h"

namespace {

std::atomic<std::size_t> gAllocations{0};

}  // namespace

// GCC cannot see that these deletes pair with the news below.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using zorvi::physics::bench::BulletScene;

void BM_Bullets(benchmark::State& state) {
    BulletScene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    scene.Settle();
    std::size_t allocations = 0;
    std::size_t events = 0;
    std::size_t contacts = 0;
    for (auto _ : state) {
        const std::size_t before = gAllocations.load(std::memory_order_relaxed);
        const zorvi::physics::StepEvents& ev = scene.Tick();
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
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
