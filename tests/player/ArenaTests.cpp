// The edge of the play area and turrets that stand on the ground, in the real play scene.
#include <cmath>

#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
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
    Object* bullet = engine().Instantiate(*engine().LoadTemplate("PlayerBullet").Value(),
                                          Vec3(0, 0.6f, 25), Quat(1, 0, 0, 0));
    ObjectRef alive = bullet;
    while (alive && bullet->Position().z < 45) Ticks(1);
    EXPECT_TRUE(alive);
}

TEST_F(Arena, EachPatternHeldAtARisenTurretAheadDestroysIt) {
    for (const char* pattern : {"Laser", "Spread", "Homing"}) {
        SCOPED_TRACE(pattern);
        Object* turret = engine().Instantiate(*engine().LoadTemplate("Turret").Value(),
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
