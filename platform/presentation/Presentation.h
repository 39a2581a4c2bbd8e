// What is only seen and heard: feedback drawn over the simulation, read from the state each tick
// leaves and never written back. It has no objects or components (so nothing of it is dumped),
// its own random stream, and voices of its own; switched off, the run is the same bit for bit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/math/Random.h"
#include "platform/render/RenderFrame.h"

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

class PresentationSystem;

/// One kind of feedback. It reads objects and their components' fields and draws or plays
/// through the PresentationSystem; it never changes an object, a component or the run's
/// random generator.
class Presenter {
public:
    virtual ~Presenter() = default;
    /// After every tick, with the state it left.
    virtual void Observe(PresentationSystem& layer, Engine& engine) = 0;
    /// An object is going at the end of a tick; its components can still be read.
    virtual void Departing(PresentationSystem&, const Object&) {}
    /// A drawing tick, before the user interface: world effects, the view's offset, screen
    /// items under the controls.
    virtual void DrawUnder(PresentationSystem&, Engine&, RenderFrame&) {}
    /// A drawing tick, after the user interface: screen items over it.
    virtual void DrawOver(PresentationSystem&, Engine&, RenderFrame&) {}
    /// A new scene, or the layer switched off: forget everything under way.
    virtual void Reset() {}
};

/// Runs the presenters: observes after each tick and draws on drawing ticks (the host adds
/// DrawUnder and DrawOver to the draw step around the user interface).
class PresentationSystem : public Subsystem {
public:
    explicit PresentationSystem(uint64_t seed = 1) : random_(seed) {}

    void Add(std::unique_ptr<Presenter> presenter);
    /// The first presenter of type T, or null.
    template <class T>
    T* Find() const {
        for (const auto& p : presenters_)
            if (auto* t = dynamic_cast<T*>(p.get())) return t;
        return nullptr;
    }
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
    /// Its own stream: the run's generator is never drawn from.
    zorvi::Random& Random() { return random_; }
    /// A built-in mesh ("box", "sphere", "cylinder", ...), 0 when nothing draws.
    MeshHandle Mesh(Engine& engine, const std::string& name);
    void Vibrate(float seconds, float strength);
    /// The text's size in pixels; zero when no fonts are known.
    Vec2 MeasureText(const std::string& text, float fontSize, bool bold) const;
    /// Plays a clip of assets/sounds on the audio service's aside voices (never recorded as one
    /// of the game's sounds); false when it cannot.
    bool PlaySound(Engine& engine, const std::string& clip, float volume);
    /// Loads that clip now, so that its first play does not wait for it (and a missing one is
    /// said at once, on stderr).
    void PreloadSound(Engine& engine, const std::string& clip);

private:
    std::vector<std::unique_ptr<Presenter>> presenters_;
    zorvi::Random random_;
    Haptics* haptics_ = nullptr;
    RenderSystem* render_ = nullptr;
    TextMeasure measure_;
    std::shared_ptr<const AudioClip> Clip(Engine& engine, const std::string& name);
    bool enabled_ = true;
    int64_t sceneLoads_ = -1;
};

}  // namespace zorvi
