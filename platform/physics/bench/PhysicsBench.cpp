// Cost of one physics tick: N small projectiles at 30 units/s in fixed pseudo-random directions,
// 50 targets (boxes and capsules) and a large static ground.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/physics/CharacterController.h"
#include "platform/physics/World.h"

namespace {

using namespace zorvi::physics;

constexpr float kDt = 1.0f / 60.0f;
// At 60 ticks per second this is 0.5 units a tick, five times a projectile's 0.1 radius, and 5
// units a tick for the fast ones, enough to pass a 1.5-wide target between two poses. Contacts
// therefore depend on the path test in Step.
constexpr float kSpeed = 30.0f;
constexpr float kArena = 60.0f;  // projectiles fly within [-kArena, kArena] on x and z

struct Projectile {
    BodyId id;
    glm::vec3 position;
    glm::vec3 velocity;
};

// Projectile positions are integrated here and pushed into the world each tick; nothing is read
// back, so contacts never deflect a shot. No body gets an owner, so shots may also touch each
// other.
struct Scene {
    World world;
    std::vector<Projectile> shots;
    std::size_t contacts = 0;
    std::size_t events = 0;

    // `fastShare` of the projectiles fly ten times faster.
    explicit Scene(int count, float fastShare = 0.0f) {
        // The fixed seed gives equal arguments the same layout on each run. Adding or reordering
        // draws changes every value drawn after them.
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> across(-kArena, kArena);
        std::uniform_real_distribution<float> height(0.3f, 4.0f);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uint64_t key = 1;

        BodyDesc ground;
        ground.shape = Shape::Box({0, 0, 0}, {2000, 1, 2000});
        ground.pose.position = {0, -0.5f, 0};
        ground.isStatic = true;
        ground.key = key++;
        world.Add(ground);

        for (int i = 0; i < 50; ++i) {
            BodyDesc target;
            target.key = key++;
            // Even targets are static boxes, odd ones non-static capsules that Tick never moves.
            // Being non-static, the capsules still pair with the static ground, while the boxes do
            // not.
            target.isStatic = i % 2 == 0;
            target.shape = (i % 2 == 0) ? Shape::Box({0, 1, 0}, {1.5f, 2, 1.5f})
                                        : Shape::Capsule({0, 1, 0}, 0.6f, 2.0f, 1);
            target.pose.position = {across(rng), 0, across(rng)};
            target.pose.rotation = glm::angleAxis(unit(rng) * 3.0f, glm::vec3(0, 1, 0));
            world.Add(target);
        }

        for (int i = 0; i < count; ++i) {
            glm::vec3 dir(unit(rng), unit(rng) * 0.2f, unit(rng));
            // A near-zero vector has no usable direction to normalize.
            if (glm::length(dir) < 1e-3f) dir = {1, 0, 0};
            Projectile p;
            p.position = {across(rng), height(rng), across(rng)};
            const bool fast = static_cast<float>(i) < fastShare * static_cast<float>(count);
            p.velocity = glm::normalize(dir) * (fast ? kSpeed * 10.0f : kSpeed);
            BodyDesc d;
            d.key = key++;
            // Non-solid shots stay off the list that solid-only queries walk.
            d.solid = false;
            d.shape = Shape::Sphere({0, 0, 0}, 0.1f);
            d.pose.position = p.position;
            p.id = world.Add(d);
            shots.push_back(p);
        }
        // Records where each body starts, so the first Tick already has paths to test.
        world.Step();
    }

    // One game tick: every projectile moves, then the world steps.
    void Tick() {
        for (Projectile& p : shots) {
            p.position += p.velocity * kDt;
            bool wrapped = false;
            for (int axis : {0, 2}) {
                if (p.position[axis] > kArena) {
                    // Shifting by the full width keeps the overshoot: 60.3 becomes -59.7.
                    p.position[axis] -= 2 * kArena;
                    wrapped = true;
                } else if (p.position[axis] < -kArena) {
                    p.position[axis] += 2 * kArena;
                    wrapped = true;
                }
            }
            // Keep them between the ground and the targets' tops.
            if (p.position.y < 0.2f || p.position.y > 4.5f) p.velocity.y = -p.velocity.y;
            Pose pose;
            pose.position = p.position;
            if (wrapped) {
                // SetPose would sweep the shot back across the whole 120-unit arena and report
                // whatever lies between.
                world.Teleport(p.id, pose);
            } else {
                world.SetPose(p.id, pose);
            }
        }
        const StepEvents& ev = world.Step();
        events += ev.begins.size() + ev.ends.size();
        // Contacts() builds its list on the first call after a Step, so that work is part of the
        // timed tick.
        contacts = world.Contacts().size();
    }
};

void BM_PhysicsTick(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)) / 100.0f);
    for (int i = 0; i < 30; ++i) scene.Tick();  // settle into a steady flow of contacts
    // Drops the warm-up's events, since the average below divides by timed iterations only.
    scene.events = 0;
    for (auto _ : state) scene.Tick();
    // The count after the last tick, not an average.
    state.counters["contacts"] = static_cast<double>(scene.contacts);
    state.counters["events/tick"] =
        benchmark::Counter(static_cast<double>(scene.events), benchmark::Counter::kAvgIterations);
    state.counters["ticks/s"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
// Arguments: projectiles, and the percentage of them flying at 300 units/s instead of 30.
BENCHMARK(BM_PhysicsTick)
    ->ArgNames({"shots", "fast%"})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 50})
    ->Args({10000, 50})
    ->Unit(benchmark::kMicrosecond);

// One character move among the same scene (1,000 projectiles): the controller's own cost.
void BM_ControllerMove(benchmark::State& state) {
    Scene scene(1000);
    ControllerSettings settings;
    settings.center = {0, 1, 0};
    // One below kNoOwner, so it is a real owner id that no body in the scene shares.
    CharacterController cc(scene.world, ~0ull - 1, settings);
    Pose start;
    start.position = {0, 0.01f, 0};
    cc.SetPose(start);
    float angle = 0.0f;
    // The world is never stepped here, so the projectiles hang still. Each move covers 0.1 units
    // and turns 0.01 radians, which traces a circle of about 10 units radius unless something
    // blocks it.
    for (auto _ : state) {
        angle += 0.01f;
        cc.SimpleMove(glm::vec3(std::cos(angle), 0, std::sin(angle)) * 6.0f, kDt);
    }
    state.counters["grounded"] = cc.IsGrounded() ? 1 : 0;
}
BENCHMARK(BM_ControllerMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
