// The game's feedback over the play scene: a hit on her shakes the drawn view, flashes the
// screen's edge red and points at the shooter; turrets out of view get edge markers that pulse
// before they fire; kills and broken plates explode and show their points; her shots glow; the
// score dims its leading zeros and pops when it changes; low life pulses the edge with a
// heartbeat; hits and kills vibrate. It reads the game's components and never writes them.
#pragma once

#include <map>
#include <vector>

#include "platform/GameApi.h"
#include "presentation/Effects.h"

namespace zorvi::present {

class GameFeedback : public Presenter {
public:
    void Observe(PresentationLayer& layer, GameContext& game) override;
    void Departing(PresentationLayer& layer, const Object& object) override;
    void DrawUnder(PresentationLayer& layer, GameContext& game, RenderFrame& frame) override;
    void DrawOver(PresentationLayer& layer, GameContext& game, RenderFrame& frame) override;
    void Reset() override;

    /// The clip of the low-life heartbeat (assets/sounds), played by this layer alone.
    static constexpr const char* kHeartbeat = "heartbeat";
    static constexpr float kShakeSeconds = 0.35f;
    static constexpr float kFlashSeconds = 0.45f;
    static constexpr float kMarkerSeconds = 1.4f;
    static constexpr float kPopSeconds = 0.45f;
    /// A turret this close to its next shot (game seconds) is about to fire.
    static constexpr float kWarningSeconds = 0.6f;

    /// Where a hit on her came from.
    struct HitMark {
        Vec3 from;
        ObjectRef shooter;
        float age = 0;
    };
    /// A turret out of view, marked at the screen's edge.
    struct EdgeMark {
        Vec2 centre;        // pixels
        Vec2 direction;     // towards the turret, a unit vector (y up)
        bool soon = false;  // about to fire: the mark pulses
    };
    std::vector<EdgeMark> EdgeMarks(GameContext& game, const RenderCamera& camera) const;

    /// What the layer shows now (for tests and tools).
    float Shake() const { return trauma_; }
    float EdgeFlash() const { return flash_; }
    bool LowLife() const { return lowLife_; }
    int Heartbeats() const { return heartbeats_; }
    /// Her shots flashed so far: each once, the first tick it is seen.
    int MuzzleFlashes() const { return muzzleFlashes_; }
    const std::vector<HitMark>& HitMarks() const { return hits_; }
    const WorldEffects& Effects() const { return effects_; }

private:
    struct Gone {
        Vec3 at;
        int point = 0;
        bool big = true;
    };
    struct GoneShot {
        Vec3 at, origin;
    };

    void FlashNewShots(GameContext& game);
    void Hit(PresentationLayer& layer, GameContext& game, const Object& her);
    void ShakeView(RenderCamera& camera) const;
    void TurretMarkers(GameContext& game, RenderFrame& frame) const;
    void HitMarkers(GameContext& game, RenderFrame& frame) const;
    void RestyleScore(PresentationLayer& layer, GameContext& game, RenderFrame& frame) const;

    WorldEffects effects_;
    std::vector<Gone> kills_, breaks_;      // as they went this tick
    std::vector<GoneShot> shotsGone_;       // turret shots that went this tick
    std::map<uint64_t, Vec3> turretShots_;  // by object id: where each was first seen
    // By object id, in order: those already flashed, and those gone since the last look. A
    // sorted list walked beside the bullets' own list (in creation order, as the ids are)
    // rather than a tree looked up for each bullet on every tick.
    std::vector<uint64_t> herShots_, herShotsGone_;
    std::vector<HitMark> hits_;
    float trauma_ = 0, flash_ = 0;
    float phaseX_ = 0, phaseY_ = 0;
    float clock_ = 0;  // real seconds, for pulses
    float lastLife_ = -1, fullLife_ = 0;
    bool lowLife_ = false;
    float beatIn_ = 0, sinceBeat_ = 10;
    int heartbeats_ = 0;
    int muzzleFlashes_ = 0;
    int lastScore_ = 0;
    bool scoreSeen_ = false;
    float popAge_ = 10;
    bool calm_ = false;
    bool preloaded_ = false;
};

/// Adds the game's presenters to the layer.
void AddGamePresenters(PresentationLayer& layer);

}  // namespace zorvi::present
