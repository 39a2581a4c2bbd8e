// What a presenter sees: the game's state as a GameContext, read only, and the layer it draws
// and plays through. Game code writes presenters against this header; the layer's service, which
// takes part in the engine's frame, is in Presentation.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameContext.h"
#include "platform/math/Random.h"
#include "platform/render/RenderFrame.h"

namespace zorvi {

class PresentationLayer;

/// One kind of feedback. It reads objects and their components' fields and draws or plays
/// through the layer; it never changes an object, a component or the run's random generator.
class Presenter {
public:
    virtual ~Presenter() = default;
    /// After every tick, with the state it left.
    virtual void Observe(PresentationLayer& layer, GameContext& game) = 0;
    /// An object is going at the end of a tick; its components can still be read.
    virtual void Departing(PresentationLayer&, const Object&) {}
    /// A drawing tick, before the user interface: world effects, the view's offset, screen
    /// items under the controls.
    virtual void DrawUnder(PresentationLayer&, GameContext&, RenderFrame&) {}
    /// A drawing tick, after the user interface: screen items over it.
    virtual void DrawOver(PresentationLayer&, GameContext&, RenderFrame&) {}
    /// A new scene, or the layer switched off: forget everything under way.
    virtual void Reset() {}
};

/// The presentation layer as presenters use it.
class PresentationLayer {
public:
    virtual void Add(std::unique_ptr<Presenter> presenter) = 0;
    /// The first presenter of type T, or null.
    template <class T>
    T* Find() const {
        for (const auto& p : Presenters())
            if (auto* t = dynamic_cast<T*>(p.get())) return t;
        return nullptr;
    }

    /// Its own stream: the run's generator is never drawn from.
    virtual zorvi::Random& Random() = 0;
    /// A built-in mesh ("box", "sphere", "cylinder", ...), 0 when nothing draws.
    virtual MeshHandle Mesh(const std::string& name) = 0;
    virtual void Vibrate(float seconds, float strength) = 0;
    /// The text's size in pixels; zero when no fonts are known.
    virtual Vec2 MeasureText(const std::string& text, float fontSize, bool bold) const = 0;
    /// Plays a clip of assets/sounds on the audio service's aside voices (never recorded as one
    /// of the game's sounds); false when it cannot.
    virtual bool PlaySound(const std::string& clip, float volume) = 0;
    /// Loads that clip now, so that its first play does not wait for it (and a missing one is
    /// said at once, on stderr).
    virtual void PreloadSound(const std::string& clip) = 0;

protected:
    ~PresentationLayer() = default;
    virtual const std::vector<std::unique_ptr<Presenter>>& Presenters() const = 0;
};

}  // namespace zorvi
