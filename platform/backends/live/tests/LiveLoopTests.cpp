// The live loop on a fake clock, poll and swap: frames of given lengths, no sleeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/backends/headless/Script.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/headless/ScriptRecorder.h"
#include "platform/backends/live/LiveLoop.h"
#include "platform/core/Engine.h"

using namespace zorvi;

namespace {
// A tick of 1/64 s, so that every frame length below is exact in binary.
constexpr double kTick = 1.0 / 64.0;

class FakeHost : public LiveHost {
public:
    double now = 0;
    bool open = true;
    bool canDraw = true;
    int polls = 0, swaps = 0;
    std::function<void(LiveLoop&)> onPoll;

    double Now() override { return now; }
    bool Poll(LiveLoop& loop) override {
        ++polls;
        if (onPoll) onPoll(loop);
        return open;
    }
    bool CanDraw() override { return canDraw; }
    void Swap() override { ++swaps; }
};

// Which ticks drew, and a quit asked for by the game at a given tick.
class Watch : public Subsystem {
public:
    std::vector<int64_t> drawn;
    int64_t quitAt = -1;
    void DrawPhase(Engine& e) override { drawn.push_back(e.Clock().tick); }
    void EndOfTick(Engine& e) override {
        if (e.Clock().tick == quitAt) e.Quit();
    }
};

struct Rig {
    Engine engine{[] {
        EngineConfig c;
        c.realFrameTime = kTick;
        return c;
    }()};
    Watch watch;
    FakeHost host;
    Rig() {
        engine.Log().SetEcho(false);
        engine.AddSubsystem(&watch);
        engine.Tick();  // the boot tick
    }
    // One display frame `seconds` after the last.
    LiveFrame Frame(LiveLoop& loop, double seconds) {
        host.now += seconds;
        return loop.Frame();
    }
};

Script Parse(const std::string& text) {
    Result<Script> script = ParseScript(text);
    EXPECT_TRUE(script) << script.Error().message;
    return script ? std::move(script).Value() : Script{};
}
}  // namespace

TEST(LiveLoop, RunsTheTicksTheClockOwesAtMostTenAndDrawsOnlyEachFramesLast) {
    struct Step {
        double seconds;
        LiveFrame result;
        int64_t lastTick;  // after the frame
    };
    const Step steps[] = {
        {kTick, LiveFrame::Ran, 1},     {kTick / 2, LiveFrame::Idle, 1},  // half a tick owed...
        {kTick / 2, LiveFrame::Ran, 2},  // ...and paid with the next half
        {3 * kTick, LiveFrame::Ran, 5}, {0, LiveFrame::Idle, 5},
        {3600, LiveFrame::Ran, 15},   // an hour's stall catches up ten ticks
        {kTick, LiveFrame::Ran, 16},  // and the next frame is normal again
        {-5, LiveFrame::Idle, 16},    // a clock going back owes nothing
    };
    Rig rig;
    LiveLoop loop(rig.engine, rig.host);
    int frames = 0, ran = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(rig.Frame(loop, s.seconds), s.result) << "frame " << frames;
        EXPECT_EQ(loop.LastTick(), s.lastTick) << "frame " << frames;
        ++frames;
        if (s.result == LiveFrame::Ran) ++ran;
    }
    EXPECT_EQ(rig.engine.Clock().tick, 16);
    EXPECT_EQ(rig.host.polls, frames);  // every frame polls, ticks or not
    EXPECT_EQ(rig.host.swaps, ran);     // and shows only the ones that ran
    EXPECT_EQ(rig.watch.drawn, (std::vector<int64_t>{1, 2, 5, 15, 16}));

    // A lost context: the ticks go on, none draws, nothing is shown.
    rig.host.canDraw = false;
    EXPECT_EQ(rig.Frame(loop, 2 * kTick), LiveFrame::Ran);
    EXPECT_EQ(loop.LastTick(), 18);
    EXPECT_EQ(rig.watch.drawn.back(), 16);
    EXPECT_EQ(rig.host.swaps, ran);
}

TEST(LiveLoop, AScriptPlaysToItsEndAndEndsTheRunOnlyWhereTheRunnerSaysSo) {
    struct Case {
        const char* name;
        const char* script;
        std::optional<int64_t> ticks;
        bool endWithScript;
        int64_t endsAfter;  // -1: still running after 30 ticks
    };
    const Case cases[] = {
        {"the page: a tick past the last line", "3 keyDown k\n5 keyUp k\n", {}, true, 6},
        {"the desktop: live play goes on", "3 keyDown k\n5 keyUp k\n", {}, false, -1},
        {"a quit line, wherever it runs", "3 keyDown k\n4 quit\n9 keyUp k\n", {}, false, 4},
        {"a tick count outlasts the script", "3 keyDown k\n", 13, true, 13},
        {"a tick count without a script", "", 7, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ScriptPlayer player(rig.engine, Parse(c.script));
        LiveLoopOptions options;
        options.ticks = c.ticks;
        options.endWithScript = c.endWithScript;
        options.script = *c.script ? &player : nullptr;
        LiveLoop loop(rig.engine, rig.host, options);
        bool keyHeld = false;  // the script's key reached the game at its ticks
        for (int frame = 0; frame < 30 && !loop.Ended(); ++frame) {
            // Frames of one tick while the key is down, then of ten: the end stops a batch.
            rig.Frame(loop, loop.LastTick() < 4 ? kTick : 10 * kTick);
            if (loop.LastTick() == 3) keyHeld = rig.engine.Input().GetKey("k");
        }
        EXPECT_EQ(keyHeld, *c.script != 0);
        if (c.endsAfter < 0) {
            EXPECT_FALSE(loop.Ended());
            EXPECT_GT(loop.LastTick(), 30);
        } else {
            EXPECT_TRUE(loop.Ended());
            EXPECT_EQ(loop.LastTick(), c.endsAfter);
            EXPECT_EQ(rig.engine.Clock().tick, c.endsAfter);
            // An ended run polls and ticks no more.
            const int polls = rig.host.polls;
            EXPECT_EQ(rig.Frame(loop, 10 * kTick), LiveFrame::Ended);
            EXPECT_EQ(rig.host.polls, polls);
            EXPECT_EQ(loop.LastTick(), c.endsAfter);
        }
    }
}

TEST(LiveLoop, TheGameQuittingOrTheWindowClosingEndsTheRun) {
    {
        Rig rig;
        rig.watch.quitAt = 3;
        LiveLoop loop(rig.engine, rig.host);
        EXPECT_EQ(rig.Frame(loop, 10 * kTick), LiveFrame::Ended);
        EXPECT_EQ(loop.LastTick(), 3);  // the rest of the batch never ran
    }
    {
        Rig rig;
        LiveLoop loop(rig.engine, rig.host);
        rig.host.open = false;
        EXPECT_EQ(rig.Frame(loop, 10 * kTick), LiveFrame::Ended);
        EXPECT_EQ(loop.LastTick(), 0);  // closed before the frame's ticks
        EXPECT_EQ(rig.host.swaps, 0);
    }
}

TEST(LiveLoop, HeldBehindTheStartScreenItDrawsOneFrameAndOwesNothingForTheWait) {
    Rig rig;
    LiveLoop loop(rig.engine, rig.host);
    loop.SetHeld(true);
    rig.host.canDraw = false;  // no context yet: the first frame waits for one
    EXPECT_EQ(rig.Frame(loop, kTick), LiveFrame::Held);
    EXPECT_EQ(loop.LastTick(), 0);
    rig.host.canDraw = true;
    EXPECT_EQ(rig.Frame(loop, kTick), LiveFrame::Held);
    EXPECT_EQ(rig.Frame(loop, 60), LiveFrame::Held);
    EXPECT_EQ(loop.LastTick(), 1);
    EXPECT_EQ(rig.watch.drawn, (std::vector<int64_t>{1}));
    EXPECT_EQ(rig.host.swaps, 1);
    EXPECT_EQ(rig.host.polls, 3);  // a held page still reads its pads
    loop.SetHeld(false);
    EXPECT_EQ(rig.Frame(loop, kTick), LiveFrame::Ran);
    EXPECT_EQ(loop.LastTick(), 2);  // the minute held is not caught up
}

TEST(LiveLoop, AwayNothingIsPolledOrTickedAndTheTimeAwayIsNotOwed) {
    Rig rig;
    LiveLoop loop(rig.engine, rig.host);
    EXPECT_EQ(rig.Frame(loop, kTick), LiveFrame::Ran);
    loop.SetApplicationPaused(true);
    EXPECT_TRUE(rig.engine.ApplicationPaused());
    const int polls = rig.host.polls;
    EXPECT_EQ(rig.Frame(loop, 5 * kTick), LiveFrame::Paused);
    rig.host.now += 3600;
    EXPECT_EQ(rig.host.polls, polls);
    EXPECT_EQ(loop.LastTick(), 1);
    loop.SetApplicationPaused(false);
    EXPECT_FALSE(rig.engine.ApplicationPaused());
    EXPECT_EQ(rig.Frame(loop, kTick), LiveFrame::Ran);
    EXPECT_EQ(loop.LastTick(), 2);
}

TEST(LiveLoop, WhatThePollHandsOverIsRecordedAtTheTickThatTakesIt) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("zorvi-live-" + std::to_string(::getpid()) + ".txt");
    Rig rig;
    std::string error;
    auto recorder = ScriptRecorder::Open(file.string(), "live", &error);
    ASSERT_TRUE(recorder) << error;
    ScriptPlayer player(rig.engine, Parse("2 keyDown x\n"));
    LiveLoopOptions options;
    options.script = &player;
    options.recorder = recorder.get();
    LiveLoop loop(rig.engine, rig.host, options);
    rig.host.onPoll = [&](LiveLoop& l) {
        if (l.LastTick() != 2) return;
        l.Queue(InputEvent::KeyDown("k"));
        l.Resize(800, 600);
    };
    for (int i = 0; i < 4; ++i) rig.Frame(loop, kTick);
    EXPECT_EQ(rig.engine.Screen().width, 800);
    ASSERT_TRUE(recorder->Finish(loop.LastTick(), &error)) << error;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "# live\n2 keyDown x\n3 keyDown k\n3 size 800 600\n4 quit\n");
    std::filesystem::remove(file);
}
