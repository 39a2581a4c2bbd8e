// The engine: owns every object, runs the frame in the fixed order, loads scenes and templates.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Collision.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/core/Type.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"

namespace zorvi {

class Engine;

/// A service that takes part in the frame (physics, user interface, audio, drawing...).
/// Each hook runs at its step of the frame; see docs/architecture.md.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    /// Step 1: after the core has sampled input.
    virtual void InputPhase(Engine&) {}
    /// Step 3, after the start phase: user-interface events.
    virtual void UiEventsPhase(Engine&) {}
    /// Step 4: contacts, only when the frame time is above 0.
    virtual void PhysicsPhase(Engine&) {}
    /// Step 8: drawing, on ticks that draw.
    virtual void DrawPhase(Engine&) {}
    /// After the whole tick, scene load included.
    virtual void EndOfTick(Engine&) {}
    /// A scene load is under way: the scene it replaces is gone, and none of the new scene's
    /// objects exists yet.
    virtual void SceneLoading(Engine&, const std::string& /*scene*/) {}
    /// An object is really going (end of frame): drop whatever refers to it.
    virtual void ObjectDestroyed(Object&) {}
    /// Adds this service's part of the state dump.
    virtual void AddToDump(Engine&, Json&) {}
    /// The screen point (pixels, origin bottom-left) at the centre of a user-interface object,
    /// if this service lays that object out.
    virtual bool ScreenPointOf(const Object&, Vec2&) const { return false; }
    /// Writes this tick's picture as a PNG, if this service draws; false otherwise.
    virtual bool CapturePicture(Engine&, const std::string&) { return false; }
};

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

/// What a run's future depends on besides its objects and their data: the clocks (with the
/// rounding their sums owe) and the random generator. A replay of a fight that began mid-run
/// restores it. (The length of a tick stays the engine's.)
struct RunState {
    Clock clock;
    double realTimeCarry = 0, gameTimeCarry = 0;
    Random::State random;
};

struct EngineConfig {
    std::string assetsDir = "assets";
    uint64_t seed = 1;
    double realFrameTime = 1.0 / 60.0;
    /// Whether a call on an object or component freed in an earlier tick (a raw pointer kept
    /// past the tick that destroyed it) stops the run with a message naming the call and the
    /// object, instead of reading freed memory. On in debug builds.
#ifdef NDEBUG
    bool checkDeparted = false;
#else
    bool checkDeparted = true;
#endif
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine (the most recently made one that is still alive).
    static Engine& Current();
    static Engine* TryCurrent();

    TypeRegistry& Types() { return types_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    /// This tick's touches, keys and axes; back ends queue raw events into it.
    Input& input() { return input_; }
    const Clock& clock() const { return clock_; }
    const EngineConfig& Config() const { return config_; }
    /// The clocks and the random generator now, and putting them back (see RunState).
    RunState SaveRunState() const;
    void RestoreRunState(const RunState& state);
    void SetTimeScale(float scale);
    const Screen& screen() const { return screen_; }
    void SetScreenSize(int width, int height);
    /// Bad numbers read as 0; each pair of opposite insets leaves at least half the screen.
    void SetSafeInsets(const SafeInsets& insets);
    /// The screen point at the centre of a user-interface object (its position otherwise).
    Vec2 ScreenPointOf(const Object& object) const;

    // Running.
    /// Runs one tick through every step of the frame.
    void Tick();
    /// Whether drawing runs in this and later ticks (headless runs turn it on for pictures).
    void SetDrawing(bool draw) { drawing_ = draw; }
    bool Drawing() const { return drawing_; }
    /// Whether the user-interface events step of the frame is running.
    bool InUiEventsPhase() const { return inUiEvents_; }
    /// The game's quit: the run ends, unless the host has said what quitting means where it
    /// cannot end the run (a page cannot close itself).
    void Quit() {
        if (quitHandler_)
            quitHandler_();
        else
            quitRequested_ = true;
    }
    /// What the game's quit does in place of ending the run; empty: it ends the run.
    void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
    /// What the host does when a control asks it for `action` by name (HostButton: the
    /// game-over card's WATCH and SHARE); an empty handler takes it back. Nothing of the run
    /// may change for it: a host acts between ticks, outside the simulation.
    void SetHostAction(const std::string& action, std::function<void()> handler);
    /// Asks the host for `action`; false when the host has none (a headless run).
    bool AskHost(const std::string& action);
    /// This engine's own value for `key`, made on first use: what a class-wide static of the
    /// game is, one per run (RunInstance), so that two runs in one process (a fight watched
    /// again beside the game it came from) never share one.
    template <class T>
    T& RunLocal(const void* key) {
        std::shared_ptr<void>& slot = runLocals_[key];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
    /// The host's own quit: the run ends, whatever the quit handler says.
    void EndRun() { quitRequested_ = true; }
    /// Whether the run is to end: the runner stops (a page starts over).
    bool QuitRequested() const { return quitRequested_; }
    /// The application went away (a hidden page) or came back: runs the application step of
    /// every started component, in creation order. The same state twice tells nobody. A runner
    /// ticks nothing while the application is away.
    void SetApplicationPaused(bool paused);
    bool ApplicationPaused() const { return applicationPaused_; }

    // Scenes.
    /// Replaces the scene at the end of this frame.
    void LoadScene(const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene_; }
    /// Scenes loaded so far, a reload of the same scene included.
    int64_t SceneLoads() const { return sceneLoads_; }
    /// Loads a scene at once, outside the frame (tests and tools); false if its file is faulty.
    bool LoadSceneNow(const std::string& name);

    // Objects.
    /// A new empty active object, created at once.
    Object* CreateObject(std::string name, Object* parent = nullptr);
    /// A copy of a template or scene object keeping its local transform, under `parent`.
    Object* Instantiate(const Object& original, Object* parent = nullptr);
    /// A copy of a template or scene object placed at a world position and rotation.
    Object* Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                        Object* parent = nullptr);
    /// Destroys at the end of the frame, or after `delay` seconds of game time.
    void Destroy(Object* object, double delay = 0);
    void Destroy(Component* component, double delay = 0);
    /// Keeps the object's tree alive across scene loads.
    void DontDestroyOnLoad(Object* object);

    /// The earliest created active object with that tag, or null.
    Object* FindWithTag(std::string_view tag) const;
    std::vector<Object*> FindAllWithTag(std::string_view tag) const;
    /// How many objects FindAllWithTag would find, without building the list.
    size_t CountWithTag(std::string_view tag) const;
    /// The earliest created component of type T on an active object, or null.
    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : components_)
            if (!c->gone_ && c->object_->ActiveInHierarchy())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> found;
        for (Component* c : components_)
            if (!c->gone_ && c->object_->ActiveInHierarchy())
                if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
        return found;
    }
    /// The live object at "/Root/Child/..." (inactive ones included), or null.
    Object* FindByPath(std::string_view path) const;
    /// Every live object (scene and kept-alive ones), in creation order.
    const std::vector<std::shared_ptr<Object>>& Objects() const { return objects_; }

    // Templates.
    /// The template of that name, loaded on first use and kept for the run. Throws DataError.
    Object& LoadTemplate(const std::string& name);
    /// As LoadTemplate, but logs a fault and returns null.
    Object* GetTemplate(const std::string& name);

    // Timed sequences.
    void StartSequence(Component& owner, Sequence sequence);

    /// Runs a component's collision-begin or -end step (for the physics service); nothing
    /// for a component whose start step has not run yet.
    void SendCollision(Component& component, const Collision& collision, bool begin);
    /// Runs `f` as a step of `component`: a failure of any kind is logged with the component
    /// and step, and the frame goes on.
    void Guard(Component& component, const char* step, const std::function<void()>& f);

    // Services.
    void AddSubsystem(Subsystem* subsystem) { subsystems_.push_back(subsystem); }
    template <class T>
    T* GetSubsystem() const {
        for (Subsystem* s : subsystems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    const std::vector<Subsystem*>& Subsystems() const { return subsystems_; }

    /// The path of a data file, assets/<kind>/<name><ending>; empty for a name that could leave
    /// the folder.
    std::string DataPath(const std::string& kind, const std::string& name,
                         const std::string& ending = ".json") const;

private:
    friend class Object;
    friend class Component;
    friend class SceneBuilder;
    friend void detail::BeginWait(Wait&, Wait::Kind, double);

    struct DelayedDestroy {
        ObjectRef object;                    // either an object...
        std::weak_ptr<Component> component;  // ...or one component
        double due;
    };
    struct RunningSequence {
        Sequence::Handle handle;
        std::weak_ptr<Component> owner;
    };

    void AdvanceClocks();
    void RunStartPhase();
    void RunUpdatePhase();
    void RunSequences(bool endOfFrame);
    void RequestDueDestroys();
    void RunDeferredDestroys();
    void RunSceneLoad();
    void DestroyTree(Object* object);

    // Takes freshly built nodes (tree order) into play and runs their creation steps.
    void Adopt(const std::vector<std::shared_ptr<Object>>& nodes);
    void AdoptComponent(Component& component);
    void ActivateComponent(Component& component);
    void OnHierarchyActiveChanged(Object& object, bool nowActive);
    void OnComponentEnabledChanged(Component& component, bool enabled);
    std::vector<std::shared_ptr<Object>> CloneTree(const Object& original);

    // What was freed lately (with checkDeparted), by address, so that a call on it can be
    // named: the addresses alone are compared, nothing freed is read.
    struct Departed {
        const void* address = nullptr;
        uint64_t order = 0;
        int64_t tick = 0;
        std::array<char, 112> what{};
    };
    static constexpr size_t kDepartedKept = 2048;
    void NoteDeparted(const void* address, const Object& object, const Component* component);
    void CheckNotDeparted(const void* address, const char* call) const;
    bool IsLive(const void* address) const;

    template <class F>
    void Call(Component& component, const char* step, F&& f);
    static LogContext StepContext(const Component& component, const char* step);

    // Makes this engine (and its log) the current one for the lifetime of the guard.
    class CurrentScope {
    public:
        explicit CurrentScope(Engine& engine);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        Engine* outer_;
        Log* outerLog_;
    };

    EngineConfig config_;
    Clock clock_;
    double realTimeCarry_ = 0, gameTimeCarry_ = 0;  // the clocks' rounding, owed back
    TypeRegistry types_;
    Log log_;
    Random random_;
    Input input_;
    Screen screen_;
    std::vector<std::shared_ptr<Object>> objects_;
    std::vector<Component*> components_;
    std::vector<ObjectRef> pendingDestroys_;
    std::vector<std::weak_ptr<Component>> pendingComponentDestroys_;
    std::vector<ObjectRef> destroyWalk_;  // scratch of RunDeferredDestroys
    std::vector<std::weak_ptr<Component>> componentDestroyWalk_;
    std::vector<Object*> treeWalk_, treeStack_;  // scratch of DestroyTree
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<RunningSequence> sequences_;
    bool inEndOfFrame_ = false;
    bool inUiEvents_ = false;
    std::map<std::string, std::shared_ptr<Object>> templates_;
    std::vector<std::shared_ptr<Object>> templateNodes_;
    std::vector<std::string> templatesLoading_;
    std::vector<Subsystem*> subsystems_;
    std::string activeScene_;
    int64_t sceneLoads_ = 0;
    std::string pendingScene_;
    bool sceneLoadPending_ = false;
    bool drawing_ = false;
    bool quitRequested_ = false;
    std::function<void()> quitHandler_;
    std::map<std::string, std::function<void()>> hostActions_;
    std::map<const void*, std::shared_ptr<void>> runLocals_;
    bool applicationPaused_ = false;
    uint64_t nextSerial_ = 1;
    uint64_t nextObjectId_ = 1;
    Engine* previous_ = nullptr;
    Log* previousLog_ = nullptr;
    std::vector<Departed> departed_;  // a ring of the latest kDepartedKept
    uint64_t departures_ = 0;
};

/// A component's class-wide instance ("the first one wins"), kept by each run for itself: it
/// reads as the running engine's, or a process-wide one when no engine is running.
template <class T>
class RunInstance {
public:
    T* Get() const { return Slot().Get(); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    RunInstance& operator=(T* target) {
        Slot() = Ref<T>(target);
        return *this;
    }

private:
    Ref<T>& Slot() const {
        Engine* engine = Engine::TryCurrent();
        return engine ? engine->RunLocal<Ref<T>>(this) : outside_;
    }
    mutable Ref<T> outside_;
};

/// The game's clocks (read as 32-bit floats, as the game specifies them).
class Time {
public:
    /// Game time: the sum of frame times; stands still while the time scale is 0.
    static float GameTime() { return float(Engine::Current().clock().gameTime); }
    /// Scaled duration of this frame.
    static float DeltaTime() { return float(Engine::Current().clock().deltaTime); }
    /// Unscaled duration of this frame.
    static float RealDeltaTime() { return float(Engine::Current().clock().realDeltaTime); }
    /// Real time since the start of the run.
    static float RealTime() { return float(Engine::Current().clock().realTime); }
    static float TimeScale() { return Engine::Current().clock().timeScale; }
    static void SetTimeScale(float scale) { Engine::Current().SetTimeScale(scale); }
    /// Ticks since the boot tick (which is tick 0).
    static int64_t TickCount() { return Engine::Current().clock().tick; }
};

// Short forms for game code, acting on the running engine.
inline Object* Instantiate(const Object& original, Object* parent = nullptr) {
    return Engine::Current().Instantiate(original, parent);
}
inline Object* Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                           Object* parent = nullptr) {
    return Engine::Current().Instantiate(original, position, rotation, parent);
}
inline void Destroy(Object* object, double delay = 0) {
    Engine::Current().Destroy(object, delay);
}
inline void Destroy(Component* component, double delay = 0) {
    Engine::Current().Destroy(component, delay);
}
inline Object* FindWithTag(std::string_view tag) {
    return Engine::Current().FindWithTag(tag);
}
template <class T>
T* FindObjectOfType() {
    return Engine::Current().FindObjectOfType<T>();
}

}  // namespace zorvi
