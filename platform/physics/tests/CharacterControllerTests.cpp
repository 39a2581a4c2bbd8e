#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/CharacterController.h"
#include "platform/physics/tests/TestHelpers.h"

namespace zorvi::physics {
namespace {

using test::At;
using test::Desc;
using test::kDt;
using test::Turn;

constexpr std::uint64_t kOwner = 42;

// A 1.8 tall character (feet at the owner's position) on a 20 x 20 platform whose top is y = 0.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() : cc(world, kOwner, Settings()) {
        world.Add(Desc(Shape::Box({0, 0, 0}, {20, 1, 20}), At({0, -0.5f, 0}), 1, true));
    }

    static ControllerSettings Settings() {
        ControllerSettings s;
        s.radius = 0.4f;
        s.height = 1.8f;
        s.center = {0, 0.9f, 0};
        return s;
    }

    // Lands the character at (x, 0, z).
    void StandAt(float x, float z) {
        cc.SetPose(At({x, 0.05f, z}));
        for (int i = 0; i < 30 && !cc.IsGrounded(); ++i) cc.SimpleMove({0, 0, 0}, kDt);
        ASSERT_TRUE(cc.IsGrounded());
    }

    void Walk(const glm::vec3& velocity, float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) {
            cc.SimpleMove(velocity, kDt);
        }
    }

    World world;
    CharacterController cc;
};

TEST_F(ControllerTest, FallsThenStandsOnTheGround) {
    cc.SetPose(At({0, 0.5f, 0}));
    float lastSpeed = 0.0f;
    int frames = 0;
    while (!cc.SimpleMove({0, 0, 0}, kDt) && frames < 120) {
        // In the air the downward speed grows by g * dt each move.
        EXPECT_NEAR(cc.VerticalSpeed(), lastSpeed - 9.81f * kDt, 1e-4f);
        lastSpeed = cc.VerticalSpeed();
        ++frames;
    }
    ASSERT_TRUE(cc.IsGrounded());
    EXPECT_GT(frames, 10);  // half a unit takes about 0.3 s
    EXPECT_NEAR(cc.Position().y, 0.0f, 0.01f);
    EXPECT_EQ(cc.VerticalSpeed(), 0.0f);  // reset once grounded

    // Walking over flat ground keeps it grounded, level, and at the asked speed.
    for (int i = 0; i < 60; ++i) {
        EXPECT_TRUE(cc.SimpleMove({3, 7, 0}, kDt));  // the vertical part is ignored
        EXPECT_NEAR(cc.Position().y, 0.0f, 0.01f);
    }
    EXPECT_NEAR(cc.Position().x, 3.0f, 1e-3f);
}

TEST_F(ControllerTest, WalksOffTheEdgeAndFalls) {
    StandAt(8, 0);
    Walk({4, 0, 0}, 1.0f);  // the edge is at x = 10
    EXPECT_FALSE(cc.IsGrounded());
    EXPECT_GT(cc.Position().x, 11.9f);
    const float y = cc.Position().y;
    const float speed = cc.VerticalSpeed();
    EXPECT_LT(y, -0.5f);
    EXPECT_LT(speed, -3.0f);
    cc.SimpleMove({4, 0, 0}, kDt);
    EXPECT_LT(cc.Position().y, y);
    EXPECT_NEAR(cc.VerticalSpeed(), speed - 9.81f * kDt, 1e-4f);
}

TEST_F(ControllerTest, SlidesAlongAWallItMeetsAtAnAngle) {
    world.Add(Desc(Shape::Box({0, 0, 0}, {1, 4, 20}), At({2, 1, 0}), 2, true));  // face at x = 1.5
    StandAt(0, 0);
    Walk({4, 0, 4}, 1.0f);
    // Stopped by the wall across it, the move keeps all of its part along the wall.
    EXPECT_NEAR(cc.Position().x, 1.5f - 0.4f, 0.01f);
    EXPECT_NEAR(cc.Position().z, 4.0f, 0.01f);
    EXPECT_TRUE(cc.IsGrounded());
    EXPECT_TRUE(cc.Flags() & kCollidedSides);
}

TEST_F(ControllerTest, NonSolidBodiesNeitherBlockNorPush) {
    world.Add(Desc(Shape::Box({0, 0, 0}, {1, 4, 20}), At({2, 1, 0}), 2, false, false));
    StandAt(0, 0);
    Walk({4, 0, 0}, 1.0f);
    EXPECT_NEAR(cc.Position().x, 4.0f, 1e-3f);

    // A solid body moved onto the character does not shove it: only its own moves move it.
    const BodyId crate = world.Add(Desc(Shape::Box({0, 0, 0}, {1, 1, 1}), At({8, 0.5f, 0}), 3));
    world.SetPose(crate, At({4.3f, 0.5f, 0}));
    Walk({0, 0, 0}, 0.5f);
    EXPECT_NEAR(cc.Position().x, 4.0f, 1e-4f);
    EXPECT_NEAR(world.Describe(crate)->pose.position.x, 4.3f, 1e-6f);
    // It can still walk out of it, but not further in.
    Walk({-2, 0, 0}, 0.5f);
    EXPECT_LT(cc.Position().x, 3.1f);
}

TEST_F(ControllerTest, IgnoresItsOwnersColliders) {
    // The character's own capsule collider, right where the controller is.
    const BodyId own = world.Add(
        Desc(Shape::Capsule({0, 0.9f, 0}, 0.45f, 1.8f, 1), At({0, 0, 0}), 5, false, true, kOwner));
    StandAt(0, 0);
    Walk({2, 0, 0}, 0.5f);
    EXPECT_NEAR(cc.Position().x, 1.0f, 1e-3f);
    world.SetPose(own, cc.GetPose());

    // A body made by the controller itself is touched by a projectile, never by the owner's.
    const BodyId body = cc.AttachBody(6);
    const BodyId shot =
        world.Add(Desc(Shape::Sphere({0, 0, 0}, 0.05f), At({1, 1, -5}), 7, false, false));
    world.Step();
    world.SetPose(shot, At({1, 1, 5}));
    const StepEvents& ev = world.Step();
    ASSERT_EQ(ev.begins.size(), 2u);  // the shot passed through both the collider and the body
    EXPECT_EQ(ev.begins[0].first.key, 5u);
    EXPECT_EQ(ev.begins[1].first.key, 6u);
    EXPECT_EQ(ev.begins[1].first.body, body);
    EXPECT_EQ(ev.begins[1].second.key, 7u);
}

TEST_F(ControllerTest, SwitchedOffItNeitherMovesNorCollides) {
    StandAt(0, 0);
    const BodyId body = cc.AttachBody(6);
    world.Add(Desc(Shape::Sphere({0, 0, 0}, 0.5f), At({0, 1, 0.5f}), 7, false, false));
    ASSERT_EQ(world.Step().begins.size(), 1u);

    cc.SetEnabled(false);
    const glm::vec3 before = cc.Position();
    cc.SimpleMove({5, 0, 0}, kDt);
    EXPECT_EQ(cc.Move({0, -3, 0}), kCollidedNone);
    EXPECT_EQ(cc.Position(), before);
    ASSERT_EQ(world.Step().ends.size(), 1u);
    EXPECT_FALSE(world.Describe(body)->enabled);

    cc.SetEnabled(true);
    EXPECT_TRUE(cc.SimpleMove({5, 0, 0}, kDt));
    EXPECT_GT(cc.Position().x, before.x);
}

TEST_F(ControllerTest, StepsOntoLowLedgesOnly) {
    world.Add(Desc(Shape::Box({0, 0, 0}, {4, 0.2f, 4}), At({3, 0.1f, 0}), 2, true));  // 0.2 high
    world.Add(Desc(Shape::Box({0, 0, 0}, {2, 0.6f, 4}), At({2, 0.3f, 6}), 3, true));  // 0.6 high
    StandAt(0, 0);
    Walk({3, 0, 0}, 1.0f);
    EXPECT_GT(cc.Position().x, 2.5f);
    EXPECT_NEAR(cc.Position().y, 0.2f, 0.01f);
    EXPECT_TRUE(cc.IsGrounded());

    StandAt(0, 6);
    Walk({3, 0, 0}, 1.0f);
    EXPECT_NEAR(cc.Position().x, 1.0f - 0.4f, 0.01f);
    EXPECT_NEAR(cc.Position().y, 0.0f, 0.01f);
}

TEST_F(ControllerTest, ClimbsGentleSlopesButNotSteepOnes) {
    // A ramp whose top face rises towards +x from the ground line x = 2.
    auto addRamp = [&](float degrees, float z, std::uint64_t key) {
        const glm::quat r = Turn(degrees, {0, 0, 1});
        const glm::vec3 foot(2, 0, z);
        world.Add(Desc(Shape::Box({0, 0, 0}, {10, 1, 3}), At(foot - r * glm::vec3(-5, 0.5f, 0), r),
                       key, true));
    };
    addRamp(30, 0, 2);
    addRamp(60, 6, 3);
    StandAt(0, 0);
    Walk({3, 0, 0}, 2.0f);
    EXPECT_GT(cc.Position().y, 1.0f);
    EXPECT_TRUE(cc.IsGrounded());

    StandAt(0, 6);
    Walk({3, 0, 0}, 2.0f);
    EXPECT_LT(cc.Position().x, 2.2f);
    EXPECT_LT(cc.Position().y, 0.35f);
}

}  // namespace
}  // namespace zorvi::physics
