// The character's locomotion through the real controls: holds, turning, the jump, the turn-around.
#include <cmath>

#include "platform/core/Engine.h"
#include "player/ZorviCtrl.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
const char* kPlayer = "/Player";
const char* kPivot = "/Player/Cam1Pivot";

struct Locomotion : PlayFixture {
    Vec2 stick{0, 0};
    void SetUp() override {
        Load("GamePlay");
        Ticks(5);  // settle on the ground
        stick = ScreenPoint("/Canvas/Direction Joystick Panel");
    }
    // Distance in one frame for a speed factor: the frame time enters twice.
    float FrameStep(float speedFactor) {
        const float dt = float(GetEngine().Clock().fixedRealDelta);
        return speedFactor * dt * dt;
    }
    int State() { return Field(kPlayer, "ZorviCtrl", "state").get<int>(); }
    bool Flag(const char* name) { return Field(kPlayer, "ZorviCtrl", name).get<bool>(); }
    Vec3 Where() { return At(kPlayer).Position(); }
    float Yaw() { return At(kPlayer).EulerAngles().y; }
    float PivotYaw() { return At(kPivot).EulerAngles().y; }
    // Holds the direction stick towards (h, v); the controls see it after the move's tick.
    void HoldStick(float h, float v) {
        Down(1, stick);
        Ticks(1);
        Move(1, stick + Vec2(h, v) * 80.0f);
    }
    void Tap(const char* button, int finger = 7) {
        Down(finger, ScreenPoint(button));
        Ticks(1);
        Up(finger);
    }
};
}  // namespace

TEST_F(Locomotion, AChargeWaitsOneTenthOfASecondButWalkingBackwardsDoesNot) {
    HoldStick(0, 1);
    int guard = 0;
    while (State() != 2 && guard++ < 10) Ticks(1);
    ASSERT_EQ(State(), 2);  // the first charging frame shows the charge
    EXPECT_EQ(Field(kPlayer, "Animator", "state"), 2);
    const Vec3 start = Where();
    Ticks(6);  // the hold clears after the updates of the sixth frame on
    EXPECT_NEAR(glm::length(Where() - start), 0.0f, 1e-5f);
    Ticks(1);
    const float step = Where().z - start.z;
    EXPECT_GT(step, 0.0f);  // forwards, along +z
    const float charge = PlayerTuning("chargeSpeed");
    EXPECT_NEAR(step, FrameStep(charge), 1e-4f);
    Ticks(30);  // no further hold while the stick stays up
    EXPECT_NEAR(Where().z - start.z, 31 * FrameStep(charge), 1e-3f);
    EXPECT_FALSE(Flag("notOkToMove"));

    // From charging straight into walking backwards: no hold, she moves at once.
    Move(1, stick + Vec2(0, -80));
    Ticks(2);
    ASSERT_EQ(State(), 1);
    const float z = Where().z;
    Ticks(1);
    EXPECT_NEAR(Where().z - z, -FrameStep(PlayerTuning("walkSpeed")), 1e-4f);
}

TEST_F(Locomotion, TurningRatesAndTheCameraFollowingBy90Percent) {
    struct Case {
        float h, v;
        int state;
        float degreesPerSecond;
    };
    // Right alone charges and turns at rotaSpeed / 1.5; down-left walks and turns at rotaSpeed.
    const float rota = PlayerTuning("rotaSpeed");
    const Case cases[] = {{1, 0, 2, rota / 1.5f}, {-1, -1, 1, -rota}};
    int finger = 1;
    for (const Case& c : cases) {
        Down(finger, stick);
        Ticks(1);
        Move(finger, stick + Vec2(c.h, c.v) * 80.0f);
        Ticks(3);
        ASSERT_EQ(State(), c.state);
        const float yaw = Yaw(), pivot = PivotYaw();
        Ticks(30);
        EXPECT_NEAR(YawDelta(Yaw(), yaw), c.degreesPerSecond * 0.5f, 1e-2f);
        EXPECT_NEAR(YawDelta(PivotYaw(), pivot), 0.9f * c.degreesPerSecond * 0.5f, 1e-2f);
        Up(finger++);
        Ticks(20);
    }
}

TEST_F(Locomotion, TheJumpLasts1Point9SecondsAndSteersForItsFirstSecond) {
    Tap("/Canvas/Jump Button");
    const int64_t jump = GetEngine().Clock().tick;  // the press starts the jump in its own frame
    ASSERT_EQ(State(), 3);
    EXPECT_TRUE(Flag("invincible"));
    HoldStick(0, 1);
    auto runTo = [&](int64_t tick) { Ticks(int(tick - GetEngine().Clock().tick)); };
    runTo(jump + 3);
    const Vec3 early = Where();
    runTo(jump + 13);
    // Twice the charge speed factor in the air.
    EXPECT_NEAR(Where().z - early.z, 10 * FrameStep(2 * PlayerTuning("chargeSpeed")), 1e-3f);
    runTo(jump + 60);  // the steering window closes after this frame's updates
    const Vec3 late = Where();
    runTo(jump + 84);
    EXPECT_NEAR(glm::length(Where() - late), 0.0f, 1e-5f);
    EXPECT_FALSE(Flag("invincible"));  // 1.4 s
    runTo(jump + 113);
    EXPECT_EQ(State(), 3);
    runTo(jump + 114);  // 1.9 s
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Field(kPlayer, "Animator", "state"), 0);
}

TEST_F(Locomotion, JumpWithAnotherButtonHeldDoesNotStart) {
    Down(3, ScreenPoint("/Canvas/Shoot Button"));
    Ticks(1);
    Tap("/Canvas/Jump Button", 4);
    Ticks(2);
    EXPECT_NE(State(), 3);
}

TEST_F(Locomotion, TurnAroundTakesTheShorterWayInOneTenthAndLandsOnTheCamerasDirection) {
    // Her back to the camera: nothing (or a rounding error) to turn, over the usual 0.1 s.
    const float startYaw = Yaw();
    Tap("/Canvas/Turn Around Button");
    EXPECT_NEAR(Field(kPlayer, "ZorviCtrl", "turnAroundAmount").get<float>(), 0.0f, 1e-3f);
    Ticks(6);
    EXPECT_FALSE(Flag("okToTurnAorund"));
    EXPECT_NEAR(YawDelta(Yaw(), startYaw), 0.0f, 1e-3f);

    // The camera swung round to face her: both ways are 180 degrees; she turns with -1.
    At(kPlayer).SetEulerAngles(Vec3(0));
    At(kPivot).SetEulerAngles(Vec3(0));
    const float pivot = PivotYaw();
    Tap("/Canvas/Turn Around Button");
    EXPECT_EQ(Field(kPlayer, "ZorviCtrl", "turnAroundDire"), -1);
    EXPECT_NEAR(Field(kPlayer, "ZorviCtrl", "turnAroundAmount").get<float>(), 180.0f, 1e-3f);
    Ticks(5);  // six steps in all: 0.1 s
    EXPECT_NEAR(YawDelta(Yaw(), pivot + 180.0f), 0.0f, 1e-3f);
    EXPECT_FALSE(Flag("okToTurnAorund"));
    EXPECT_NEAR(YawDelta(PivotYaw(), pivot), 0.0f, 1e-3f);  // the camera kept its direction

    // After a turn to the right the camera lags by a tenth: the shorter way is now +1.
    HoldStick(1, 0);
    Ticks(40);
    Up(1);
    Ticks(20);
    const float target = PivotYaw() + 180.0f;
    ASSERT_GT(std::abs(YawDelta(Yaw(), target)), 1.0f);
    Tap("/Canvas/Turn Around Button");
    EXPECT_EQ(Field(kPlayer, "ZorviCtrl", "turnAroundDire"), YawDelta(target, Yaw()) > 0 ? 1 : -1);
    Ticks(6);
    EXPECT_NEAR(YawDelta(Yaw(), target), 0.0f, 1e-3f);
}

TEST_F(Locomotion, NothingMovesWhileTheTimeScaleIsZero) {
    GetEngine().SetTimeScale(0);
    const Vec3 start = Where();
    const float yaw = Yaw();
    HoldStick(1, 1);
    Tap("/Canvas/Jump Button", 5);
    Ticks(30);
    EXPECT_EQ(Where(), start);
    EXPECT_EQ(Yaw(), yaw);
    EXPECT_EQ(State(), 0);
}

TEST(CharacterSetUp, ACharacterMissingItsPartsSaysSoAndStaysStill) {
    Engine engine;
    engine.Log().SetEcho(false);
    engine.Types().Register<ZorviCtrl>();
    engine.Tick();
    Object* lonely = engine.CreateObject("Lonely");
    auto* ctrl = lonely->AddComponent<ZorviCtrl>();
    for (int i = 0; i < 3; ++i) engine.Tick();
    EXPECT_FALSE(ctrl->Enabled());
    ASSERT_EQ(engine.Log().History().size(), 2u);
    EXPECT_EQ(engine.Log().History()[0].message, "can't find KickArea");
    EXPECT_NE(engine.Log().History()[1].message.find("needs a CharacterController"),
              std::string::npos);
}
