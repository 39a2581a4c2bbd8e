// Its own program: it counts (with the counting allocator linked in) what a steady flow of bullets
// allocates.
#include <gtest/gtest.h>

#include "platform/physics/bench/BulletScene.h"
#include "platform/testing/CountingAllocator.h"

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
        const std::size_t before = zorvi::HeapAllocations();
        for (int i = 0; i < 120; ++i) {
            const zorvi::physics::StepEvents& ev = scene.Tick();
            events += ev.begins.size() + ev.ends.size();
        }
        EXPECT_EQ(zorvi::HeapAllocations() - before, 0u);
        EXPECT_GT(events, 100u);  // the flow really makes and ends contacts
    }
}

}  // namespace
