// What is only seen and heard: feedback drawn over the simulation, read from the state each tick
// leaves and never written back. It has no objects or components (so nothing of it is dumped),
// its own random stream, and voices of its own; switched off, the run is the same bit for bit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/presentation/Presenter.h"

namespace zorvi {

class AudioClip;
class RenderSystem;

/// The device's vibration motor, or a gamepad's rumble; back ends that have one provide it.
class Haptics {
public:
    virtual ~Haptics() = default;
    /// One pulse of `seconds` at `strength` (0 to 1); nothing where there is no motor.
    virtual void Vibrate(float seconds, float strength) = 0;
};

/// Runs the presenters: observes after each tick and draws on drawing ticks (the host adds
/// DrawUnder and DrawOver to the draw step around the user interface).
class PresentationSystem final : public Subsystem, public PresentationLayer {
public:
    explicit PresentationSystem(uint64_t seed = 1) : random_(seed) {}

    void Add(std::unique_ptr<Presenter> presenter) override;
    /// Off: nothing is observed, drawn, played or vibrated (`--no-presentation`).
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    /// The motor to vibrate; null for none.
    void SetHaptics(Haptics* haptics) { haptics_ = haptics; }
    /// Where built-in meshes come from; null draws no meshes.
    void SetRenderSystem(RenderSystem* render) { render_ = render; }
    /// Width and height of a text as the renderer lays it out (the host's fonts).
    using TextMeasure = std::function<Vec2(const std::string& text, float fontSize, bool bold)>;
    void SetTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }

    void EndOfTick(Engine& engine) override;
    void ObjectDestroyed(Object& object) override;
    void DrawUnder(Engine& engine, RenderFrame& frame);
    void DrawOver(Engine& engine, RenderFrame& frame);

    // For presenters.
    zorvi::Random& Random() override { return random_; }
    MeshHandle Mesh(const std::string& name) override;
    void Vibrate(float seconds, float strength) override;
    Vec2 MeasureText(const std::string& text, float fontSize, bool bold) const override;
    bool PlaySound(const std::string& clip, float volume) override;
    void PreloadSound(const std::string& clip) override;

private:
    std::vector<std::unique_ptr<Presenter>> presenters_;
    zorvi::Random random_;
    Haptics* haptics_ = nullptr;
    RenderSystem* render_ = nullptr;
    TextMeasure measure_;
    // The engine of the hook under way: presenters' sounds and meshes are its.
    Engine* engine_ = nullptr;
    const std::vector<std::unique_ptr<Presenter>>& Presenters() const override {
        return presenters_;
    }
    std::shared_ptr<const AudioClip> Clip(const std::string& name);
    bool enabled_ = true;
    int64_t sceneLoads_ = -1;
};

}  // namespace zorvi
