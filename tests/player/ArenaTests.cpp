// The edge of the play area and turrets that stand on the ground, in the real play scene.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "enemies/EnemyArmorCtrl.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "game/Tags.h"
#include "player/ZorviCtrl.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
const char* kPlayer = "/Player";

struct Arena : PlayFixture {
    Vec2 stick{0, 0};
    void SetUp() override {
        Load("GamePlay");
        At("/Enemy Spawner").GetComponent<EnemySpawn>()->SetEnabled(false);
        Ticks(5);  // settle on the ground
        stick = ScreenPoint("/Canvas/Direction Joystick Panel");
    }
    float Edge() { return FloatField(kPlayer, "ArenaEdge", "radius"); }
    float FromCentre() {
        const Vec3 p = At(kPlayer).Position();
        return std::sqrt(p.x * p.x + p.z * p.z);
    }
    void Tap(const char* button, int finger = 7) {
        Down(finger, ScreenPoint(button));
        Ticks(1);
        Up(finger);
    }
};
}  // namespace

TEST_F(Arena, TenMinutesOfChargingJumpingAndKickingAtTheEdgeStayInsideOnTheGround) {
    const float life = FloatField(kPlayer, "ZorviCtrl", "life");
    Down(1, stick);
    Ticks(1);
    float maxDistance = 0;
    float lowest = 1e9f, highest = -1e9f;
    for (int t = 0; t < 60 * 600; ++t) {
        // Mostly straight at the edge, now and then turning along it.
        const int phase = t % 600;
        if (phase == 0) Move(1, stick + Vec2(0, 80));
        if (phase == 420) Move(1, stick + Vec2(80, 80));
        if (t % 150 == 75) Tap("/Canvas/Jump Button", 5);
        if (t % 240 == 200) Tap("/Canvas/Jump Kick Button", 6);
        if (t % 900 == 500) Tap("/Canvas/Big Jump Kick Button", 6);
        if (t % 330 == 10) Tap("/Canvas/Small Kick Button", 6);
        Ticks(1);
        maxDistance = std::max(maxDistance, FromCentre());
        lowest = std::min(lowest, At(kPlayer).Position().y);
        highest = std::max(highest, At(kPlayer).Position().y);
    }
    EXPECT_GT(maxDistance, Edge() - 0.01f);  // she did reach it
    EXPECT_LE(maxDistance, Edge() + 1e-3f);
    EXPECT_GT(lowest, -0.05f);
    EXPECT_LT(highest, 0.5f);
    EXPECT_EQ(FloatField(kPlayer, "ZorviCtrl", "life"), life);
}

TEST_F(Arena, FallenUnderTheGroundSheIsPutBackInsideTheEdgeStandingStill) {
    At(kPlayer).SetPosition(Vec3(60, -40, 0));
    Ticks(1);
    EXPECT_NEAR(At(kPlayer).Position().x, Edge(), 1e-3f);
    EXPECT_NEAR(At(kPlayer).Position().y, 0.0f, 1e-3f);
    Ticks(3);
    EXPECT_NEAR(At(kPlayer).Position().y, 0.0f, 0.01f);
    EXPECT_TRUE(Field(kPlayer, "CharacterController", "isGrounded").get<bool>());
    EXPECT_EQ(Field(kPlayer, "CharacterController", "verticalSpeed").get<float>(), 0.0f);

    // Shots cross the edge untouched.
    Object* bullet = GetEngine().Instantiate(*GetEngine().LoadTemplate("PlayerBullet").Value(),
                                             Vec3(0, 0.6f, 25), Quat(1, 0, 0, 0));
    ObjectRef alive = bullet;
    while (alive && bullet->Position().z < 45) Ticks(1);
    EXPECT_TRUE(alive);
}

TEST_F(Arena, EachPatternHeldAtARisenTurretAheadDestroysIt) {
    for (const char* pattern : {"Laser", "Spread", "Homing"}) {
        SCOPED_TRACE(pattern);
        Object* turret = GetEngine().Instantiate(*GetEngine().LoadTemplate("Turret").Value(),
                                                 Vec3(0, -1, 12), Quat(1, 0, 0, 0));
        ObjectRef alive = turret;
        Ticks(60);  // risen
        ASSERT_GE(turret->Position().y, 1.5f);
        turret->GetComponent<EnemyCtrl>()->SetEnabled(false);  // fires nothing more
        Vec3 p = turret->Position();
        p.y = 2.5f;  // the highest a turret rises to
        turret->SetPosition(p);
        At(kPlayer).GetComponent<ZorviCtrl>()->shootType = pattern;
        Down(5, ScreenPoint("/Canvas/Shoot Button"));
        for (int t = 0; t < 870 && alive; ++t) Ticks(1);
        Up(5);
        EXPECT_FALSE(alive);
        Ticks(120);  // her pose ends and the last shots fly out
    }
}

// A turret may rise right where she stands (the spawner draws its place regardless of hers). Its
// body reaches the ground, so she would stand inside it for good, every shot at her ending on it.
TEST_F(Arena, ATurretRisingWhereSheStandsPutsHerOutsideItWhereShotsReachHer) {
    struct Case {
        const char* what;
        Vec2 offset;  // of the turret's axis from her
        bool armour, extraGun;
    };
    const Case cases[] = {
        {"right under her", {0, 0}, false, false},
        {"half under her", {0.4f, -0.3f}, false, false},
        {"with armour", {0.1f, 0}, true, false},
        {"with an extra gun", {0, 0.2f}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 her = At(kPlayer).Position();
        Object* turret = GetEngine().Instantiate(*GetEngine().LoadTemplate("Turret").Value(),
                                                 her + Vec3(c.offset.x, -1 - her.y, c.offset.y),
                                                 Quat(1, 0, 0, 0));
        if (c.armour) {
            Object* plate =
                GetEngine().Instantiate(*GetEngine().LoadTemplate("EnemyArmor").Value(), turret);
            plate->GetComponent<EnemyArmorCtrl>()->InstallArmor();
        }
        if (c.extraGun) {
            Object* gun =
                GetEngine().Instantiate(*GetEngine().LoadTemplate("EnemyExtraGun").Value(), turret);
            gun->GetComponent<EnemyCtrl>()->InstallExtraGun();
        }
        ObjectRef alive = turret;
        Ticks(90);  // risen, and firing at her
        ASSERT_TRUE(alive);
        const Vec3 axis = turret->Position();
        const Vec3 now = At(kPlayer).Position();
        const float away =
            std::sqrt((now.x - axis.x) * (now.x - axis.x) + (now.z - axis.z) * (now.z - axis.z));
        // Out of the body (half width 0.55) and the plates' ring (1.2 out, 0.125 thick).
        EXPECT_GT(away, c.armour ? 1.325f + 0.35f : 0.55f + 0.35f);
        EXPECT_LT(away, c.extraGun ? 5.0f : 2.0f);  // put just outside, not thrown away
        EXPECT_NEAR(now.y, her.y, 0.05f);
        // A second turret's shots now reach her (from her open side: the first one shields her).
        const float life = FloatField(kPlayer, "ZorviCtrl", "life");
        const Vec3 open = (9 / away) * Vec3(now.x - axis.x, 0, now.z - axis.z);
        Object* shooter =
            GetEngine().Instantiate(*GetEngine().LoadTemplate("Turret").Value(),
                                    now + open + Vec3(0, -1 - now.y, 0), Quat(1, 0, 0, 0));
        ObjectRef shooterAlive = shooter;
        for (int t = 0; t < 60 * 8 && FloatField(kPlayer, "ZorviCtrl", "life") == life; ++t)
            Ticks(1);
        EXPECT_LT(FloatField(kPlayer, "ZorviCtrl", "life"), life);
        GetEngine().Destroy(turret);
        if (shooterAlive) GetEngine().Destroy(shooter);
        Ticks(60 * 3);  // her hit reactions end
        At(kPlayer).GetComponent<ZorviCtrl>()->life = life;
    }
}

// A risen turret comes to rest at whatever turn its spin left it, a corner or a plate towards her.
// Each of its shots at her must leave it: none may end on its own body, gun or plates.
TEST_F(Arena, ACloseTurretsShotsAtHerLeaveItAtAnyTurn) {
    struct Case {
        bool armour;
        float away;  // her distance from its axis
        float turn;  // its rest turn, in degrees
    };
    const Case cases[] = {
        {false, 1.8f, 0}, {false, 1.8f, 45}, {false, 1.8f, 20}, {false, 3.5f, 45},
        {true, 2.4f, 0},  {true, 2.4f, 45},  {true, 2.4f, 20},  {true, 4.0f, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.armour ? "armoured" : "bare") << ", " << c.away
                                        << " away, turned " << c.turn);
        const Vec3 her = At(kPlayer).Position();
        Object* turret = GetEngine().Instantiate(*GetEngine().LoadTemplate("Turret").Value(),
                                                 Vec3(her.x, -1, her.z + c.away), Quat(1, 0, 0, 0));
        if (c.armour) {
            Object* plate =
                GetEngine().Instantiate(*GetEngine().LoadTemplate("EnemyArmor").Value(), turret);
            plate->GetComponent<EnemyArmorCtrl>()->InstallArmor();
        }
        ObjectRef alive = turret;
        Ticks(60);  // risen
        ASSERT_TRUE(alive);
        Vec3 p = turret->Position();
        p.y = 2.5f;  // the highest it rises to: the steepest shots down at her
        turret->SetPosition(p);
        turret->SetEulerAngles(Vec3(0, c.turn, 0));
        const float life = FloatField(kPlayer, "ZorviCtrl", "life");

        // Where each shot was last seen; one gone near the axis ended on the turret.
        std::vector<std::pair<ObjectRef, Vec3>> shots;
        int fired = 0, onItself = 0;
        for (int t = 0; t < 60 * 9; ++t) {
            for (Object* shot : GetEngine().FindAllWithTag(tags::kEnemyBullet)) {
                auto seen = std::find_if(shots.begin(), shots.end(),
                                         [&](const auto& s) { return s.first == shot; });
                if (seen == shots.end()) {
                    shots.emplace_back(shot, shot->Position());
                    ++fired;
                } else {
                    seen->second = shot->Position();
                }
            }
            Ticks(1);
            for (auto s = shots.begin(); s != shots.end();) {
                if (s->first) {
                    ++s;
                    continue;
                }
                const float dx = s->second.x - p.x, dz = s->second.z - p.z;
                if (std::sqrt(dx * dx + dz * dz) < (c.armour ? 1.7f : 1.0f)) ++onItself;
                s = shots.erase(s);
            }
        }
        EXPECT_GE(fired, 3);
        EXPECT_EQ(onItself, 0);
        EXPECT_LT(FloatField(kPlayer, "ZorviCtrl", "life"), life);  // they reached her
        GetEngine().Destroy(turret);
        Ticks(60 * 3);  // her hit reactions end
        At(kPlayer).GetComponent<ZorviCtrl>()->life = life;
    }
}
