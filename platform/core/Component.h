// The base of every behaviour: lifecycle steps the engine calls, and helpers the game uses.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/core/Type.h"
#include "platform/math/Math.h"

namespace zorvi {

class Object;
class GameClock;
class GameContext;
struct Collision;

/// A component attached to one object; the engine drives its steps (see docs/architecture.md).
class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    /// Type information from the component's field list.
    virtual const TypeInfo& Type() const = 0;

    /// The object this component is attached to.
    Object& GetObject() const { return *object_; }
    /// The engine that runs it, as game code sees it.
    GameContext& Game() const;

    /// Whether the component takes part in the frame (its enable switch).
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    /// Whether the component is enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// Starts a timed sequence owned by this component: its first step runs inside this call.
    void StartSequence(Sequence sequence);

    template <class T>
    T* GetComponent() const;

    /// Its engine's clocks.
    GameClock Time() const;

    /// Whether its start step has run (until then it gets no contacts and no events).
    bool HasStarted() const { return started_; }

    /// Creation order across the run (0 until the component is in play).
    uint64_t Serial() const { return serial_; }

protected:
    // Short forms of its engine's operations (GameContext.h defines them).
    Object* Instantiate(const Object& original, Object* parent = nullptr) const;
    Object* Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                        Object* parent = nullptr) const;
    void Destroy(Object* object, double delay = 0) const;
    void Destroy(Component* component, double delay = 0) const;
    Object* FindWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const;

    friend class Engine;
    friend class Object;
    friend class SceneBuilder;

    /// Creation step: runs once, when the object first exists while active.
    virtual void Awake() {}
    /// Enable step: each time the component becomes enabled and active.
    virtual void OnEnable() {}
    /// Start step: once, at the first start phase after creation, before the first Update.
    virtual void Start() {}
    /// Per-frame step, every tick, whatever the time scale.
    virtual void Update() {}
    /// Disable step: each time it stops being enabled and active, and when it is destroyed.
    virtual void OnDisable() {}
    /// Destroy step: once, when the component really goes.
    virtual void OnDestroy() {}
    /// Contact steps: a collision with another object began or ended this physics step.
    virtual void OnCollisionBegin(const Collision&) {}
    virtual void OnCollisionEnd(const Collision&) {}
    /// Application step: the application was sent away (true: a hidden page) or is back (false).
    /// Runs between ticks, for started components that are enabled and active.
    virtual void OnApplicationPause(bool /*paused*/) {}

private:
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyRequested_ = false;
    bool gone_ = false;
    std::uint8_t steps_ = kStepAll;  // the steps its type has code for (TypeInfo::StepsOf)
    uint64_t serial_ = 0;            // creation order across the run
};

}  // namespace zorvi
