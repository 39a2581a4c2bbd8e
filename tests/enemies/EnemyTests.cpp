// Turrets, extra guns, armor plates and the spawner in the real play scene.
#include <cmath>
#include <limits>
#include <set>

#include "enemies/EnemyArmorCtrl.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "platform/core/Engine.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
struct Enemies : PlayFixture {
    EnemySpawn* spawner = nullptr;
    void SetUp() override {
        Load("GamePlay");
        spawner = At("/Enemy Spawner").GetComponent<EnemySpawn>();
    }
    Object* Make(const std::string& templ, Vec3 at, Object* parent = nullptr) {
        Object& t = *GetEngine().LoadTemplate(templ).Value();
        return parent ? GetEngine().Instantiate(t, parent)
                      : GetEngine().Instantiate(t, at, Quat(1, 0, 0, 0));
    }
    // Every bullet seen so far (by creation serial), so spent ones still count.
    std::set<uint64_t> shots;
    void TickAndWatch(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Ticks(1);
            for (Object* b : GetEngine().FindAllWithTag("EnemyBullet")) shots.insert(b->Serial());
        }
    }
    // Ticks until a new turret appears (or `limit` ticks pass); returns the ticks taken.
    std::set<uint64_t> turrets;
    int TicksToNextTurret(int limit) {
        for (int i = 1; i <= limit; ++i) {
            Ticks(1);
            bool fresh = false;
            for (const auto& o : GetEngine().Objects())
                if (o->Name() == "Turret" && turrets.insert(o->Serial()).second) fresh = true;
            if (fresh) return i;
        }
        return -1;
    }
};
}  // namespace

TEST_F(Enemies, ATurretRisesSpinningThenAimsAndFiresOnItsFirstArmedFrame) {
    spawner->SetEnabled(false);
    Ticks(1);
    Object* turret = Make("Turret", Vec3(6, -1, 8));
    auto* enemy = turret->GetComponent<EnemyCtrl>();
    enemy->fireRate = 0;  // one shot, on the first armed frame, then never again
    enemy->aimSpeed = 1;  // snaps onto her
    const float posY = Field("/Turret", "EnemyCtrl", "posY").get<float>();
    ASSERT_GE(posY, 1.5f);
    ASSERT_LE(posY, 2.5f);
    const int risingFrames = int(std::ceil((posY + 1) / (5.0f / 60.0f) - 1e-4f));
    TickAndWatch(risingFrames);
    EXPECT_TRUE(shots.empty());
    EXPECT_GE(turret->Position().y, posY);
    EXPECT_LT(turret->Position().y, posY + 5.0f / 60.0f + 1e-4f);
    // 900 degrees a second on the way up.
    EXPECT_NEAR(YawDelta(turret->EulerAngles().y, std::fmod(900.0f * risingFrames / 60, 360)), 0.0f,
                0.05f);
    const float top = turret->Position().y;
    TickAndWatch(1);
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_EQ(turret->Position().y, top);
    EXPECT_TRUE(std::isinf(enemy->timeOkToFire));
    const Object& her = At("/Player");
    const Vec3 aimPoint = her.Position() + Vec3(0, her.LocalScale().y, 0);
    const Object* gun = turret->Find("GunBall");
    EXPECT_NEAR(glm::dot(gun->Forward(), glm::normalize(aimPoint - gun->Position())), 1.0f, 1e-4f);
    TickAndWatch(300);
    EXPECT_EQ(shots.size(), 1u);
}

TEST_F(Enemies, AnExtraGunFiresAtOnceAndDiesAloneOrWithItsTurret) {
    spawner->SetEnabled(false);
    Ticks(1);
    for (bool killGunFirst : {true, false}) {
        SCOPED_TRACE(killGunFirst ? "gun first" : "turret first");
        const size_t before = shots.size();
        Object* turret = Make("Turret", Vec3(-6, -1, 8));
        turret->GetComponent<EnemyCtrl>()->bulletToSpawn = {};
        Object* extra = Make("EnemyExtraGun", {}, turret);
        auto* gun = extra->GetComponent<EnemyCtrl>();
        gun->InstallExtraGun();
        EXPECT_EQ(extra->LocalPosition(), Vec3(0.2f, 2, 0));
        EXPECT_NEAR(extra->LocalEulerAngles().z, 270.0f, 1e-3f);
        ObjectRef turretRef = turret, extraRef = extra;
        TickAndWatch(2);
        EXPECT_LT(turret->Position().y, 0.0f);  // still rising, and its gun already fired
        EXPECT_EQ(shots.size() - before, 1u);
        EXPECT_EQ(GetEngine().CountWithTag("Enemy"), 2u);
        if (killGunFirst) {
            gun->TakeDamage(gun->life);
            Ticks(1);
            EXPECT_FALSE(extraRef);
            EXPECT_TRUE(turretRef);
            GetEngine().Destroy(turret);
        } else {
            turret->GetComponent<EnemyCtrl>()->TakeDamage(1000);
            Ticks(1);
            EXPECT_FALSE(turretRef);
            EXPECT_FALSE(extraRef);
        }
        Ticks(1);
    }
}

TEST_F(Enemies, ArmorMakesARingOfFourPlatesThatBreakOneByOne) {
    spawner->SetEnabled(false);
    Ticks(1);
    Object* turret = Make("Turret", Vec3(4, -1, -6));
    Object* plate = Make("EnemyArmor", {}, turret);
    plate->GetComponent<EnemyArmorCtrl>()->life = 120;  // copies take the values it has now
    plate->GetComponent<EnemyArmorCtrl>()->InstallArmor();
    std::vector<Object*> plates;
    for (Object* c : turret->Children())
        if (c->CompareTag("EnemyArmor")) plates.push_back(c);
    ASSERT_EQ(plates.size(), 4u);
    const Vec3 spots[] = {{1.2f, 0.5f, 0}, {-1.2f, 0.5f, 0}, {0, 0.5f, 1.2f}, {0, 0.5f, -1.2f}};
    const float yaws[] = {0, 0, 90, 90};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(glm::length(plates[i]->LocalPosition() - spots[i]), 0.0f, 1e-5f);
        EXPECT_NEAR(YawDelta(plates[i]->LocalEulerAngles().y, yaws[i]), 0.0f, 1e-3f);
        EXPECT_EQ(plates[i]->GetComponent<EnemyArmorCtrl>()->life, 120.0f);
    }
    EXPECT_EQ(GetEngine().CountWithTag("Enemy"), 1u);  // plates do not count as enemies

    // Life 200: four hits of 50 land on exactly 0; seven of 30 end at -10. Both break.
    for (float hit : {50.0f, 30.0f}) {
        auto* armor = plates[hit == 50 ? 0 : 1]->GetComponent<EnemyArmorCtrl>();
        armor->life = 200;
        int hits = 0;
        while (!armor->GetObject().DestroyRequested()) armor->TakeDamage(hit), ++hits;
        EXPECT_EQ(hits, hit == 50 ? 4 : 7);
        EXPECT_EQ(armor->life, hit == 50 ? 0.0f : -10.0f);
    }
    ObjectRef turretRef = turret, last = plates[3];
    Ticks(1);
    EXPECT_EQ(GetEngine().CountWithTag("EnemyArmor"), 2u);
    EXPECT_TRUE(turretRef);
    GetEngine().Destroy(turret);
    Ticks(1);
    EXPECT_FALSE(last);
    EXPECT_EQ(GetEngine().CountWithTag("EnemyArmor"), 0u);
}

TEST_F(Enemies, TheSpawnerBurstsAtDoubleRateThenSteadies) {
    struct Case {
        float rate;
        int cap;
        std::vector<int> gaps;  // ticks between turrets, from the end of the countdown
    };
    const Case cases[] = {
        {1, 100, {1, 6, 30, 30, 30, 30, 30, 30, 60, 60}},  // burst to 3.1 s, then 1 a second
        {0, 100, {1, 6}},                                  // only the start and the burst's reset
        {5, 0, {}},                                        // a cap of 0: never one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + " cap " + std::to_string(c.cap));
        Load("GamePlay");
        turrets.clear();
        spawner = At("/Enemy Spawner").GetComponent<EnemySpawn>();
        spawner->spawnRate = c.rate;
        spawner->maxNumber = c.cap;
        // As the spawner's start left it: the stored settings re-armed it after the fade-in.
        spawner->timeOkToSpawn = GetEngine().Time().GameTime();
        for (int expected : c.gaps) {
            const int gap = TicksToNextTurret(100);
            // Float clocks may land a deadline on a frame boundary: one frame either way.
            EXPECT_TRUE(gap == expected || (expected >= 30 && gap == expected + 1))
                << "gap " << gap << " expected " << expected;
        }
        if (c.rate == 0 || c.cap == 0) {
            EXPECT_EQ(TicksToNextTurret(150), -1);
        }
    }
}

TEST_F(Enemies, TheCapCountsEnemyTagsAndAFreedPlaceFillsOneIntervalLater) {
    spawner->maxNumber = 2;
    spawner->spawnRate = 1;
    spawner->enemyArmor = {};
    spawner->enemyExtraGun = {};
    Ticks(1);
    // A turret with an extra gun fills both places by itself.
    Object* turret = Make("Turret", Vec3(10, 3, 10));
    Object* extra = Make("EnemyExtraGun", {}, turret);
    extra->GetComponent<EnemyCtrl>()->InstallExtraGun();
    turrets.insert(turret->Serial());
    EXPECT_EQ(TicksToNextTurret(300), -1);  // burst and steady: the cap holds

    extra->GetComponent<EnemyCtrl>()->TakeDamage(1000);
    const int wait = TicksToNextTurret(120);
    EXPECT_TRUE(wait == 61 || wait == 62) << wait;  // one full interval after the kill
    EXPECT_EQ(GetEngine().CountWithTag("Enemy"), 2u);
}
