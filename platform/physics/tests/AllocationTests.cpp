// Its own program: it replaces operator new to count what a steady flow of bullets allocates.
#include <gtest/gtest.h>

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

// Once the buffers have grown to the flow, ticks allocate nothing: bullets spread out or bunched
// (where contacts between bullets begin and end on every tick).
TEST(PhysicsAllocations, SteadyBulletTicksAllocateNothing) {
    for (bool bunched : {false, true}) {
        SCOPED_TRACE(bunched ? "bunched" : "spread");
        BulletScene scene(1000, bunched);
        scene.Settle();
        std::size_t events = 0;
        const std::size_t before = gAllocations.load();
        for (int i = 0; i < 120; ++i) {
            const zorvi::physics::StepEvents& ev = scene.Tick();
            events += ev.begins.size() + ev.ends.size();
        }
        EXPECT_EQ(gAllocations.load() - before, 0u);
        EXPECT_GT(events, 100u);  // the flow really makes and ends contacts
    }
}

}  // namespace
