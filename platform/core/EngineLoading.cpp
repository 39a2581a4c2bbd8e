// Scenes and templates: the paths of data files, scene loads (at the end of a frame or at once)
// and the templates, each loaded once.
#include "platform/core/Engine.h"

#include <algorithm>
#include <cctype>

#include "platform/core/SceneBuilder.h"

namespace zorvi {

namespace {
// Turns names into data paths, swaps scenes and keeps the loaded templates. LoadScene only notes a
// request, which RunSceneLoad serves near the end of the tick, while LoadSceneNow does the whole
// swap at once. Templates are built on first use and then found by name.
bool IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' ||
              c == '.'))
            return false;
    return name.find("..") == std::string::npos;
}
}  // namespace

std::string Engine::DataPath(const std::string& kind, const std::string& name,
                             const std::string& ending) const {
    // A refused name gives an empty path, so separators and parent steps never reach the joined
    // string.
    if (!IsSafeName(name)) return {};
    return config_.assetsDir + "/" + kind + "/" + name + ending;
}

void Engine::LoadScene(const std::string& name) {
    // One slot only: of several requests in a tick, the last wins.
    pendingScene_ = name;
    sceneLoadPending_ = true;
}

void Engine::RunSceneLoad() {
    if (!sceneLoadPending_) return;
    // Cleared before the load, so that a request made by a step during it waits for the next tick.
    sceneLoadPending_ = false;
    LoadSceneNow(pendingScene_);
}

bool Engine::LoadSceneNow(const std::string& name) {
    // Built before anything is destroyed, so a failure leaves the current scene running.
    Result<Nodes> built = SceneBuilder(*this).BuildScene(name);
    if (!built) {
        log_.Write(LogKind::Error, "core",
                   std::string("scene \"") + name + "\" not loaded: " + built.Error().message);
        return false;
    }
    Nodes nodes = std::move(built).Value();
    // Everything that is not kept alive goes, with its sequences.
    for (const auto& o : objects_)
        if (!o->parent_ && !o->keepAlive_ && !o->gone_) {
            o->destroyRequested_ = true;
            pendingDestroys_.push_back(o.get());
        }
    // Delayed destroys of what is leaving are dropped; those under a kept root still fall due.
    for (DelayedDestroy& d : delayedDestroys_) {
        if (d.object && !d.object->Root()->keepAlive_) d.object.Reset();
        auto c = d.component.lock();
        if (c && !c->object_->Root()->keepAlive_) d.component.reset();
    }
    // The old objects' destroy steps run and their entries are swept before the new nodes join the
    // lists.
    RunDeferredDestroys();
    for (Subsystem* s : subsystems_) s->SceneLoading(*this, name);
    activeScene_ = name;
    ++sceneLoads_;
    // Last, so that the new components' Awake already sees the new scene name.
    Adopt(nodes);
    return true;
}

Result<Object*> Engine::LoadTemplate(const std::string& name) {
    auto it = templates_.find(name);
    if (it != templates_.end()) return it->second.get();
    // Names being built form a stack: if A needs B and B asks for A again, A is still listed and
    // the load ends in a fault instead of endless recursion.
    if (std::find(templatesLoading_.begin(), templatesLoading_.end(), name) !=
        templatesLoading_.end())
        return Fault::Expected(DataPath("templates", name), "",
                               "no template that refers back to itself");
    templatesLoading_.push_back(name);
    Result<Nodes> built = SceneBuilder(*this).BuildTemplate(name);
    templatesLoading_.pop_back();
    if (!built) return built.Error();
    Nodes nodes = std::move(built).Value();
    for (const auto& n : nodes) {
        n->template_ = true;
        // Templates get an id but are not adopted, so they enter no step list and their components
        // are not woken here.
        n->id_ = nextObjectId_++;
        templateNodes_.push_back(n);
    }
    nodes.front()->templateName_ = name;
    // Stored only on success, so a failed template is tried again at the next call.
    templates_[name] = nodes.front();
    return nodes.front().get();
}

Object* Engine::GetTemplate(const std::string& name) {
    Result<Object*> loaded = LoadTemplate(name);
    if (loaded) return loaded.Value();
    log_.Write(LogKind::Error,
               std::string("template \"") + name + "\" not loaded: " + loaded.Error().message);
    return nullptr;
}

}  // namespace zorvi
