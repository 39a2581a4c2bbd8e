// What game code may ask of the engine that runs it: objects and finders, the clocks, the run's
// random numbers, this tick's input (read only), scene loads, quitting and the log. A component
// reaches it as Game() (and has short forms: Time(), Instantiate, Destroy, FindWithTag,
// FindObjectOfType), an object as its Game(). Nothing here is global: two engines in one process
// never see each other. The engine implements it; what sets an engine up
// and runs it (ticks, drawing, services, contacts, the type registry, queued input) stays behind
// platform/HostApi.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"
#include "platform/math/Random.h"

namespace zorvi {

/// How far in from each edge of the screen, in pixels, a notch or a rounded corner reaches.
struct SafeInsets {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
    bool operator==(const SafeInsets&) const = default;
};

/// The screen (window or canvas) size in pixels.
struct Screen {
    int width = 1280;
    int height = 720;
    /// The part of the screen that controls and text may use; the 3D view fills all of it.
    SafeInsets safe;
    /// The fraction of its pixels the back end draws the picture with now (1 where nothing is
    /// drawn); shown by the settings, never read by the simulation.
    float renderScale = 1;
};

/// The clocks, all kept in double precision; the game reads them as floats through Time.
struct Clock {
    double gameTime = 0;
    double realTime = 0;
    double deltaTime = 0;
    double realDeltaTime = 0;
    float timeScale = 1;
    double fixedRealDelta = 1.0 / 60.0;
    int64_t tick = -1;  // -1 before the boot tick, then 0, 1, ...
};

class GameContext;

/// One engine's clocks as the game reads them: 32-bit floats, as the game specifies them.
class GameClock {
public:
    explicit GameClock(GameContext& game) : game_(&game) {}
    /// Game time: the sum of frame times; stands still while the time scale is 0.
    float GameTime() const;
    /// Scaled duration of this frame.
    float DeltaTime() const;
    /// Unscaled duration of this frame.
    float RealDeltaTime() const;
    /// Real time since the start of the run.
    float RealTime() const;
    float TimeScale() const;
    /// 0 (or anything not above 0) stops game time.
    void SetTimeScale(float scale) const;
    /// Ticks since the boot tick (which is tick 0).
    int64_t TickCount() const;

private:
    GameContext* game_;
};

/// The engine as game code sees it. The type names are spelt out where an accessor of the same
/// name would hide them.
class GameContext {
public:
    // Objects.
    /// A copy of a template or scene object keeping its local transform, under `parent`.
    virtual Object* Instantiate(const Object& original, Object* parent = nullptr) = 0;
    /// A copy of a template or scene object placed at a world position and rotation.
    virtual Object* Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                                Object* parent = nullptr) = 0;
    /// Destroys at the end of the frame, or after `delay` seconds of game time.
    virtual void Destroy(Object* object, double delay = 0) = 0;
    virtual void Destroy(Component* component, double delay = 0) = 0;
    /// Keeps the object's tree alive across scene loads.
    virtual void DontDestroyOnLoad(Object* object) = 0;

    // Finders.
    /// The earliest created active object with that tag, or null.
    virtual Object* FindWithTag(std::string_view tag) const = 0;
    virtual std::vector<Object*> FindAllWithTag(std::string_view tag) const = 0;
    /// How many objects FindAllWithTag would find, without building the list.
    virtual size_t CountWithTag(std::string_view tag) const = 0;
    /// Every live object with that tag, active or not, in creation order, without a list made:
    /// valid until objects are created, destroyed or retagged.
    virtual const std::vector<Object*>& TaggedObjects(std::string_view tag) const = 0;
    /// The live object at "/Root/Child/..." (inactive ones included), or null.
    virtual Object* FindByPath(std::string_view path) const = 0;
    /// Every object, in creation order: a walk that makes no list.
    virtual const std::vector<std::shared_ptr<Object>>& Objects() const = 0;
    /// The earliest created component of type T on an active object, or null.
    template <class T>
    T* FindObjectOfType() const {
        Component* found = FindComponent(&IsA<T>);
        return found ? found->Type().template Cast<T>(*found) : nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<Component*> all;
        FindComponents(&IsA<T>, all);
        std::vector<T*> found;
        found.reserve(all.size());
        for (Component* c : all) found.push_back(c->Type().template Cast<T>(*c));
        return found;
    }

    // Time.
    /// The clocks as the game reads them.
    GameClock Time() { return GameClock(*this); }
    /// The clocks in full (double) precision.
    virtual const zorvi::Clock& Clock() const = 0;
    /// 0 (or anything not above 0) stops game time.
    virtual void SetTimeScale(float scale) = 0;

    /// The run's random numbers: the same seed gives the same draws.
    virtual zorvi::Random& Random() = 0;

    /// The screen's size and the part of it that controls may use.
    virtual const zorvi::Screen& Screen() const = 0;

    // Input.
    /// This tick's touches, keys and axes.
    virtual const zorvi::Input& Input() const = 0;
    /// What the cursor should do; the window applies it.
    virtual void SetCursorLockMode(CursorLockMode mode) = 0;
    virtual void SetCursorVisible(bool visible) = 0;

    // Scenes and the run.
    /// Replaces the scene at the end of this frame.
    virtual void LoadScene(const std::string& name) = 0;
    virtual const std::string& ActiveSceneName() const = 0;
    /// The game's quit: the run ends, or the host does what quitting means where it cannot.
    virtual void Quit() = 0;

    /// The run's log.
    virtual zorvi::Log& Log() = 0;

    /// This engine's value of type T, made on first use and ended with the engine: what the
    /// game or a module would otherwise keep in a static (the one live sound registry, a cache
    /// of files read), so that two engines in one process keep apart.
    template <class T>
    T& Local() {
        std::shared_ptr<void>& slot = LocalSlot(typeid(T));
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

protected:
    ~GameContext() = default;

    virtual std::shared_ptr<void>& LocalSlot(const std::type_info& type) = 0;

    using Match = bool (*)(Component&);
    /// The earliest created component on an active object that `match` accepts, or null.
    virtual Component* FindComponent(Match match) const = 0;
    /// Every such component, in creation order.
    virtual void FindComponents(Match match, std::vector<Component*>& found) const = 0;

private:
    // The components' type records answer without a cast after the first for each class.
    template <class T>
    static bool IsA(Component& c) {
        return c.Type().template Cast<T>(c) != nullptr;
    }
};

// A component's short forms, acting on its own engine.
inline GameClock Component::Time() const {
    return Game().Time();
}
inline Object* Component::Instantiate(const Object& original, Object* parent) const {
    return Game().Instantiate(original, parent);
}
inline Object* Component::Instantiate(const Object& original, const Vec3& position,
                                      const Quat& rotation, Object* parent) const {
    return Game().Instantiate(original, position, rotation, parent);
}
inline void Component::Destroy(Object* object, double delay) const {
    Game().Destroy(object, delay);
}
inline void Component::Destroy(Component* component, double delay) const {
    Game().Destroy(component, delay);
}
inline Object* Component::FindWithTag(std::string_view tag) const {
    return Game().FindWithTag(tag);
}
template <class T>
T* Component::FindObjectOfType() const {
    return Game().FindObjectOfType<T>();
}

inline float GameClock::GameTime() const {
    return float(game_->Clock().gameTime);
}
inline float GameClock::DeltaTime() const {
    return float(game_->Clock().deltaTime);
}
inline float GameClock::RealDeltaTime() const {
    return float(game_->Clock().realDeltaTime);
}
inline float GameClock::RealTime() const {
    return float(game_->Clock().realTime);
}
inline float GameClock::TimeScale() const {
    return game_->Clock().timeScale;
}
inline void GameClock::SetTimeScale(float scale) const {
    game_->SetTimeScale(scale);
}
inline int64_t GameClock::TickCount() const {
    return game_->Clock().tick;
}

}  // namespace zorvi
