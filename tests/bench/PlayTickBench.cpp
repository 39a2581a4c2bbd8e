// One tick of the play scene's logic and physics: N player bullets flying through the real
// ProjectileMove among 50 armed turrets that aim and fire at the character.
//
// Only play ticks are timed: the scene fades in and counts down with the time scale at 0 for
// about 450 ticks, in which no physics runs and nothing moves, so those run untimed first, and
// three seconds of play after them. Each tick is then timed on its own (the median is
// `median_ms`), and its instructions are counted beside it (`instr/tick`) where the processor's
// counters can be read, or under callgrind, which writes its dumps to the working folder:
//   valgrind --tool=callgrind --collect-atstart=no tests/zorvi_play_tick_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/Game.h"
#include "combat/ProjectileMove.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "platform/core/Engine.h"
#include "platform/testing/CountingAllocator.h"
#include "platform/testing/InstructionCounter.h"
#include "player/ZorviCtrl.h"

using namespace zorvi;

namespace {
constexpr int kSettle = 180;

// One for the process: under callgrind its dumps are numbered in order.
InstructionCounter& Counter() {
    static InstructionCounter counter;
    return counter;
}

void PlayTick(benchmark::State& state) {
    const int bullets = int(state.range(0));
    const std::string label = "PlayTick/" + std::to_string(bullets);
    Options options;
    options.headless = true;
    const auto prefs = std::filesystem::temp_directory_path() /
                       ("zorvi-bench-play-" + std::to_string(::getpid()) + ".json");
    options.prefsFile = prefs.string();
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    engine.LoadScene("GamePlay");
    engine.Tick();
    engine.FindByPath("/Enemy Spawner")->GetComponent<EnemySpawn>()->SetEnabled(false);
    Object& turret = *engine.LoadTemplate("Turret").Value();
    for (int i = 0; i < 50; ++i) {
        const float a = float(i) * 6.2831853f / 50;
        Object* t = engine.Instantiate(turret, Vec3(18 * std::cos(a), 3, 18 * std::sin(a)),
                                       Quat(1, 0, 0, 0));
        t->GetComponent<EnemyCtrl>()->fireRate = 1;
        t->GetComponent<EnemyCtrl>()->aimSpeed = 0.1f;
    }
    // Bullets high above the field, flying on through each other, topped up as they expire.
    Object& bullet = *engine.LoadTemplate("PlayerBullet").Value();
    Random place(7);
    auto topUp = [&] {
        for (size_t n = engine.CountWithTag("PlayerBullet"); n < size_t(bullets); ++n) {
            const Vec3 at(place.Range(-40.0f, 40.0f), place.Range(8.0f, 30.0f),
                          place.Range(-40.0f, 40.0f));
            Object* b =
                engine.Instantiate(bullet, at, math::Euler(0, place.Range(0.0f, 360.0f), 0));
            auto* move = b->GetComponent<ProjectileMove>();
            move->notHitPlayerBullet = true;
            move->speed = 2;
        }
    };
    // She stands in fifty turrets' fire: kept alive, so that every tick is the same fight.
    auto* player = engine.FindWithTag("Player")->GetComponent<ZorviCtrl>();
    auto between = [&] {
        player->life = std::max(player->life, 200.0f);
        topUp();
    };
    between();
    int untimed = 0;
    auto untilPlay = [&] {
        while (engine.Clock().timeScale != 1 && untimed < 100000) {
            engine.Tick();
            between();
            ++untimed;
        }
    };
    untilPlay();
    const int countdown = untimed;
    // Three seconds of play: the turrets have risen and spun round and fire.
    for (int i = 0; i < kSettle; ++i) {
        engine.Tick();
        between();
    }
    InstructionCounter& counter = Counter();
    counter.Take("before " + label);
    std::vector<double> milliseconds;
    std::size_t allocations = 0;
    for (auto _ : state) {
        untilPlay();
        const std::size_t before = zorvi::HeapAllocations();
        counter.Resume();
        const auto start = std::chrono::steady_clock::now();
        engine.Tick();
        const auto end = std::chrono::steady_clock::now();
        counter.Pause();
        allocations += zorvi::HeapAllocations() - before;
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        milliseconds.push_back(seconds * 1000);
        between();
    }
    const auto instructions = counter.Take(label);
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds.empty() ? 0 : milliseconds[milliseconds.size() / 2];
    if (instructions)
        state.counters["instr/tick"] =
            benchmark::Counter(double(*instructions), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = double(engine.Objects().size());
    // The turrets' shots and the hit flashes are new objects: these are their allocations.
    state.counters["allocs/tick"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    // The countdown's ticks, and any later tick whose time scale was not 1 (there should be
    // none): run, never timed.
    state.counters["countdown"] = countdown;
    state.counters["untimed"] = untimed - countdown;
    std::filesystem::remove(prefs);
}
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::fprintf(stderr, "instructions: %s\n", Counter().Describe().c_str());
    auto* play = benchmark::RegisterBenchmark("PlayTick", PlayTick);
    play->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
    // Under callgrind, where a tick takes fifty times as long, a fixed count that repeats.
    if (Counter().Describe() == "callgrind") play->Iterations(120);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
