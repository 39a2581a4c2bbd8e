// The world's feedback: fireballs, falling debris and scorch marks where turrets die, sparks
// where armour breaks, the points rising from both, and her shots' glow and muzzle flashes.
// Drawn only: none of it is an object, and its random draws are the presentation's own.
#pragma once

#include <string>
#include <vector>

#include "platform/GameApi.h"

namespace zorvi::present {

class WorldEffects {
public:
    /// A turret destroyed at `at` (its origin): fireball, debris, scorch; `big` for a turret,
    /// not an extra gun alone.
    void Explosion(Random& random, const Vec3& at, bool big);
    /// An armour plate broken at `at`.
    void Sparks(Random& random, const Vec3& at);
    /// Points rising from `at` ("+100").
    void Points(const Vec3& at, int points);
    /// A muzzle flash where one of her shots appeared.
    void MuzzleFlash(const Vec3& at);

    /// Moves everything on by `seconds` of game time (effects stand still while paused).
    void Advance(float seconds);
    void Clear();
    bool Empty() const;

    /// World parts into the frame (meshes from `box` and `disc`, 0 for none), and the points as
    /// screen texts. `calm` tones the flashes down.
    void Draw(RenderFrame& frame, MeshHandle box, MeshHandle disc, bool calm) const;

    struct Piece {
        Vec3 position, velocity, spinAxis;
        float spin = 0, angle = 0, size = 0;
        Vec4 colour{1.0f};
        bool resting = false;
    };
    struct Puff {
        Vec3 offset, drift;
        float size = 1, delay = 0;
    };
    struct Blast {
        Vec3 at;
        float age = 0, scale = 1;
        std::vector<Puff> puffs;
        std::vector<Piece> debris;
    };
    struct Scorch {
        Vec3 at;
        float age = 0, radius = 1.5f;
    };
    struct SparkBurst {
        Vec3 at;
        float age = 0;
        std::vector<Piece> sparks;
    };
    struct Rising {
        Vec3 at;
        std::string text;
        float age = 0;
    };
    struct Flash {
        Vec3 at;
        float age = 0;
    };

    const std::vector<Blast>& Blasts() const { return blasts_; }
    const std::vector<Scorch>& Scorches() const { return scorches_; }
    const std::vector<Rising>& Risings() const { return risings_; }

    static constexpr float kBlastSeconds = 2.4f;
    static constexpr float kScorchSeconds = 6.0f;
    static constexpr float kSparkSeconds = 0.6f;
    static constexpr float kRisingSeconds = 1.4f;
    static constexpr float kFlashSeconds = 0.12f;

private:
    std::vector<Blast> blasts_;
    std::vector<Scorch> scorches_;
    std::vector<SparkBurst> sparkBursts_;
    std::vector<Rising> risings_;
    std::vector<Flash> flashes_;
};

/// Her shots drawn larger and brighter than their meshes: a glow and a short trail that stay
/// readable (at least a dozen pixels) at any distance and screen size.
void ShotGlows(RenderFrame& frame, GameContext& game, bool calm);

}  // namespace zorvi::present
