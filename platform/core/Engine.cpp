#include "platform/core/Engine.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/SceneBuilder.h"

namespace zorvi {

namespace {
Engine* g_current = nullptr;
constexpr double kWaitTolerance = 1e-6;  // keeps six ticks of 1/60 s equal to 0.1 s

bool IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' ||
              c == '.'))
            return false;
    return name.find("..") == std::string::npos;
}
}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.seed) {
    clock_.fixedRealDelta = config_.realFrameTime;
    previous_ = g_current;
    g_current = this;
    previousLog_ = Log::Install(&log_);
}

Engine::~Engine() {
    // Sequences first: their frames may hold references into objects.
    for (RunningSequence& s : sequences_)
        if (s.handle) s.handle.destroy();
    sequences_.clear();
    components_.clear();
    objects_.clear();
    templateNodes_.clear();
    templates_.clear();
    if (g_current == this) g_current = previous_;
    if (&Log::Current() == &log_) Log::Install(previousLog_);
}

Engine& Engine::Current() {
    return *g_current;
}
Engine* Engine::TryCurrent() {
    return g_current;
}

Engine::CurrentScope::CurrentScope(Engine& engine)
    : outer_(g_current), outerLog_(Log::Install(&engine.log_)) {
    g_current = &engine;
}

Engine::CurrentScope::~CurrentScope() {
    g_current = outer_;
    Log::Install(outerLog_);
}

void Engine::SetTimeScale(float scale) {
    clock_.timeScale = std::isfinite(scale) && scale > 0.0f ? scale : 0.0f;
}

RunState Engine::SaveRunState() const {
    RunState state;
    state.clock = clock_;
    state.realTimeCarry = realTimeCarry_;
    state.gameTimeCarry = gameTimeCarry_;
    state.random = random_.GetState();
    return state;
}

void Engine::RestoreRunState(const RunState& state) {
    // The length of a tick is the engine's own, never a saved one.
    const double fixedRealDelta = clock_.fixedRealDelta;
    clock_ = state.clock;
    clock_.fixedRealDelta = fixedRealDelta;
    realTimeCarry_ = state.realTimeCarry;
    gameTimeCarry_ = state.gameTimeCarry;
    random_.SetState(state.random);
}

void Engine::SetScreenSize(int width, int height) {
    screen_.width = std::max(1, width);
    screen_.height = std::max(1, height);
}

Vec2 Engine::ScreenPointOf(const Object& object) const {
    CheckNotDeparted(&object, "Engine::ScreenPointOf");
    Vec2 point;
    for (Subsystem* s : subsystems_)
        if (s->ScreenPointOf(object, point)) return point;
    const Vec3 p = object.Position();
    return Vec2(p.x, p.y);
}

namespace {
std::string DescribeStep(const void* subject, const char* step) {
    return static_cast<const Component*>(subject)->Type().name + "." + step;
}
}  // namespace

LogContext Engine::StepContext(const Component& component, const char* step) {
    return {&component, step, &DescribeStep};
}

template <class F>
void Engine::Call(Component& component, const char* step, F&& f) {
    // Only pointers here: the text is built when something is logged, never per call.
    Log::Scope scope(log_, StepContext(component, step));
    try {
        f();
    } catch (const std::exception& e) {
        log_.Write(LogKind::Error, DescribeStep(&component, step) + " failed: " + e.what());
    } catch (...) {
        log_.Write(LogKind::Error,
                   DescribeStep(&component, step) + " failed: an unknown exception");
    }
}

void Engine::Guard(Component& component, const char* step, const std::function<void()>& f) {
    CheckNotDeparted(&component, "Engine::Guard");
    Call(component, step, f);
}

// ---------------------------------------------------------------------------------------------
// The frame

namespace {
// Compensated summation: a plain running sum of 1/60 drifts by microseconds over a day of
// ticks, more than the tolerance of a wait; this one stays within a rounding of the true sum.
void AddCompensated(double& sum, double& carry, double x) {
    const double y = x - carry;
    const double t = sum + y;
    carry = (t - sum) - y;
    sum = t;
}
}  // namespace

void Engine::AdvanceClocks() {
    ++clock_.tick;
    clock_.realDeltaTime = clock_.fixedRealDelta;
    clock_.deltaTime = clock_.realDeltaTime * clock_.timeScale;
    AddCompensated(clock_.realTime, realTimeCarry_, clock_.realDeltaTime);
    AddCompensated(clock_.gameTime, gameTimeCarry_, clock_.deltaTime);
}

void Engine::Tick() {
    CurrentScope current(*this);
    AdvanceClocks();
    input_.BeginTick(clock_.realDeltaTime);
    for (Subsystem* s : subsystems_) s->InputPhase(*this);
    // Before events and contacts, so that nothing reaches a component that has not started.
    RunStartPhase();
    inUiEvents_ = true;
    for (Subsystem* s : subsystems_) s->UiEventsPhase(*this);
    inUiEvents_ = false;
    if (clock_.deltaTime > 0)
        for (Subsystem* s : subsystems_) s->PhysicsPhase(*this);
    RunUpdatePhase();
    RunSequences(false);
    RequestDueDestroys();
    if (drawing_)
        for (Subsystem* s : subsystems_) s->DrawPhase(*this);
    RunSequences(true);
    RunDeferredDestroys();
    RunSceneLoad();
    for (Subsystem* s : subsystems_) s->EndOfTick(*this);
}

void Engine::RunStartPhase() {
    // Only what existed when the phase began: later arrivals start next frame.
    const size_t count = components_.size();
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->started_ || c->gone_ || !c->awoken_ || !c->IsActiveAndEnabled()) continue;
        c->started_ = true;
        Call(*c, "Start", [c] { c->Start(); });
    }
}

void Engine::RunUpdatePhase() {
    const size_t count = components_.size();
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c->started_ || c->gone_ || !c->IsActiveAndEnabled()) continue;
        Call(*c, "Update", [c] { c->Update(); });
    }
}

void Engine::SetApplicationPaused(bool paused) {
    if (paused == applicationPaused_) return;
    applicationPaused_ = paused;
    CurrentScope current(*this);
    const size_t count = components_.size();
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c->started_ || c->gone_ || !c->IsActiveAndEnabled()) continue;
        Call(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

void detail::BeginWait(Wait& wait, Wait::Kind kind, double seconds) {
    Engine& e = Engine::Current();
    wait.kind = kind;
    if (!std::isfinite(seconds) || seconds < 0) seconds = std::isnan(seconds) ? 0 : seconds;
    switch (kind) {
        case Wait::Kind::GameSeconds:
            wait.until = e.clock_.gameTime + seconds;
            break;
        case Wait::Kind::RealSeconds:
            wait.until = e.clock_.realTime + seconds;
            break;
        case Wait::Kind::EndOfFrame:
            // Asked for during the end-of-frame step itself: the end of the next frame.
            wait.tick = uint64_t(e.clock_.tick + (e.inEndOfFrame_ ? 1 : 0));
            break;
        case Wait::Kind::NextFrame:
            wait.tick = uint64_t(e.clock_.tick + 1);
            break;
        case Wait::Kind::None:
            break;
    }
}

void Sequence::promise_type::unhandled_exception() {
    std::string why = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
    }
    Log::Error("a timed sequence failed and was ended: " + why);
    wait.kind = Wait::Kind::None;
}

void Engine::SendCollision(Component& c, const Collision& collision, bool begin) {
    CheckNotDeparted(&c, "Engine::SendCollision");
    // Nothing reaches a component before its start step has run.
    if (!c.started_ || c.gone_) return;
    if (begin)
        Call(c, "OnCollisionBegin", [&] { c.OnCollisionBegin(collision); });
    else
        Call(c, "OnCollisionEnd", [&] { c.OnCollisionEnd(collision); });
}

void Engine::StartSequence(Component& owner, Sequence sequence) {
    CheckNotDeparted(&owner, "Engine::StartSequence");
    Sequence::Handle h = sequence.Release();
    if (!h) return;
    h.resume();
    if (h.done()) {
        h.destroy();
        return;
    }
    sequences_.push_back({h, owner.weak_from_this()});
}

void Engine::RunSequences(bool endOfFrame) {
    inEndOfFrame_ = endOfFrame;
    const uint64_t tick = uint64_t(clock_.tick);
    for (size_t i = 0; i < sequences_.size(); ++i) {
        Sequence::Handle h = sequences_[i].handle;
        if (!h) continue;
        auto owner = sequences_[i].owner.lock();
        if (!owner || owner->gone_) {
            h.destroy();
            sequences_[i].handle = {};
            continue;
        }
        const Wait& w = h.promise().wait;
        bool due = false;
        switch (w.kind) {
            case Wait::Kind::GameSeconds:
                due = !endOfFrame && clock_.gameTime >= w.until - kWaitTolerance;
                break;
            case Wait::Kind::RealSeconds:
                due = !endOfFrame && clock_.realTime >= w.until - kWaitTolerance;
                break;
            case Wait::Kind::NextFrame:
                due = !endOfFrame && tick >= w.tick;
                break;
            case Wait::Kind::EndOfFrame:
                due = endOfFrame && tick >= w.tick;
                break;
            case Wait::Kind::None:
                due = true;
                break;
        }
        if (!due) continue;
        {
            Log::Scope scope(log_, StepContext(*owner, "sequence"));
            h.resume();
        }
        if (h.done()) {
            h.destroy();
            sequences_[i].handle = {};
        }
    }
    std::erase_if(sequences_, [](const RunningSequence& s) { return !s.handle; });
    inEndOfFrame_ = false;
}

// ---------------------------------------------------------------------------------------------
// Creation and activation

void Engine::Adopt(const std::vector<std::shared_ptr<Object>>& nodes) {
    for (const auto& node : nodes) {
        node->engine_ = this;
        node->registered_ = true;
        node->serial_ = nextSerial_++;
        node->id_ = nextObjectId_++;
        objects_.push_back(node);
        for (const auto& c : node->components_) {
            c->object_ = node.get();
            c->serial_ = nextSerial_++;
            components_.push_back(c.get());
        }
    }
    // Creation steps in tree order, inside the call that made the objects.
    for (const auto& node : nodes) {
        if (!node->ActiveInHierarchy()) continue;
        const auto components = node->components_;
        for (const auto& c : components) ActivateComponent(*c);
    }
}

void Engine::AdoptComponent(Component& component) {
    component.serial_ = nextSerial_++;
    components_.push_back(&component);
    if (component.object_->ActiveInHierarchy()) ActivateComponent(component);
}

void Engine::ActivateComponent(Component& c) {
    if (c.gone_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        Call(c, "Awake", [&c] { c.Awake(); });
    }
    if (c.enabled_ && !c.gone_ && c.object_->ActiveInHierarchy())
        Call(c, "OnEnable", [&c] { c.OnEnable(); });
}

void Engine::OnHierarchyActiveChanged(Object& object, bool nowActive) {
    // Walks the subtree that just changed; children switched off themselves stay as they are.
    std::vector<Object*> stack{&object};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o != &object && !o->active_) continue;
        const auto components = o->components_;
        for (const auto& c : components) {
            if (nowActive) {
                ActivateComponent(*c);
            } else if (c->awoken_ && c->enabled_ && !c->gone_) {
                Call(*c, "OnDisable", [&c] { c->OnDisable(); });
            }
        }
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
}

void Engine::OnComponentEnabledChanged(Component& c, bool enabled) {
    if (c.gone_ || !c.object_->ActiveInHierarchy()) return;
    if (enabled) {
        ActivateComponent(c);
    } else if (c.awoken_) {
        Call(c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

Object* Engine::CreateObject(std::string name, Object* parent) {
    CheckNotDeparted(parent, "Engine::CreateObject");
    auto node = std::shared_ptr<Object>(new Object());
    node->engine_ = this;
    node->name_ = std::move(name);
    if (parent) {
        node->parent_ = parent;
        parent->children_.push_back(node.get());
    }
    Adopt({node});
    return node.get();
}

std::vector<std::shared_ptr<Object>> Engine::CloneTree(const Object& original) {
    std::vector<std::shared_ptr<Object>> nodes;
    CloneContext ctx;
    std::vector<std::pair<const Object*, Object*>> pairs;
    // First the structure, so that references inside the tree can be remapped.
    std::vector<std::pair<const Object*, Object*>> stack{{&original, nullptr}};
    while (!stack.empty()) {
        auto [source, parent] = stack.back();
        stack.pop_back();
        auto copy = std::shared_ptr<Object>(new Object());
        copy->engine_ = this;
        copy->name_ = source->name_;
        copy->tag_ = source->tag_;
        copy->active_ = source->active_;
        copy->static_ = source->static_;
        copy->localPosition_ = source->localPosition_;
        copy->localRotation_ = source->localRotation_;
        copy->localScale_ = source->localScale_;
        if (parent) {
            copy->parent_ = parent;
            parent->children_.push_back(copy.get());
        }
        for (const auto& c : source->components_) {
            if (c->gone_) continue;
            auto cc = c->Type().create();
            cc->object_ = copy.get();
            cc->enabled_ = c->enabled_;
            ctx.components[c.get()] = cc.get();
            copy->components_.push_back(std::move(cc));
        }
        ctx.objects[source] = copy.get();
        pairs.emplace_back(source, copy.get());
        nodes.push_back(copy);
        for (auto it = source->children_.rbegin(); it != source->children_.rend(); ++it)
            if (!(*it)->gone_) stack.emplace_back(*it, copy.get());
    }
    // Then the fields, each by its own rule.
    for (auto [source, copy] : pairs) {
        size_t k = 0;
        for (const auto& c : source->components_) {
            if (c->gone_) continue;
            Component& cc = *copy->components_[k++];
            const TypeInfo& type = c->Type();
            for (const FieldInfo& f : type.fields)
                if (f.isPublic) f.clone(type.self(cc), type.self(*c), ctx);
        }
    }
    return nodes;
}

Object* Engine::Instantiate(const Object& original, Object* parent) {
    CheckNotDeparted(&original, "Engine::Instantiate");
    CheckNotDeparted(parent, "Engine::Instantiate");
    auto nodes = CloneTree(original);
    Object* root = nodes.front().get();
    if (parent) {
        root->parent_ = parent;
        parent->children_.push_back(root);
    }
    Adopt(nodes);
    return root;
}

Object* Engine::Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                            Object* parent) {
    CheckNotDeparted(&original, "Engine::Instantiate");
    CheckNotDeparted(parent, "Engine::Instantiate");
    auto nodes = CloneTree(original);
    Object* root = nodes.front().get();
    if (parent) {
        root->parent_ = parent;
        parent->children_.push_back(root);
    }
    root->SetPosition(position);
    root->SetRotation(rotation);
    Adopt(nodes);
    return root;
}

// ---------------------------------------------------------------------------------------------
// Destruction

void Engine::Destroy(Object* object, double delay) {
    CheckNotDeparted(object, "Engine::Destroy");
    if (!object || object->gone_ || !object->registered_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({object, {}, clock_.gameTime + delay});
        return;
    }
    if (object->destroyRequested_) return;
    object->destroyRequested_ = true;
    pendingDestroys_.push_back(object);
}

void Engine::Destroy(Component* component, double delay) {
    CheckNotDeparted(component, "Engine::Destroy");
    if (!component || component->gone_ || component->destroyRequested_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({{}, component->weak_from_this(), clock_.gameTime + delay});
        return;
    }
    component->destroyRequested_ = true;
    pendingComponentDestroys_.push_back(component->weak_from_this());
}

void Engine::RequestDueDestroys() {
    // Kept in place: every bullet and effect waits here, and a copy of the list on every tick
    // cost an allocation and two reference counts per entry. Requests made below are immediate
    // ones, which never add to this list.
    size_t kept = 0;
    for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
        DelayedDestroy& d = delayedDestroys_[i];
        const bool ofComponent = !d.component.expired();
        if (!d.object && !ofComponent) continue;  // gone already
        if (clock_.gameTime < d.due - kWaitTolerance) {
            if (kept != i) delayedDestroys_[kept] = std::move(d);
            ++kept;
        } else if (ofComponent) {
            Destroy(d.component.lock().get());
        } else {
            Destroy(d.object.Get());
        }
    }
    delayedDestroys_.erase(delayedDestroys_.begin() + std::ptrdiff_t(kept), delayedDestroys_.end());
}

void Engine::DestroyTree(Object* root) {
    // Lists kept from call to call: a bullet expires on most frames. Only the deferred destroys
    // call this, never a destroy step, so one pair of lists serves.
    std::vector<Object*>& tree = treeWalk_;
    std::vector<Object*>& stack = treeStack_;
    tree.clear();
    stack.assign(1, root);
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o->gone_) continue;
        tree.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    for (Object* o : tree) {
        const bool active = o->ActiveInHierarchy();
        for (const auto& c : o->components_) {
            if (c->gone_) continue;
            if (c->awoken_ && active && c->enabled_)
                Call(*c, "OnDisable", [&c] { c->OnDisable(); });
            if (c->awoken_) Call(*c, "OnDestroy", [&c] { c->OnDestroy(); });
        }
    }
    for (Object* o : tree) {
        for (Subsystem* s : subsystems_) s->ObjectDestroyed(*o);
        o->gone_ = true;
        for (const auto& c : o->components_) c->gone_ = true;
    }
    if (root->parent_) std::erase(root->parent_->children_, root);
    root->parent_ = nullptr;
}

void Engine::RunDeferredDestroys() {
    bool any = false;
    // A destroy step may ask for more destroys; those go in this same frame.
    while (!pendingDestroys_.empty() || !pendingComponentDestroys_.empty()) {
        any = true;
        // Swapped with lists kept from frame to frame, so that a steady flow of expiring bullets
        // allocates nothing here; requests made meanwhile go to the emptied ones.
        destroyWalk_.swap(pendingDestroys_);
        for (ObjectRef& ref : destroyWalk_)
            if (Object* o = ref.Get()) DestroyTree(o);
        destroyWalk_.clear();
        componentDestroyWalk_.swap(pendingComponentDestroys_);
        for (auto& weak : componentDestroyWalk_) {
            auto c = weak.lock();
            if (!c || c->gone_) continue;
            if (c->awoken_ && c->object_->ActiveInHierarchy() && c->enabled_)
                Call(*c, "OnDisable", [&c] { c->OnDisable(); });
            if (c->awoken_) Call(*c, "OnDestroy", [&c] { c->OnDestroy(); });
            c->gone_ = true;
        }
        componentDestroyWalk_.clear();
    }
    if (!any) return;
    // End the sequences of what went, then let the last owners go.
    for (RunningSequence& s : sequences_) {
        auto owner = s.owner.lock();
        if (s.handle && (!owner || owner->gone_)) {
            s.handle.destroy();
            s.handle = {};
        }
    }
    std::erase_if(sequences_, [](const RunningSequence& s) { return !s.handle; });
    if (config_.checkDeparted)
        for (const auto& o : objects_) {
            if (o->gone_) NoteDeparted(o.get(), *o, nullptr);
            for (const auto& c : o->components_)
                if (c->gone_) NoteDeparted(c.get(), *o, c.get());
        }
    std::erase_if(components_, [](Component* c) { return c->gone_; });
    for (const auto& o : objects_)
        std::erase_if(o->components_, [](const auto& c) { return c->gone_; });
    std::erase_if(objects_, [](const auto& o) { return o->gone_; });
}

void Engine::DontDestroyOnLoad(Object* object) {
    CheckNotDeparted(object, "Engine::DontDestroyOnLoad");
    if (object) object->Root()->keepAlive_ = true;
}

// ---------------------------------------------------------------------------------------------
// Calls on what is gone (checkDeparted)

void Engine::NoteDeparted(const void* address, const Object& object, const Component* component) {
    if (departed_.empty()) departed_.resize(kDepartedKept);
    Departed& d = departed_[departures_ % kDepartedKept];
    d.address = address;
    d.order = ++departures_;
    d.tick = clock_.tick;
    if (component)
        std::snprintf(d.what.data(), d.what.size(), "the %s of the object \"%s\" (id %" PRIu64 ")",
                      component->Type().name.c_str(), object.name_.c_str(), object.id_);
    else
        std::snprintf(d.what.data(), d.what.size(), "the object \"%s\" (id %" PRIu64 ")",
                      object.name_.c_str(), object.id_);
}

bool Engine::IsLive(const void* address) const {
    auto holds = [address](const std::vector<std::shared_ptr<Object>>& nodes) {
        for (const auto& o : nodes) {
            if (o.get() == address) return true;
            for (const auto& c : o->components_)
                if (c.get() == address) return true;
        }
        return false;
    };
    return holds(objects_) || holds(templateNodes_);
}

void Engine::CheckNotDeparted(const void* address, const char* call) const {
    if (!config_.checkDeparted || !address) return;
    const Departed* latest = nullptr;
    for (const Departed& d : departed_)
        if (d.address == address && (!latest || d.order > latest->order)) latest = &d;
    // A freed address may hold something new by now, which is no fault.
    if (!latest || IsLive(address)) return;
    std::fprintf(stderr,
                 "zorvi: fault: %s called on %s, which was freed at the end of tick %" PRId64
                 ": a raw pointer was kept past the tick that destroyed it; keep an ObjectRef "
                 "or a Ref<T> across ticks\n",
                 call, latest->what.data(), latest->tick);
    std::abort();
}

// ---------------------------------------------------------------------------------------------
// Finding

Object* Engine::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (!o->gone_ && o->tag_ == tag && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

std::vector<Object*> Engine::FindAllWithTag(std::string_view tag) const {
    std::vector<Object*> found;
    for (const auto& o : objects_)
        if (!o->gone_ && o->tag_ == tag && o->ActiveInHierarchy()) found.push_back(o.get());
    return found;
}

size_t Engine::CountWithTag(std::string_view tag) const {
    size_t count = 0;
    for (const auto& o : objects_)
        if (!o->gone_ && o->tag_ == tag && o->ActiveInHierarchy()) ++count;
    return count;
}

Object* Engine::FindByPath(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->gone_ || o->parent_ || o->name_ != rootName) continue;
        if (slash == std::string_view::npos) return o.get();
        if (Object* found = o->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scenes and templates

std::string Engine::DataPath(const std::string& kind, const std::string& name,
                             const std::string& ending) const {
    if (!IsSafeName(name)) return {};
    return config_.assetsDir + "/" + kind + "/" + name + ending;
}

void Engine::LoadScene(const std::string& name) {
    pendingScene_ = name;
    sceneLoadPending_ = true;
}

void Engine::RunSceneLoad() {
    if (!sceneLoadPending_) return;
    sceneLoadPending_ = false;
    LoadSceneNow(pendingScene_);
}

bool Engine::LoadSceneNow(const std::string& name) {
    CurrentScope current(*this);
    std::vector<std::shared_ptr<Object>> nodes;
    try {
        nodes = SceneBuilder(*this).BuildScene(name);
    } catch (const DataError& e) {
        log_.Write(LogKind::Error, "core",
                   std::string("scene \"") + name + "\" not loaded: " + e.what());
        return false;
    }
    // Everything that is not kept alive goes, with its sequences.
    for (const auto& o : objects_)
        if (!o->parent_ && !o->keepAlive_ && !o->gone_) {
            o->destroyRequested_ = true;
            pendingDestroys_.push_back(o.get());
        }
    for (DelayedDestroy& d : delayedDestroys_) {
        if (d.object && !d.object->Root()->keepAlive_) d.object.Reset();
        auto c = d.component.lock();
        if (c && !c->object_->Root()->keepAlive_) d.component.reset();
    }
    RunDeferredDestroys();
    for (Subsystem* s : subsystems_) s->SceneLoading(*this, name);
    activeScene_ = name;
    ++sceneLoads_;
    Adopt(nodes);
    return true;
}

Object& Engine::LoadTemplate(const std::string& name) {
    auto it = templates_.find(name);
    if (it != templates_.end()) return *it->second;
    if (std::find(templatesLoading_.begin(), templatesLoading_.end(), name) !=
        templatesLoading_.end())
        throw DataError(DataPath("templates", name), "", "no template that refers back to itself");
    templatesLoading_.push_back(name);
    std::vector<std::shared_ptr<Object>> nodes;
    try {
        nodes = SceneBuilder(*this).BuildTemplate(name);
    } catch (...) {
        templatesLoading_.pop_back();
        throw;
    }
    templatesLoading_.pop_back();
    for (const auto& n : nodes) {
        n->template_ = true;
        n->id_ = nextObjectId_++;
        templateNodes_.push_back(n);
    }
    nodes.front()->templateName_ = name;
    templates_[name] = nodes.front();
    return *nodes.front();
}

Object* Engine::GetTemplate(const std::string& name) {
    try {
        return &LoadTemplate(name);
    } catch (const DataError& e) {
        log_.Write(LogKind::Error,
                   std::string("template \"") + name + "\" not loaded: " + e.what());
        return nullptr;
    }
}

}  // namespace zorvi
