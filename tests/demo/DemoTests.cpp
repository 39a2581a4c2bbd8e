// The title scene's demo through the real scene: auto-run and the keyboard taking over, the
// number of fingers, hits that never kill, and the turrets' opening delays.
#include <cmath>
#include <map>
#include <set>

#include "combat/ProjectileMove.h"
#include "demo/EnemyCtrlStartScreen.h"
#include "demo/ZorviCtrlStartScreen.h"
#include "game/Tags.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "screens/StartScreen.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
const char* kZorvi = "/Player Pivot/Zorvi";
const char* kPivot = "/Player Pivot";
const char* kCamPivot = "/Player Pivot/Zorvi/Cam1Pivot";
const char* kKickArea =
    "/Player Pivot/Zorvi/BindJoints/PelvisRoot/Hips/Leg_R/Knee_R/Foot_R/KickArea";
constexpr float kDt = 1.0f / 60.0f;

struct Demo : PlayFixture {
    void SetUp() override {
        Load("StartScreen");
        // The demo as the scene sets it up, without the title menu's stored settings.
        At("/UI").GetComponent<StartScreen>()->SetEnabled(false);
    }

    Json Of(const char* field) { return Field(kZorvi, "ZorviCtrlStartScreen", field); }
    int State() { return Of("state").get<int>(); }
    ZorviCtrlStartScreen& Ctrl() { return *At(kZorvi).GetComponent<ZorviCtrlStartScreen>(); }
    std::string AttackType() {
        return Field(kKickArea, "HitScript", "attackType").get<std::string>();
    }
    int64_t Now() { return GetEngine().Clock().tick; }
    void RunTo(int64_t tick) { Ticks(int(tick - Now())); }
    /// Puts `n` fingers down for one tick; returns the tick in which they counted.
    int64_t Tap(int n) {
        Fingers(n, true);
        Ticks(1);
        Fingers(n, false);
        return Now();
    }
    float Tuning(const char* field) { return Of(field).get<float>(); }
    float PivotYaw() { return At(kPivot).EulerAngles().y; }
    std::vector<EnemyCtrlStartScreen*> Turrets() {
        return GetEngine().FindObjectsOfType<EnemyCtrlStartScreen>();
    }
    // Keeps the turrets' bullets out of tests about her own input.
    void SilenceTurrets() {
        for (EnemyCtrlStartScreen* t : Turrets()) t->SetEnabled(false);
    }
    void Key(const char* name, bool down) {
        GetEngine().Input().Queue(down ? InputEvent::KeyDown(name) : InputEvent::KeyUp(name));
    }
    void Fingers(int n, bool down) {
        for (int i = 0; i < n; ++i) {
            if (down)
                Down(10 + i, Vec2(100 + 120 * i, 200));
            else
                Up(10 + i);
        }
    }
    // A bullet made from `templateName` at `from`, flying at `point`.
    void ShootAt(const std::string& templateName, Vec3 point, Vec3 from) {
        Object& bullet = *GetEngine().LoadTemplate(templateName).Value();
        GetEngine().Instantiate(bullet, from, math::LookRotation(point - from));
    }
};
}  // namespace

TEST_F(Demo, SheRunsByHerselfUntilAKeyIsHeldAndAgainTheWaitAfterItsRelease) {
    SilenceTurrets();
    Ticks(3);
    ASSERT_EQ(State(), 2);  // no hold before the first charge
    EXPECT_EQ(Field(kZorvi, "Animator", "state"), 2);
    Ticks(60);
    EXPECT_EQ(Tuning("vertiSimu"), 1.0f);  // snapped once above 0.95
    float yaw = PivotYaw();
    Ticks(1);
    const float run = Tuning("runRotaSpeed");
    EXPECT_NEAR(YawDelta(PivotYaw(), yaw), run * kDt, 1e-3f);
    // Charging keeps the camera pivot where the scene put it.
    EXPECT_NEAR(At(kCamPivot).LocalPosition().z, 0.0f, 0.01f);

    Key("e", true);  // a key that steers nothing still takes over
    Ticks(2);
    EXPECT_EQ(State(), 0);
    Ticks(30);
    Key("e", false);
    Ticks(1);
    const float wait = Tuning("autoRunWaitTime");
    const int waitTicks = int(std::lround(wait / kDt));
    yaw = PivotYaw();
    Ticks(waitTicks - 5);
    EXPECT_EQ(State(), 0);
    EXPECT_NEAR(YawDelta(PivotYaw(), yaw), 0.0f, 1e-4f);
    // Standing, the camera closes in towards 0.8 units ahead.
    EXPECT_GT(At(kCamPivot).LocalPosition().z, 0.5f);
    EXPECT_LT(At(kCamPivot).LocalPosition().z, 0.8f);
    Ticks(10);
    EXPECT_EQ(State(), 2);
    // Back to running from a standstill: the ramp starts low.
    EXPECT_LT(Tuning("vertiSimu"), 0.6f);
}

TEST_F(Demo, HeldArrowsAndSidewaysKeysSteerAlongTheCircle) {
    SilenceTurrets();
    Ticks(60);
    const float run = Tuning("runRotaSpeed"), walk = Tuning("walkRotaSpeed");
    struct Case {
        const char* keys[2];
        int state;
        float degreesPerSecond;  // with the smoothed axis settled at full deflection
    };
    const Case cases[] = {
        {{"left", nullptr}, 2, run},  // either side charges forwards
        {{"d", nullptr}, 2, run},
        {{"down", nullptr}, 1, -walk},
        {{"a", "s"}, 1, -walk},
    };
    for (const Case& c : cases) {
        for (const char* k : c.keys)
            if (k) Key(k, true);
        Ticks(40);  // past the 0.1 s hold and the axis' ramp
        EXPECT_EQ(State(), c.state) << c.keys[0];
        const float yaw = PivotYaw();
        Ticks(30);
        EXPECT_NEAR(YawDelta(PivotYaw(), yaw), c.degreesPerSecond * 0.5f, 0.05f) << c.keys[0];
        for (const char* k : c.keys)
            if (k) Key(k, false);
        Ticks(10);
    }
}

// Her own numbers: the player's jump lasts 1.9 s (Locomotion), hers 2 s, with the same 1.4 s of
// safety and 1 s of steering.
TEST_F(Demo, SpaceJumpsForTwoSecondsSafeFor1Point4AndSteeringFor1) {
    SilenceTurrets();
    Ticks(10);
    Key("space", true);
    Ticks(1);
    Key("space", false);
    const int64_t jump = Now();  // the key's own frame starts it
    ASSERT_EQ(State(), 3);
    EXPECT_EQ(Field(kZorvi, "Animator", "state"), 3);
    EXPECT_TRUE(Of("invincible").get<bool>());
    EXPECT_TRUE(Of("okToJumpMove").get<bool>());
    RunTo(jump + 59);
    EXPECT_TRUE(Of("okToJumpMove").get<bool>());
    RunTo(jump + 60);
    EXPECT_FALSE(Of("okToJumpMove").get<bool>());
    RunTo(jump + 83);
    EXPECT_TRUE(Of("invincible").get<bool>());
    RunTo(jump + 84);
    EXPECT_FALSE(Of("invincible").get<bool>());
    RunTo(jump + 119);
    EXPECT_EQ(State(), 3);
    RunTo(jump + 120);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Field(kZorvi, "Animator", "state"), 0);
}

TEST_F(Demo, OneFingerShootsTwoToFourKickAndFiveDoNothing) {
    SilenceTurrets();
    Ticks(10);
    const Vec3 kickScale = At(kKickArea).LocalScale();
    struct Case {
        int fingers;
        int state;  // -1: stays free (0, 1 or 2)
        Vec3 kickGrowth;
    };
    const Case cases[] = {
        {1, 14, {0, 0, 0}}, {2, 11, {0, 0, 0}}, {3, 12, {0, 0, 0}},
        {4, 13, {0, 3, 8}}, {5, -1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Fingers(c.fingers, true);
        Ticks(2);
        if (c.state < 0) {
            EXPECT_LT(State(), 3) << c.fingers;
            EXPECT_FALSE(At(kKickArea).ActiveSelf());
        } else {
            EXPECT_EQ(State(), c.state) << c.fingers;
            EXPECT_EQ(At(kKickArea).ActiveSelf(), c.state != 14) << c.fingers;
            const Vec3 growth = At(kKickArea).LocalScale() - kickScale;
            EXPECT_NEAR(glm::length(growth - c.kickGrowth), 0.0f, 1e-5f) << c.fingers;
        }
        Fingers(c.fingers, false);
        Ticks(150);  // longer than the longest kick
        EXPECT_LT(State(), 3) << c.fingers;
        EXPECT_FALSE(At(kKickArea).ActiveSelf());
        EXPECT_NEAR(glm::length(At(kKickArea).LocalScale() - kickScale), 0.0f, 1e-5f);
    }
}

TEST_F(Demo, KicksNameThemselvesOnTheKickAreaAndKeepHerOwnWindows) {
    SilenceTurrets();
    Key("e", true);  // stand still
    Ticks(10);
    struct Case {
        int fingers;
        int code;
        const char* attackType;
        int invincibleTicks;  // 0: never
        int durationTicks;
    };
    const Case cases[] = {
        {2, 11, "SmallKick", 0, 48},
        {3, 12, "JumpKick", 72, 78},
        {4, 13, "BigJumpKick", 108, 120},  // safe for 1.8 s, not the player's 1.9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackType);
        const int64_t start = Tap(c.fingers);
        ASSERT_EQ(State(), c.code);
        EXPECT_EQ(AttackType(), c.attackType);
        EXPECT_FALSE(Of("okToJumpMove").get<bool>());  // no lunge window
        EXPECT_EQ(Of("invincible").get<bool>(), c.invincibleTicks > 0);
        if (c.invincibleTicks > 0) {
            RunTo(start + c.invincibleTicks - 1);
            EXPECT_TRUE(Of("invincible").get<bool>());
            RunTo(start + c.invincibleTicks);
            EXPECT_FALSE(Of("invincible").get<bool>());
        }
        RunTo(start + c.durationTicks - 1);
        EXPECT_EQ(AttackType(), c.attackType);
        RunTo(start + c.durationTicks);
        EXPECT_EQ(State(), 0);
        EXPECT_EQ(AttackType(), "");
        EXPECT_FALSE(At(kKickArea).ActiveSelf());
        Ticks(2);
    }
}

TEST_F(Demo, AHitCutsABigJumpKickShortAndItsGrowthComesOffAtTheKicksEnd) {
    SilenceTurrets();
    Key("e", true);
    Ticks(10);
    const Vec3 baseScale = At(kKickArea).LocalScale();
    const int64_t start = Tap(4);
    RunTo(start + 110);  // past her invincibility, still kicking
    Ctrl().TakeDamage(10);
    EXPECT_EQ(State(), 21);
    EXPECT_FALSE(At(kKickArea).ActiveSelf());
    EXPECT_EQ(AttackType(), "");
    EXPECT_EQ(At(kKickArea).LocalScale(), baseScale + Vec3(0, 3, 8));
    RunTo(start + 120);
    EXPECT_EQ(At(kKickArea).LocalScale(), baseScale);
    EXPECT_EQ(State(), 21);
    RunTo(start + 110 + 42);
    EXPECT_EQ(State(), 0);
}

TEST_F(Demo, HerHomingShotsSteerNearADemoTurretAndLastOneSecond) {
    SilenceTurrets();  // still there and tagged, only still
    Key("e", true);
    Ticks(10);
    Ctrl().shootType = "Homing";
    Ctrl().fireRate = 2;  // 2.5 s between shots: one shot in this test
    Fingers(1, true);
    int guard = 0;
    while (GetEngine().CountWithTag(tags::kPlayerBullet) == 0 && guard++ < 60) Ticks(1);
    const std::vector<Object*> fired = GetEngine().FindAllWithTag(tags::kPlayerBullet);
    ASSERT_EQ(fired.size(), 4u);
    std::set<std::string> turrets;
    for (EnemyCtrlStartScreen* t : Turrets()) turrets.insert(t->GetObject().Path());
    const TypeInfo& homing = *GetEngine().Types().Find("HomingProjectile");
    std::vector<ObjectRef> bullets;
    for (Object* b : fired) {
        EXPECT_TRUE(b->GetComponent(homing)->Enabled());
        bullets.emplace_back(b);
    }
    const int64_t shot = Now();
    Ticks(1);  // their start steps pick the target
    for (const ObjectRef& b : bullets) {
        ASSERT_NE(b.Get(), nullptr);
        Component& steering = *b->GetComponent(homing);
        const Json target = homing.FindField("targetEnemy")->dump(homing.self(steering), {});
        ASSERT_TRUE(target.is_object()) << target.dump();
        EXPECT_EQ(turrets.count(target.at("path").get<std::string>()), 1u) << target.dump();
    }
    RunTo(shot + 61);  // a second and a frame
    for (const ObjectRef& b : bullets) EXPECT_EQ(b.Get(), nullptr);
}

TEST_F(Demo, AHeldFingerFiresFastSilentLasersFrom0Point6Seconds) {
    SilenceTurrets();
    Ticks(10);
    Fingers(1, true);
    Ticks(1);
    ASSERT_EQ(State(), 14);
    const double start = GetEngine().Clock().gameTime;
    int shotTick = -1;
    for (int i = 0; i < 120; ++i) {
        Ticks(1);
        if (shotTick < 0 && GetEngine().CountWithTag(tags::kPlayerBullet) > 0) shotTick = i;
    }
    // The first frame after 0.6 s of pose, and the pose lasts while the finger stays.
    const double firstShot = start + (shotTick + 1) * kDt;
    EXPECT_GT(firstShot - start, 0.6 - 1e-6);
    EXPECT_LT(firstShot - start, 0.6 + 2.5 * kDt);
    EXPECT_EQ(State(), 14);
    const Object& bulletTemplate = *GetEngine().LoadTemplate("PlayerBullet").Value();
    const float templateSpeed = bulletTemplate.GetComponent<ProjectileMove>()->speed;
    for (Object* b : GetEngine().FindAllWithTag(tags::kPlayerBullet)) {
        const auto* move = b->GetComponent<ProjectileMove>();
        EXPECT_FLOAT_EQ(move->speed, templateSpeed * 2.5f);
        EXPECT_FALSE(move->reflectionIsEnabled);  // as the template has it
    }
    Fingers(1, false);
    Ticks(2);
    EXPECT_EQ(State(), 0);
    for (const auto& o : GetEngine().Objects())
        if (o->Name() == "MuzzleFlash")
            if (const auto* sound = o->GetComponent<AudioSource>()) {
                EXPECT_FALSE(sound->Enabled());
            }
    ASSERT_NE(GetEngine().GetSubsystem<AudioService>(), nullptr);
    // The title's theme plays through the registry; no flash or shot makes a sound.
    for (const SoundRecord& r : GetEngine().GetSubsystem<AudioService>()->PlayedSounds())
        EXPECT_EQ(r.name, "themeSongStartScreen");
}

TEST_F(Demo, HitsShowTheReactionStopTheFiringAndNeverKill) {
    SilenceTurrets();
    Key("e", true);  // stand still
    Ticks(10);
    Object& zorvi = At(kZorvi);
    const Vec3 chest = zorvi.Position() + Vec3(0, 1.2f, 0);
    // From her side, clear of her own shots.
    const Vec3 side = zorvi.Right() * 2.0f;

    Fingers(1, true);
    Ticks(45);  // firing by now
    ASSERT_TRUE(Of("okToShoot").get<bool>());
    for (int hit = 0; hit < 2; ++hit) {
        ShootAt("StartScreenBullet", chest, chest + side);
        int guard = 0;
        while (State() != 21 && guard++ < 60) Ticks(1);
        ASSERT_EQ(State(), 21) << hit;
        EXPECT_FALSE(Of("okToShoot").get<bool>());
        EXPECT_TRUE(Of("winPoseFinish").get<bool>());
        EXPECT_EQ(Of("life"), "Infinity");
        Fingers(1, false);
        Ticks(41);
        EXPECT_EQ(State(), 21);
        Ticks(2);  // 0.7 s
        EXPECT_EQ(State(), 0);
    }
}

TEST_F(Demo, HerShotsEndOnADemoTurretWithoutHarmingIt) {
    SilenceTurrets();
    Ticks(2);
    Object& turret = At("/Demo Turret 1");
    const Vec3 body = turret.Position() + Vec3(0, 1.0f, 0);
    ShootAt("PlayerBullet", body, body + Vec3(-3, 0, 0));
    Ticks(1);
    ASSERT_EQ(GetEngine().CountWithTag(tags::kPlayerBullet), 1u);
    Ticks(30);
    EXPECT_EQ(GetEngine().CountWithTag(tags::kPlayerBullet), 0u);  // it ended on the turret
    EXPECT_FALSE(turret.DestroyRequested());
    EXPECT_NE(GetEngine().FindByPath("/Demo Turret 1"), nullptr);
}

TEST_F(Demo, TurretsOpenFireAfterAWholeSecondDelayAndFireRateZeroFiresOnce) {
    std::vector<EnemyCtrlStartScreen*> turrets = Turrets();
    ASSERT_GE(turrets.size(), 3u);
    turrets[0]->fireRate = 0;
    Ticks(1);  // their start steps
    const float now = float(GetEngine().Clock().gameTime);
    std::map<EnemyCtrlStartScreen*, float> firstDue;
    for (EnemyCtrlStartScreen* t : turrets) {
        const float delay = t->timeOkToFire - now;
        EXPECT_NEAR(delay, std::round(delay), 1e-4f);
        EXPECT_GE(delay, -1e-4f);
        EXPECT_LE(delay, 3.0f + 1e-4f);
        firstDue[t] = t->timeOkToFire;
    }
    std::map<EnemyCtrlStartScreen*, int> shots;
    std::set<uint64_t> bullets;
    for (int i = 0; i < 60 * 8; ++i) {
        std::map<EnemyCtrlStartScreen*, float> before;
        for (EnemyCtrlStartScreen* t : turrets) before[t] = t->timeOkToFire;
        Ticks(1);
        const float time = float(GetEngine().Clock().gameTime);
        for (EnemyCtrlStartScreen* t : turrets) {
            if (t->timeOkToFire == before[t]) continue;
            if (++shots[t] == 1) {
                EXPECT_GT(time, firstDue[t]);
            }
        }
        for (Object* b : GetEngine().FindAllWithTag(tags::kEnemyBullet))
            bullets.insert(b->Serial());
    }
    EXPECT_EQ(shots[turrets[0]], 1);
    EXPECT_TRUE(std::isinf(turrets[0]->timeOkToFire));
    for (size_t i = 1; i < turrets.size(); ++i) EXPECT_GE(shots[turrets[i]], 2);
    int total = 0;
    for (auto& [t, n] : shots) total += n;
    EXPECT_EQ(int(bullets.size()), total);  // one bullet per shot
}

namespace {
// The title scene as it really runs, its menu included.
struct TitleTurrets : PlayFixture {
    struct Opening {
        std::vector<float> delays;  // each turret's first delay, as its start step left it
        std::vector<bool> onTime;   // whether its first shot came in the first tick past it
    };
    // The opening of the demo with this seed, with the title menu or without it.
    Opening Open(uint64_t seed, bool menu) {
        Load("StartScreen", true, seed);
        if (!menu) At("/UI").GetComponent<StartScreen>()->SetEnabled(false);
        Ticks(1);  // the start steps
        const std::vector<EnemyCtrlStartScreen*> turrets =
            GetEngine().FindObjectsOfType<EnemyCtrlStartScreen>();
        const float now = float(GetEngine().Clock().gameTime);
        Opening o;
        std::vector<float> due;
        for (EnemyCtrlStartScreen* t : turrets) {
            o.delays.push_back(t->timeOkToFire - now);
            due.push_back(t->timeOkToFire);
        }
        std::vector<int> shot(turrets.size(), 0);
        o.onTime.assign(turrets.size(), false);
        for (int i = 0; i < 60 * 4; ++i) {
            const float before = float(GetEngine().Clock().gameTime);
            Ticks(1);
            const float time = float(GetEngine().Clock().gameTime);
            for (size_t k = 0; k < turrets.size(); ++k) {
                if (shot[k] || turrets[k]->timeOkToFire == due[k]) continue;
                shot[k] = 1;
                o.onTime[k] = before <= due[k] && time > due[k];
            }
        }
        return o;
    }
};
}  // namespace

TEST_F(TitleTurrets, EachOpensFireRightAfterItsOwnRandomDelayWithTheMenuRunning) {
    std::set<float> seen;
    for (uint64_t seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        const Opening alone = Open(seed, false);
        const Opening title = Open(seed, true);
        ASSERT_EQ(title.delays.size(), 4u);
        // The menu's stored fire rate reaches them before they draw, and leaves the draws alone.
        EXPECT_EQ(title.delays, alone.delays);
        for (size_t k = 0; k < title.delays.size(); ++k) {
            const float delay = title.delays[k];
            EXPECT_NEAR(delay, std::round(delay), 1e-4f) << k;
            EXPECT_GE(delay, -1e-4f) << k;
            EXPECT_LE(delay, 3.0f + 1e-4f) << k;
            EXPECT_TRUE(title.onTime[k]) << k;
            seen.insert(std::round(delay));
        }
    }
    EXPECT_GT(seen.size(), 2u) << "the delays are drawn, not one for all";
}
