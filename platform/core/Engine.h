// The engine: owns every object, runs the frame in the fixed order, loads scenes and templates.
#pragma once

// Game code sees the engine only as a GameContext: the game libraries are built with this set.
#ifdef ZORVI_GAME_CODE
#error "game code reaches the engine through platform/GameApi.h, never platform/core/Engine.h"
#endif

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Collision.h"
#include "platform/core/GameContext.h"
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

/// Game code sees it as a GameContext (platform/GameApi.h); hosts set it up and run it.
class Engine;
/// The engine behind a game context, for the engine's own modules (the engine is the only
/// implementation of GameContext).
Engine& EngineOf(GameContext& game);

class Engine final : public GameContext {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The type names are spelt out where an accessor of the same name would hide them.
    TypeRegistry& Types() { return types_; }
    zorvi::Log& Log() override { return log_; }
    zorvi::Random& Random() override { return random_; }
    /// This tick's touches, keys and axes; back ends queue raw events into it.
    zorvi::Input& Input() { return input_; }
    const zorvi::Input& Input() const override { return input_; }
    void SetCursorLockMode(CursorLockMode mode) override { input_.SetCursorLockMode(mode); }
    void SetCursorVisible(bool visible) override { input_.SetCursorVisible(visible); }
    const zorvi::Clock& Clock() const override { return clock_; }
    const EngineConfig& Config() const { return config_; }
    /// The clocks and the random generator now, and putting them back (see RunState).
    RunState SaveRunState() const;
    void RestoreRunState(const RunState& state);
    void SetTimeScale(float scale) override;
    const zorvi::Screen& Screen() const override { return screen_; }
    void SetScreenSize(int width, int height);
    /// Bad numbers read as 0; each pair of opposite insets leaves at least half the screen.
    void SetSafeInsets(const SafeInsets& insets);
    void SetRenderScale(float scale) { screen_.renderScale = scale; }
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
    void Quit() override {
        if (quitHandler_)
            quitHandler_();
        else
            quitRequested_ = true;
    }
    /// What the game's quit does in place of ending the run; empty: it ends the run.
    void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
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
    void LoadScene(const std::string& name) override;
    const std::string& ActiveSceneName() const override { return activeScene_; }
    /// Scenes loaded so far, a reload of the same scene included.
    int64_t SceneLoads() const { return sceneLoads_; }
    /// Loads a scene at once, outside the frame (tests and tools); false if its file is faulty.
    bool LoadSceneNow(const std::string& name);

    // Objects.
    /// A new empty active object, created at once.
    Object* CreateObject(std::string name, Object* parent = nullptr);
    /// A copy of a template or scene object keeping its local transform, under `parent`.
    Object* Instantiate(const Object& original, Object* parent = nullptr) override;
    /// A copy of a template or scene object placed at a world position and rotation.
    Object* Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                        Object* parent = nullptr) override;
    /// Destroys at the end of the frame, or after `delay` seconds of game time.
    void Destroy(Object* object, double delay = 0) override;
    void Destroy(Component* component, double delay = 0) override;
    /// Keeps the object's tree alive across scene loads.
    void DontDestroyOnLoad(Object* object) override;

    /// The earliest created active object with that tag, or null.
    Object* FindWithTag(std::string_view tag) const override;
    std::vector<Object*> FindAllWithTag(std::string_view tag) const override;
    /// How many objects FindAllWithTag would find, without building the list.
    size_t CountWithTag(std::string_view tag) const override;
    const std::vector<Object*>& TaggedObjects(std::string_view tag) const override;
    /// The live object at "/Root/Child/..." (inactive ones included), or null.
    Object* FindByPath(std::string_view path) const override;
    /// Every live object (scene and kept-alive ones), in creation order.
    const std::vector<std::shared_ptr<Object>>& Objects() const override { return objects_; }

    // Templates.
    /// The template of that name, loaded on first use and kept for the run.
    Result<Object*> LoadTemplate(const std::string& name);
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
    void AddSubsystem(Subsystem* subsystem) {
        subsystems_.push_back(subsystem);
        foundServices_.clear();
    }
    /// The first service that is a T, or null; found by cast once, then kept until services are
    /// added (sounds and colliders ask on every play and every switch).
    template <class T>
    T* GetSubsystem() const {
        const std::uint32_t slot = detail::LookupSlot<T>();
        if (slot < foundServices_.size() && foundServices_[slot].known)
            return static_cast<T*>(foundServices_[slot].service);
        T* found = nullptr;
        for (Subsystem* s : subsystems_)
            if ((found = dynamic_cast<T*>(s))) break;
        if (foundServices_.size() <= slot) foundServices_.resize(slot + 1);
        foundServices_[slot] = {true, found};
        return found;
    }
    const std::vector<Subsystem*>& Subsystems() const { return subsystems_; }

    /// The path of a data file, assets/<kind>/<name><ending>; empty for a name that could leave
    /// the folder.
    std::string DataPath(const std::string& kind, const std::string& name,
                         const std::string& ending = ".json") const;

private:
    friend class Object;
    friend class Component;

    Component* FindComponent(Match match) const override;
    void FindComponents(Match match, std::vector<Component*>& found) const override;
    std::shared_ptr<void>& LocalSlot(const std::type_info& type) override;
    friend class SceneBuilder;
    friend void detail::BeginWait(Sequence::promise_type&, Wait::Kind, double);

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
    // Takes what the destroys marked gone out of the engine's lists.
    void SweepGone();
    void RunSceneLoad();
    void DestroyTree(Object* object);

    // Takes freshly built nodes (tree order) into play and runs their creation steps.
    void Adopt(const std::vector<std::shared_ptr<Object>>& nodes);
    void AdoptComponent(Component& component);
    // Gives a component its creation number and puts it on the frame's lists.
    void Enlist(Component& component);
    void ActivateComponent(Component& component);
    void OnHierarchyActiveChanged(Object& object, bool nowActive);
    void OnComponentEnabledChanged(Component& component, bool enabled);
    void OnTagChanged(Object& object, const std::string& oldTag);
    std::vector<std::shared_ptr<Object>> CloneTree(const Object& original);
    struct Pose {
        Vec3 position;
        Quat rotation;
    };
    // What both Instantiate overloads do: the copy hangs under `parent`, takes `pose` when one
    // is given, and only then is adopted, so its creation steps see where it stands.
    Object* CloneAndAdopt(const Object& original, Object* parent, const Pose* pose);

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

    EngineConfig config_;
    zorvi::Clock clock_;
    double realTimeCarry_ = 0, gameTimeCarry_ = 0;  // the clocks' rounding, owed back
    TypeRegistry types_;
    zorvi::Log log_;
    zorvi::Random random_;
    zorvi::Input input_;
    zorvi::Screen screen_;
    std::vector<std::shared_ptr<Object>> objects_;
    std::vector<Component*> components_;
    // The frame's own lists, in creation order: the components whose type has a per-frame
    // step, and those whose start step has not run. A destroy inside a walk of them (a scene
    // loaded at once from a step) leaves a null in place of what went; the next destroys outside
    // a walk take the nulls out.
    std::vector<Component*> updaters_;
    std::vector<Component*> toStart_;
    bool walkingLists_ = false;
    bool listsHoldNulls_ = false;
    // The live objects by tag, each list in creation order (FindWithTag, CountWithTag).
    struct TagHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<Object*>, TagHash, std::equal_to<>> tagged_;
    std::vector<ObjectRef> pendingDestroys_;
    std::vector<std::weak_ptr<Component>> pendingComponentDestroys_;
    std::vector<ObjectRef> destroyWalk_;  // scratch of RunDeferredDestroys
    std::vector<std::weak_ptr<Component>> componentDestroyWalk_;
    std::vector<Object*> treeWalk_, treeStack_;  // scratch of DestroyTree
    // What this frame's destroys took, so that the lists lose it where it stands rather than by
    // a sweep of every object, component and tag: the objects that went, the live objects that
    // lost a component, and the earliest creation serial of each kind that went (every list is
    // in creation order, so nothing before it needs a look).
    std::vector<Object*> goneObjects_;
    std::vector<Object*> lostComponents_;
    uint64_t firstGoneObject_ = UINT64_MAX;
    uint64_t firstGoneComponent_ = UINT64_MAX;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<RunningSequence> sequences_;
    bool inEndOfFrame_ = false;
    bool inUiEvents_ = false;
    std::map<std::string, std::shared_ptr<Object>> templates_;
    std::vector<std::shared_ptr<Object>> templateNodes_;
    std::vector<std::string> templatesLoading_;
    std::vector<Subsystem*> subsystems_;
    struct FoundService {
        bool known = false;
        void* service = nullptr;  // the T itself, by lookup slot
    };
    mutable std::vector<FoundService> foundServices_;
    std::map<std::type_index, std::shared_ptr<void>> locals_;  // Local<T>(), by type
    std::string activeScene_;
    int64_t sceneLoads_ = 0;
    std::string pendingScene_;
    bool sceneLoadPending_ = false;
    bool drawing_ = false;
    bool quitRequested_ = false;
    std::function<void()> quitHandler_;
    bool applicationPaused_ = false;
    uint64_t nextSerial_ = 1;
    uint64_t nextObjectId_ = 1;
    std::vector<Departed> departed_;  // a ring of the latest kDepartedKept
    uint64_t departures_ = 0;
};

}  // namespace zorvi
