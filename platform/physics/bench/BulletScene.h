// The bare-bodies bullet workload shared by the benchmark and the allocation test: bullets
// (spheres of radius 0.1 at 30 units/s, each its own owner, not solid) fly among 50 boxes on a
// large static ground, 40 of the boxes standing still and 10 circling like walking enemies.
// Bullets that leave their patch wrap to its other side with a teleport.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/physics/World.h"

namespace zorvi::physics::bench {

class BulletScene {
public:
    static constexpr float kDt = 1.0f / 60.0f;
    static constexpr float kSpeed = 30.0f;
    static constexpr float kArena = 60.0f;  // boxes stand within [-kArena, kArena] on x and z
    static constexpr float kBunch = 8.0f;   // bunched bullets fly within [-kBunch, kBunch]

    World world;

    BulletScene(int bullets, bool bunched) : half_(bunched ? kBunch : kArena) {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> height(0.3f, 4.0f);
        std::uint64_t key = 1;

        BodyDesc ground;
        ground.shape = Shape::Box({0, 0, 0}, {2000, 1, 2000});
        ground.pose.position = {0, -0.5f, 0};
        ground.isStatic = true;
        ground.key = key++;
        ground.owner = ground.key;
        world.Add(ground);

        for (int i = 0; i < 50; ++i) {
            // A few boxes stand inside the bunch so that bunched bullets still meet boxes.
            const float spread = i < 8 ? kBunch : kArena;
            BodyDesc box;
            box.key = key++;
            box.owner = box.key;
            box.isStatic = i % 5 != 4;
            box.shape = Shape::Box({0, 1, 0}, {1.5f, 2, 1.5f});
            box.pose.position = {unit(rng) * spread, 0, unit(rng) * spread};
            box.pose.rotation = glm::angleAxis(unit(rng) * 3.0f, glm::vec3(0, 1, 0));
            const BodyId id = world.Add(box);
            if (!box.isStatic) walkers_.push_back({id, box.pose, unit(rng) * 3.0f});
        }

        for (int i = 0; i < bullets; ++i) {
            glm::vec3 dir(unit(rng), unit(rng) * 0.2f, unit(rng));
            if (glm::length(dir) < 1e-3f) dir = {1, 0, 0};
            Bullet b;
            b.position = {unit(rng) * half_, height(rng), unit(rng) * half_};
            b.velocity = glm::normalize(dir) * kSpeed;
            BodyDesc d;
            d.key = key++;
            d.owner = d.key;
            d.solid = false;
            d.shape = Shape::Sphere({0, 0, 0}, 0.1f);
            d.pose.position = b.position;
            b.id = world.Add(d);
            bullets_.push_back(b);
        }
        world.Step();
    }

    /// Runs long enough for the flow of contacts to reach its steady state.
    void Settle() {
        for (int i = 0; i < 120; ++i) Tick();
    }

    /// One game tick: every bullet and walking box moves, then the world steps.
    const StepEvents& Tick() {
        ++tick_;
        for (Bullet& b : bullets_) {
            b.position += b.velocity * kDt;
            bool wrapped = false;
            for (int axis : {0, 2}) {
                if (b.position[axis] > half_) {
                    b.position[axis] -= 2 * half_;
                    wrapped = true;
                } else if (b.position[axis] < -half_) {
                    b.position[axis] += 2 * half_;
                    wrapped = true;
                }
            }
            // Keep them between the ground and the boxes' tops.
            if (b.position.y < 0.2f || b.position.y > 4.5f) b.velocity.y = -b.velocity.y;
            Pose pose;
            pose.position = b.position;
            if (wrapped) {
                world.Teleport(b.id, pose);
            } else {
                world.SetPose(b.id, pose);
            }
        }
        for (const Walker& w : walkers_) {
            const float a = w.phase + static_cast<float>(tick_) * kDt;
            Pose pose = w.home;
            pose.position += glm::vec3(std::cos(a), 0.0f, std::sin(a)) * 2.0f;
            world.SetPose(w.id, pose);
        }
        return world.Step();
    }

private:
    struct Bullet {
        BodyId id;
        glm::vec3 position;
        glm::vec3 velocity;
    };
    struct Walker {
        BodyId id;
        Pose home;
        float phase;
    };

    float half_;
    std::uint64_t tick_ = 0;
    std::vector<Bullet> bullets_;
    std::vector<Walker> walkers_;
};

}  // namespace zorvi::physics::bench
