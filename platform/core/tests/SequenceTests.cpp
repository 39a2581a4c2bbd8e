// Timed sequences: every kind of wait, the tolerance, and the time scale.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/tests/TestComponents.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
struct Sequences : testing::Test {
    Engine engine;
    Sequencer* seq = nullptr;
    void SetUp() override {
        engine.Log().SetEcho(false);
        engine.Tick();  // boot
        seq = engine.CreateObject("S")->AddComponent<Sequencer>();
        engine.Tick();  // tick 1: started
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) engine.Tick();
    }
};
}  // namespace

TEST_F(Sequences, FirstStepRunsInsideTheStartingCall) {
    seq->StartSequence(seq->WaitGame(1, "a"));
    ASSERT_EQ(seq->steps.size(), 1u);
    EXPECT_EQ(seq->steps[0], "a:begin@1");
}

TEST_F(Sequences, WaitsOfGameTimeCountTicksWithTheTolerance) {
    struct Case {
        double seconds;
        int ticks;
    };
    // 0.1 s is six ticks of 1/60 s although six float-ish sums fall a hair short.
    // A zero wait started between ticks continues in the next tick.
    const Case cases[] = {{0.1, 6}, {1.0 / 60.0, 1}, {0.5, 30}, {1.9, 114}, {0.0, 1}, {0.11, 7}};
    for (const Case& c : cases) {
        seq->steps.clear();
        const int64_t start = engine.Clock().tick;
        seq->StartSequence(seq->WaitGame(c.seconds, "w"));
        for (int i = 0; i < c.ticks + 2 && seq->steps.size() < 2; ++i) engine.Tick();
        ASSERT_EQ(seq->steps.size(), 2u) << c.seconds;
        const int64_t endTick = std::stoll(seq->steps[1].substr(seq->steps[1].find('@') + 1));
        EXPECT_EQ(endTick - start, c.ticks) << c.seconds;
    }
}

TEST_F(Sequences, TimeScaleZeroFreezesGameWaitsButNotRealOnes) {
    engine.SetTimeScale(0);
    seq->StartSequence(seq->WaitGame(0.1, "game"));
    seq->StartSequence(seq->WaitReal(0.1, "real"));
    Ticks(6);
    EXPECT_EQ(seq->steps.back(), "real:end@7");
    Ticks(100);
    EXPECT_EQ(seq->steps.size(), 3u);  // the game wait still stands
    engine.SetTimeScale(1);
    Ticks(6);
    EXPECT_EQ(seq->steps.back(), "game:end@113");
}

TEST_F(Sequences, FrameWaits) {
    seq->StartSequence(seq->WaitEnd("end"));
    seq->StartSequence(seq->WaitNext("next"));
    EXPECT_EQ(seq->steps.size(), 2u);
    engine.Tick();
    // The end-of-frame wait asked for outside a frame ends at the end of the next tick run.
    EXPECT_EQ(seq->steps[2], "next:end@2");
    EXPECT_EQ(seq->steps[3], "end:end@2");
}

TEST_F(Sequences, DestroyingTheOwnerEndsItsSequences) {
    seq->StartSequence(seq->WaitGame(0.05, "x"));
    Ref<Sequencer> ref = seq;
    engine.Destroy(&seq->GetObject());
    Ticks(10);
    EXPECT_FALSE(ref);  // and nothing ran on a destroyed owner (the sanitizer build checks)
}
