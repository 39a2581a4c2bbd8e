// Time under abuse: stalls of minutes and hours between display frames, and half a day of ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/HostApi.h"
#include "platform/core/TickPacer.h"

using namespace zorvi;

namespace {
constexpr double kTick = 1.0 / 60.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Notes the tick on which each of its waits ended.
class WaitClock : public Component {
    ZORVI_COMPONENT(WaitClock)
public:
    std::vector<int64_t> ends;
    Sequence Game(double seconds) {
        co_await WaitForSeconds(seconds);
        ends.push_back(Time().TickCount());
    }
    Sequence Real(double seconds) {
        co_await WaitForRealSeconds(seconds);
        ends.push_back(Time().TickCount());
    }
};
ZORVI_DEFINE_COMPONENT(WaitClock)
void WaitClock::Describe(TypeBuilder<WaitClock>&) {}
}  // namespace

TEST(TickPacer, AnyGapCatchesUpAtMostTenTicksAndTheNextFrameIsNormalAgain) {
    struct Case {
        double gap;
        int due;
    };
    // 0 s, a frame of a 120 Hz display, one and three ticks, then stalls of 5 min and 1 h, and
    // clocks that misbehave.
    const Case cases[] = {{0, 0},     {kTick / 2, 0}, {kTick, 1}, {3 * kTick, 3},
                          {0.5, 10},  {300, 10},      {3600, 10}, {kInf, 10},
                          {-3600, 0}, {kNaN, 0},      {1e300, 10}};
    for (const Case& c : cases) {
        TickPacer pacer(kTick);
        EXPECT_EQ(pacer.Advance(c.gap), c.due) << c.gap;
        EXPECT_GE(pacer.Owed(), 0) << c.gap;
        EXPECT_LT(pacer.Owed(), kTick) << c.gap;
        // No spiral: what a stall owes is dropped, so ordinary frames tick one by one again.
        for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(pacer.Advance(kTick), 1) << c.gap;
    }
}

TEST(TickPacer, DisplayRatesAboveAndBelowTheTickRateKeepItsPace) {
    for (double hz : {30.0, 59.0, 60.0, 75.0, 144.0, 240.0}) {
        TickPacer pacer(kTick);
        int ticks = 0;
        for (int frame = 0; frame < int(hz) * 60; ++frame) ticks += pacer.Advance(1.0 / hz);
        EXPECT_NEAR(ticks, 3600, 1) << hz;  // one minute of display frames
    }
    TickPacer odd(0);  // a nonsense tick length falls back to 1/60 s
    EXPECT_DOUBLE_EQ(odd.TickSeconds(), kTick);
}

// Half a day at 60 ticks a second: the double clocks stay on the tick, waits started late in
// the run end on the same ticks as early ones, and the 32-bit readings still move every tick.
TEST(LongRun, TwelveHoursOfTicksKeepClocksAndWaitsOnTheTick) {
    constexpr int64_t kTwelveHours = 12 * 3600 * 60;
    Engine engine;
    engine.Log().SetEcho(false);
    engine.Types().Register<WaitClock>();
    engine.Tick();  // boot
    auto* clock = engine.CreateObject("Clock")->AddComponent<WaitClock>();
    engine.Tick();
    const auto waitTicks = [&] {
        // game and real waits of 0.1 s, 1.9 s and one tick, as the game uses them
        std::vector<int64_t> lengths;
        for (double s : {0.1, 1.9, kTick}) {
            for (bool real : {false, true}) {
                clock->ends.clear();
                const int64_t start = engine.Clock().tick;
                clock->StartSequence(real ? clock->Real(s) : clock->Game(s));
                while (clock->ends.empty() && engine.Clock().tick < start + 200) engine.Tick();
                lengths.push_back(clock->ends.empty() ? -1 : clock->ends[0] - start);
            }
        }
        return lengths;
    };
    const std::vector<int64_t> early = waitTicks();
    EXPECT_EQ(early, (std::vector<int64_t>{6, 6, 114, 114, 1, 1}));

    float lastGame = -1;
    int64_t stuck = 0;
    while (engine.Clock().tick < kTwelveHours) {
        engine.Tick();
        const float game = float(engine.Clock().gameTime);
        stuck += game <= lastGame;
        lastGame = game;
    }
    EXPECT_EQ(stuck, 0) << "ticks in which the 32-bit game time did not advance";
    // Drift from the ticks run (the boot tick is one) x the tick length: a plain sum is 1.7 µs
    // off by now.
    const double exact = double(engine.Clock().tick + 1) * kTick;
    EXPECT_NEAR(engine.Clock().realTime, exact, 1e-9);
    EXPECT_NEAR(engine.Clock().gameTime, exact, 1e-9);
    EXPECT_EQ(waitTicks(), early);
    // What 12 hours do to a 32-bit reading of the clocks: steps of 1/256 s, a quarter tick.
    const float now = float(engine.Clock().gameTime);
    EXPECT_FLOAT_EQ(std::nextafter(now, 1e9f) - now, 1.0f / 256.0f);
}

TEST(LongRun, SoundHistoryKeepsTheLatestPlaysAndCountsTheRest) {
    Engine engine;
    AudioService audio(engine, std::make_unique<NullDevice>());
    engine.AddSubsystem(&audio);
    const size_t extra = 5;
    for (size_t i = 0; i < AudioService::kMaxSoundRecords + extra; ++i)
        audio.RecordSound("s" + std::to_string(i));
    EXPECT_EQ(audio.PlayedSounds().size(), AudioService::kMaxSoundRecords);
    EXPECT_EQ(audio.PlayedSounds().front().name, "s" + std::to_string(extra));
    const Json dump = BuildStateDump(engine);
    EXPECT_EQ(dump["soundsDropped"], extra);
    EXPECT_EQ(dump["sounds"].size(), AudioService::kMaxSoundRecords);
}
