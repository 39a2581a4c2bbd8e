// The camera rig: yaw in real time, pitch in game time, the +-90 clamp and the ground block.
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsComponents.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
const char* kPivot = "/Player/Cam1Pivot";

struct CameraRig : PlayFixture {
    Vec2 stick{0, 0};
    void SetUp() override {
        Load("GamePlay");
        Ticks(3);
        stick = ScreenPoint("/Canvas/Camera Joystick Panel");
    }
    float Pitch() {
        const float x = At(kPivot).EulerAngles().x;
        return x > 180 ? x - 360 : x;
    }
    float Clamp() { return Field(kPivot, "Cam1Ctrl", "rotaClamp").get<float>(); }
    bool OnGround() { return Field(kPivot, "Cam1Ctrl", "touchGround").get<bool>(); }
    void Hold(int finger, Vec2 offset) {
        Down(finger, stick);
        Ticks(1);
        Move(finger, stick + offset);
        Ticks(1);
    }
};
}  // namespace

TEST_F(CameraRig, PausedTheCameraStillTurnsButDoesNotTilt) {
    GetEngine().SetTimeScale(0);
    Hold(1, {100, 100});  // both outputs about 0.71
    const float yaw = At(kPivot).EulerAngles().y;
    Ticks(30);
    const float sensitivity = FloatField(kPivot, "Cam1Ctrl", "mouseSensitivity");
    EXPECT_NEAR(YawDelta(At(kPivot).EulerAngles().y, yaw), 0.7071f * sensitivity * 0.5f, 0.05f);
    EXPECT_NEAR(Pitch(), 0.0f, 1e-3f);
    EXPECT_NEAR(At(kPivot).EulerAngles().z, 0.0f, 1e-3f);
}

TEST_F(CameraRig, PitchStopsExactlyAtTheClampAndTiltsBackAtOnce) {
    Hold(1, {0, -100});  // down: the camera in front rises
    Ticks(60);
    EXPECT_FLOAT_EQ(Clamp(), -90.0f);
    EXPECT_NEAR(Pitch(), -90.0f, 1e-3f);
    Move(1, stick + Vec2(0, 100));
    Ticks(2);  // the controls see the move, then the rig reads it
    EXPECT_GT(Pitch(), -90.0f);
    EXPECT_GT(Clamp(), -90.0f);
    Up(1);

    // Without its collider the camera can go all the way down to +90.
    At("/Player/Cam1Pivot/Main Camera").GetComponent<SphereCollider>()->SetEnabled(false);
    Hold(2, {0, 100});
    Ticks(120);
    EXPECT_FLOAT_EQ(Clamp(), 90.0f);
    EXPECT_NEAR(Pitch(), 90.0f, 1e-3f);
}

TEST_F(CameraRig, TheGroundBlocksTiltingDownUntilTheCameraLiftsOff) {
    Hold(1, {0, 100});
    int guard = 0;
    while (!OnGround() && guard++ < 120) Ticks(1);
    ASSERT_TRUE(OnGround());
    const float pitch = Pitch(), clamp = Clamp();
    Ticks(30);
    EXPECT_NEAR(Pitch(), pitch, 1e-4f);  // positive changes are dropped while touching
    EXPECT_FLOAT_EQ(Clamp(), clamp);
    Move(1, stick + Vec2(0, -100));  // the other way is free
    Ticks(10);
    EXPECT_LT(Pitch(), pitch);
    EXPECT_FALSE(OnGround());
}

TEST_F(CameraRig, SheStartsWithHerBackToTheCameraAndUpRunsHerAwayFromIt) {
    const Object& camera = At("/Player/Cam1Pivot/Main Camera");
    const Object& player = At("/Player");
    const Vec3 eye = camera.Position();
    Vec3 away = player.Position() - eye;
    away.y = 0;
    ASSERT_GT(glm::length(away), 0.5f);
    away = glm::normalize(away);
    EXPECT_GT(glm::dot(player.Forward(), away), 0.99f);
    EXPECT_GT(glm::dot(camera.Forward(), away), 0.9f);  // and the camera looks at her back

    const Vec2 move = ScreenPoint("/Canvas/Direction Joystick Panel");
    const float before = glm::length(player.Position() - eye);
    Down(2, move);
    Ticks(1);
    Move(2, move + Vec2(0, 80));
    Ticks(40);
    EXPECT_GT(glm::length(player.Position() - eye), before + 1.0f);
    EXPECT_GT(glm::dot(player.Position() - eye, away), before + 1.0f);
}
