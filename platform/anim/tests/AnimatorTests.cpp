// The animation controller on a character: the "state" parameter drives its joints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneBuilder.h"

using namespace zorvi;

namespace {
struct AnimatorScene : testing::Test {
    Engine engine{EngineConfig{ZORVI_ANIM_TEST_ASSETS}};
    Animator* animator = nullptr;
    Object* leg = nullptr;
    void SetUp() override {
        engine.Log().SetEcho(false);
        engine.Types().Register<Animator>();
        engine.Tick();
        const Json scene = Json::parse(R"({"objects": [{"name": "Hero",
            "components": [{"type": "Animator", "clips": "swing"}],
            "children": [{"name": "Hips", "children": [{"name": "Leg"}]}]}]})");
        for (const auto& node : SceneBuilder(engine).Build(scene, "inline.json", false).Value())
            if (!node->Parent()) engine.Instantiate(*node);
        Object* hero = engine.FindByPath("/Hero");
        animator = hero->GetComponent<Animator>();
        leg = hero->Find("Hips/Leg");
        engine.Tick();
        for (auto& m : engine.Log().History()) ADD_FAILURE() << m.message;
    }
    float LegPitch() const {
        const float x = leg->LocalEulerAngles().x;
        return x > 180 ? x - 360 : x;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) engine.Tick();
    }
};
}  // namespace

TEST_F(AnimatorScene, TheStateParameterSwingsTheJointAndHoldsTheLastPose) {
    EXPECT_NEAR(LegPitch(), 0.0f, 1e-3f);
    animator->SetInteger("state", 11);
    Ticks(60);  // past the 0.5 s clip and its cross-fade
    EXPECT_NEAR(LegPitch(), -90.0f, 0.05f);
    EXPECT_NEAR(leg->Parent()->LocalPosition().y, 1.5f, 1e-4f);
    // An unknown state keeps the clip; back to rest fades back.
    animator->SetInteger("state", 5);
    Ticks(3);
    EXPECT_NEAR(LegPitch(), -90.0f, 0.05f);
    animator->SetInteger("state", 0);
    Ticks(3);  // mid-fade: between the two poses
    EXPECT_LT(LegPitch(), -5.0f);
    EXPECT_GT(LegPitch(), -85.0f);
    Ticks(10);
    EXPECT_NEAR(LegPitch(), 0.0f, 0.05f);
}

TEST_F(AnimatorScene, RealTimeUpdateRunsWhileTheTimeScaleIsZero) {
    engine.SetTimeScale(0);
    animator->SetInteger("state", 11);
    Ticks(60);
    EXPECT_NEAR(LegPitch(), 0.0f, 1e-3f);  // game time stands still, so does the kick
    animator->SetUpdateMode(Animator::UpdateMode::RealTime);
    Ticks(60);
    EXPECT_NEAR(LegPitch(), -90.0f, 0.05f);
    // A disabled controller leaves the joints where they are.
    animator->SetInteger("state", 0);
    animator->SetEnabled(false);
    Ticks(30);
    EXPECT_NEAR(LegPitch(), -90.0f, 0.05f);
}

TEST(AnimatorFaults, AMissingClipSetIsLoggedAndTheCharacterStaysStill) {
    Engine engine{EngineConfig{ZORVI_ANIM_TEST_ASSETS}};
    engine.Log().SetEcho(false);
    Object* o = engine.CreateObject("Hero");
    o->AddComponent<Animator>();  // no clip set named: nothing to do, nothing logged
    Object* p = engine.CreateObject("Other");
    p->SetActive(false);
    Animator* a = p->AddComponent<Animator>();
    a->clips = "missing";
    p->SetActive(true);
    engine.Tick();
    engine.Tick();
    ASSERT_EQ(engine.Log().History().size(), 1u);
    EXPECT_NE(engine.Log().History()[0].message.find("animations not loaded"), std::string::npos);
}

// Clip sets are kept per engine, so a file changed on disk between two engines (as tests change
// their fixtures) reaches the second as it now is, while the first keeps the copy it read.
TEST(AnimatorFaults, EachEngineReadsItsOwnCopyOfAClipSet) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("zorvi-clips-" + std::to_string(::getpid()));
    fs::create_directories(folder / "animations");
    fs::copy_file(fs::path(ZORVI_ANIM_TEST_ASSETS) / "animations" / "swing.json",
                  folder / "animations" / "swing.json", fs::copy_options::overwrite_existing);
    auto animate = [](Engine& engine) {
        Object* o = engine.CreateObject("Hero");
        o->SetActive(false);
        o->AddComponent<Animator>()->clips = "swing";
        o->SetActive(true);  // its creation step reads the clip set
        engine.Tick();
        return engine.Log().History().size();
    };
    Engine first{EngineConfig{folder.string()}};
    first.Log().SetEcho(false);
    EXPECT_EQ(animate(first), 0u);

    std::ofstream(folder / "animations" / "swing.json") << "{ damaged";
    EXPECT_EQ(animate(first), 0u) << "the first engine keeps what it read";
    Engine second{EngineConfig{folder.string()}};
    second.Log().SetEcho(false);
    EXPECT_EQ(animate(second), 1u) << "the second reads the file as it is now";
    EXPECT_TRUE(first.Log().History().empty());
    fs::remove_all(folder);
}
