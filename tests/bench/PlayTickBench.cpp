// One tick of the play scene's logic and physics: N player bullets flying through the real
// ProjectileMove among 50 armed turrets that aim and fire at the character.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "app/Game.h"
#include "combat/ProjectileMove.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "platform/core/Engine.h"
#include "platform/testing/CountingAllocator.h"

using namespace zorvi;

namespace {
void PlayTick(benchmark::State& state) {
    const int bullets = int(state.range(0));
    Options options;
    options.headless = true;
    const auto prefs = std::filesystem::temp_directory_path() /
                       ("zorvi-bench-play-" + std::to_string(::getpid()) + ".json");
    options.prefsFile = prefs.string();
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.log().SetEcho(false);
    engine.LoadScene("GamePlay");
    engine.Tick();
    engine.FindByPath("/Enemy Spawner")->GetComponent<EnemySpawn>()->SetEnabled(false);
    Object& turret = engine.LoadTemplate("Turret");
    for (int i = 0; i < 50; ++i) {
        const float a = float(i) * 6.2831853f / 50;
        Object* t = engine.Instantiate(turret, Vec3(18 * std::cos(a), 3, 18 * std::sin(a)),
                                       Quat(1, 0, 0, 0));
        t->GetComponent<EnemyCtrl>()->fireRate = 1;
        t->GetComponent<EnemyCtrl>()->aimSpeed = 0.1f;
    }
    // Bullets high above the field, flying on through each other, topped up as they expire.
    Object& bullet = engine.LoadTemplate("PlayerBullet");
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
    topUp();
    engine.Tick();
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = zorvi::HeapAllocations();
        engine.Tick();
        allocations += zorvi::HeapAllocations() - before;
        state.PauseTiming();
        topUp();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(engine.Objects().size());
    // The turrets' shots and the hit flashes are new objects: these are their allocations.
    state.counters["allocs/tick"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    std::filesystem::remove(prefs);
}
BENCHMARK(PlayTick)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
