// Its own program: it counts (with the counting allocator linked in) what whole play ticks allocate
// while bullets fly through the real ProjectileMove among turrets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "combat/ProjectileMove.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/testing/CountingAllocator.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
struct PlayTickAllocations : PlayFixture {
    void SetUp() override {
        Load("GamePlay");
        At("/Enemy Spawner").GetComponent<EnemySpawn>()->SetEnabled(false);
        Ticks(1);
    }
};
}  // namespace

// Once every bullet is flying and its muzzle flash has gone, a tick allocates nothing: the
// turrets aim (but hold their fire, which would create objects), bullets move, and bunched
// bullets begin and end contacts with each other on every tick.
TEST_F(PlayTickAllocations, SteadyBulletsAmongTurretsAllocateNothing) {
    const Object& turret = *GetEngine().LoadTemplate("Turret").Value();
    for (int i = 0; i < 50; ++i) {
        const float a = float(i) * 6.2831853f / 50;
        Object* t = GetEngine().Instantiate(turret, Vec3(18 * std::cos(a), 3, 18 * std::sin(a)),
                                            Quat(1, 0, 0, 0));
        auto* ctrl = t->GetComponent<EnemyCtrl>();
        ctrl->fireRate = 0;  // holds its fire, also the first shot
        ctrl->timeOkToFire = std::numeric_limits<float>::infinity();
    }
    const Object& bullet = *GetEngine().LoadTemplate("PlayerBullet").Value();
    Random place(7);
    for (int i = 0; i < 1000; ++i) {
        // Half spread high over the field, half bunched in a small cube.
        const bool bunched = i % 2 == 1;
        const float half = bunched ? 1.5f : 40.0f;
        const Vec3 at(place.Range(-half, half), place.Range(8.0f, bunched ? 11.0f : 30.0f),
                      place.Range(-half, half));
        Object* b =
            GetEngine().Instantiate(bullet, at, math::Euler(0, place.Range(0.0f, 360.0f), 0));
        auto* move = b->GetComponent<ProjectileMove>();
        move->notHitPlayerBullet = true;
        move->speed = bunched ? 0.5f : 2.0f;
    }
    Ticks(150);  // the turrets risen, the muzzle flashes gone, the buffers grown
    const size_t objects = GetEngine().Objects().size();
    const std::size_t before = zorvi::HeapAllocations();
    Ticks(120);
    EXPECT_EQ(zorvi::HeapAllocations() - before, 0u);
    EXPECT_EQ(GetEngine().Objects().size(), objects);  // nothing made or lost meanwhile
    EXPECT_EQ(GetEngine().CountWithTag("PlayerBullet"), 1000u);
    // The bunched bullets really touch.
    ASSERT_NE(PhysicsSystem::Of(GetEngine()), nullptr);
    EXPECT_GT(PhysicsSystem::Of(GetEngine())->World().Contacts().size(), 10u);
}
