#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/anim/AnimationPlayer.h"

namespace zorvi {
namespace {

// Idle holds the hips at yaw 0 and the root at the origin; Run holds yaw 90 and x = 2; Kick is a
// 0.4 s one-shot from yaw 0 to 40; Spin loops a yaw from 0 to 90 over 1 s; Aim animates only
// the gun.
constexpr const char* kSet = R"({
  "crossFade": 0.2,
  "states": {"0": "Idle", "2": "Run", "11": "Kick", "12": "Spin", "14": "Aim"},
  "clips": [
    {"name": "Idle", "length": 1, "loop": true, "tracks": [
      {"path": "Hips", "rotation": [[0, 0, 0, 0]], "position": [[0, 0, 0, 0]]}]},
    {"name": "Run", "length": 1, "loop": true, "tracks": [
      {"path": "Hips", "rotation": [[0, 0, 90, 0]], "position": [[0, 2, 0, 0]]}]},
    {"name": "Kick", "length": 0.4, "loop": false, "tracks": [
      {"path": "Hips", "rotation": [[0, 0, 0, 0], [0.4, 0, 40, 0]]}]},
    {"name": "Spin", "length": 1, "loop": true, "tracks": [
      {"path": "Hips", "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]}]},
    {"name": "Aim", "length": 1, "loop": true, "tracks": [
      {"path": "Gun", "rotation": [[0, 30, 0, 0]]}]}
  ]
})";

std::shared_ptr<const ClipSet> LoadSet(std::string text) {
    auto result = ClipSet::Parse(text, "test.json");
    if (!result) {
        ADD_FAILURE() << result.Error().message;
        return nullptr;
    }
    return *result;
}

// The yaw of a rotation about y in degrees, in (-180, 180].
float Yaw(const glm::quat& q) {
    glm::vec3 f = q * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

float HipsYaw(const AnimationPlayer& player) {
    return Yaw(player.SampleJoint("Hips")->rotation);
}

class AnimationPlayerTest : public ::testing::Test {
protected:
    AnimationPlayer player{LoadSet(kSet)};
};

TEST_F(AnimationPlayerTest, StateParameterPicksTheClip) {
    EXPECT_EQ(player.CurrentClipName(), "Idle");
    struct Step {
        int state;
        const char* clip;
    };
    const Step steps[] = {{2, "Run"}, {11, "Kick"}, {0, "Idle"}, {14, "Aim"}, {12, "Spin"}};
    for (const Step& step : steps) {
        player.SetInteger("state", step.state);
        EXPECT_EQ(player.GetInteger("state"), step.state);
        player.Update(1.0 / 60);
        EXPECT_EQ(player.CurrentClipName(), step.clip);
    }
    // Other parameters are kept but pick nothing.
    player.SetInteger("speed", 2);
    player.Update(1.0 / 60);
    EXPECT_EQ(player.GetInteger("speed"), 2);
    EXPECT_EQ(player.GetInteger("never"), 0);
    EXPECT_EQ(player.CurrentClipName(), "Spin");
}

TEST_F(AnimationPlayerTest, UnknownStateKeepsTheClipPlaying) {
    player.SetInteger("state", 12);
    player.Update(0.25);
    player.SetInteger("state", 99);
    player.Update(0.25);
    EXPECT_EQ(player.CurrentClipName(), "Spin");
    EXPECT_DOUBLE_EQ(player.CurrentTime(), 0.5);
    player.SetInteger("state", 12);  // back to the code of the clip playing: no restart
    player.Update(0.25);
    EXPECT_DOUBLE_EQ(player.CurrentTime(), 0.75);
}

TEST_F(AnimationPlayerTest, OnlyTheLastValueOfATickCounts) {
    player.SetInteger("state", 2);
    player.Update(0.5);
    for (int i = 0; i < 30; ++i) {
        // A character resets to idle and then picks the run again within every tick.
        player.SetInteger("state", 0);
        player.SetInteger("state", 2);
        player.Update(1.0 / 60);
    }
    EXPECT_EQ(player.CurrentClipName(), "Run");
    EXPECT_FALSE(player.IsCrossFading());
    EXPECT_NEAR(player.CurrentTime(), 0.0, 1e-9);  // 0.5 + 30 ticks wrapped once
}

TEST_F(AnimationPlayerTest, LoopingClipWrapsAndOneShotHoldsItsLastPose) {
    player.SetInteger("state", 12);
    player.Update(0.3);   // the fade to Spin ends
    player.Update(0.95);  // 1.25 s into a 1 s loop
    EXPECT_FALSE(player.IsCrossFading());
    EXPECT_NEAR(player.CurrentTime(), 0.25, 1e-9);
    EXPECT_NEAR(HipsYaw(player), 22.5f, 1e-3);

    player.SetInteger("state", 11);
    player.Update(0.3);
    EXPECT_FALSE(player.IsCurrentClipFinished());
    EXPECT_NEAR(HipsYaw(player), 30.0f, 1e-3);
    player.Update(0.1);
    EXPECT_TRUE(player.IsCurrentClipFinished());
    for (int i = 0; i < 100; ++i) player.Update(1.0 / 60);
    EXPECT_FLOAT_EQ(static_cast<float>(player.CurrentTime()), 0.4f);
    EXPECT_NEAR(HipsYaw(player), 40.0f, 1e-3);
}

TEST_F(AnimationPlayerTest, CrossFadeBlendsTheTwoPoses) {
    player.SetInteger("state", 2);
    player.Update(0.1);  // half of the 0.2 s cross-fade from Idle to Run
    EXPECT_TRUE(player.IsCrossFading());
    EXPECT_NEAR(player.CrossFadeWeight(), 0.5f, 1e-6);
    EXPECT_EQ(player.CurrentClipName(), "Run");
    EXPECT_NEAR(HipsYaw(player), 45.0f, 1e-3);
    EXPECT_NEAR(player.SampleJoint("Hips")->position.x, 1.0f, 1e-5);

    player.Update(0.05);
    EXPECT_NEAR(HipsYaw(player), 67.5f, 1e-3);
    player.Update(0.05);
    EXPECT_FALSE(player.IsCrossFading());
    EXPECT_NEAR(HipsYaw(player), 90.0f, 1e-3);
    EXPECT_NEAR(player.SampleJoint("Hips")->position.x, 2.0f, 1e-6);
}

TEST_F(AnimationPlayerTest, FadeCutShortStartsFromThePoseShown) {
    player.SetInteger("state", 2);
    player.Update(0.1);  // Idle to Run, halfway: yaw 45, x = 1
    player.SetInteger("state", 11);
    player.Update(0.0);  // Kick from its start (yaw 0): nothing may jump
    EXPECT_NEAR(HipsYaw(player), 45.0f, 1e-3);
    EXPECT_NEAR(player.SampleJoint("Hips")->position.x, 1.0f, 1e-5);
    player.Update(0.1);  // half way from the frozen pose to the kick at 0.1 s (yaw 10)
    EXPECT_NEAR(HipsYaw(player), 27.5f, 1e-3);
    // The kick does not move the root: its position stays where the fade left it.
    EXPECT_NEAR(player.SampleJoint("Hips")->position.x, 1.0f, 1e-5);
    player.Update(0.1);
    EXPECT_FALSE(player.IsCrossFading());
    EXPECT_NEAR(HipsYaw(player), 20.0f, 1e-3);
}

TEST_F(AnimationPlayerTest, JointsOfOneSideOnlyAreNotBlended) {
    player.SetInteger("state", 14);
    player.Update(0.1);
    ASSERT_NE(player.SampleJoint("Gun"), nullptr);
    EXPECT_TRUE(player.SampleJoint("Gun")->hasRotation);
    EXPECT_TRUE(player.SampleJoint("Hips")->hasRotation);  // still from Idle while fading
    player.Update(0.1);
    EXPECT_FALSE(player.SampleJoint("Hips")->hasRotation);
    glm::vec3 f = player.SampleJoint("Gun")->rotation * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.y, -0.5f, 1e-5);
    EXPECT_EQ(player.SampleJoint("Nowhere"), nullptr);
}

TEST(AnimationPlayer, ZeroCrossFadeSwitchesAtOnceAndBadTimeIsIgnored) {
    std::string text = kSet;
    text.replace(text.find("0.2"), 3, "0");
    AnimationPlayer player(LoadSet(text));
    player.SetInteger("state", 2);
    player.Update(0.0);
    EXPECT_FALSE(player.IsCrossFading());
    EXPECT_NEAR(HipsYaw(player), 90.0f, 1e-3);
    player.Update(std::nan(""));
    player.Update(-5.0);
    EXPECT_DOUBLE_EQ(player.CurrentTime(), 0.0);
}

TEST(AnimationPlayer, StateSetBeforeTheClipsArriveIsHonoured) {
    AnimationPlayer player;
    player.SetInteger("state", 2);
    player.Update(1.0 / 60);  // no clips: nothing to do, nothing breaks
    EXPECT_TRUE(player.Sample().empty());
    EXPECT_EQ(player.CurrentClip(), -1);
    EXPECT_EQ(player.CurrentClipName(), "");
    EXPECT_EQ(player.SampleJoint("Hips"), nullptr);
    player.SetClipSet(LoadSet(kSet));
    EXPECT_EQ(player.CurrentClipName(), "Run");
    EXPECT_NEAR(HipsYaw(player), 90.0f, 1e-3);
}

TEST(AnimationPlayer, CopiesPlayOnTheirOwn) {
    AnimationPlayer a(LoadSet(kSet));
    a.SetInteger("state", 12);
    a.Update(0.5);
    AnimationPlayer b = a;
    b.Update(0.25);
    EXPECT_NEAR(a.CurrentTime(), 0.5, 1e-9);
    EXPECT_NEAR(b.CurrentTime(), 0.75, 1e-9);
    EXPECT_EQ(a.GetClipSet(), b.GetClipSet());
}

}  // namespace
}  // namespace zorvi
