#include "platform/anim/Animator.h"

#include <map>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneBuilder.h"

namespace zorvi {

namespace {
// Only that the file is there: what is in it is read when an animator first needs it.
std::string CheckClipSet(Engine& engine, const std::string& name) {
    if (name.empty() || SceneBuilder::AssetFileExists(engine, "animations", name, ".json"))
        return "";
    return "\"\" or a file of animations (\"" + name + "\" names none)";
}
}  // namespace

const AssetKind kClipSetAsset{"clip set", CheckClipSet};

ZORVI_DEFINE_COMPONENT(Animator)
void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Public(ZF(clips))
        .Asset(kClipSetAsset)
        .Public(ZF(updateMode))
        .Private(ZF(state))
        .Private(ZF(clip));
}

namespace {
// Clip sets are read-only once loaded, so every character of a run shares each file's copy. The
// copies are the engine's: another engine (a test that rewrites a file) reads the file afresh.
struct ClipSetFiles {
    std::map<std::string, ClipSetResult> byPath;
};

std::shared_ptr<const ClipSet> LoadShared(Engine& engine, const std::string& path) {
    std::map<std::string, ClipSetResult>& cache = engine.Local<ClipSetFiles>().byPath;
    Log& log = engine.Log();
    auto it = cache.find(path);
    if (it == cache.end()) {
        it = cache.emplace(path, ClipSet::LoadFile(path)).first;
        if (!it->second) log.Error("animations not loaded: " + it->second.Error().message);
    }
    return it->second ? it->second.Value() : nullptr;
}
}  // namespace

void Animator::Awake() {
    if (clips.empty()) return;
    const std::string path = GetObject().GetEngine().DataPath("animations", clips);
    if (path.empty()) {
        // Optional: the figure stands still, but the fault is not silent.
        GetObject().GetEngine().Log().Error(
            "animations not loaded: \"" + clips +
            "\" is not a name of letters, digits, '_', '-', ' ' or '.'");
        return;
    }
    auto set = LoadShared(GetObject().GetEngine(), path);
    if (!set) return;
    player_.SetClipSet(set);
    for (const std::string& jointPath : set->JointPaths())
        joints_.push_back(GetObject().Find(jointPath));
}

void Animator::Update() {
    if (!player_.GetClipSet()) return;
    const float dt =
        GetUpdateMode() == UpdateMode::RealTime ? Time().RealDeltaTime() : Time().DeltaTime();
    player_.Update(dt);
    clip = std::string(player_.CurrentClipName());
    const Pose& pose = player_.Sample();
    for (size_t i = 0; i < joints_.size() && i < pose.size(); ++i) {
        Object* joint = joints_[i].Get();
        if (!joint) continue;
        if (pose[i].hasRotation) joint->SetLocalRotation(pose[i].rotation);
        if (pose[i].hasPosition) joint->SetLocalPosition(pose[i].position);
    }
}

void RegisterAnimTypes(TypeRegistry& types) {
    types.Register<Animator>();
}

}  // namespace zorvi
