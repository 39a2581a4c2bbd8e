// The animation controller of a character: an integer parameter "state" picks the clip, and the
// sampled pose is written into the named child objects (the joints).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationPlayer.h"
#include "platform/core/GameContext.h"

namespace zorvi {

/// A clip set: a file of assets/animations (NAME.json); "" for none.
extern const AssetKind kClipSetAsset;

/// Plays a clip set (assets/animations/<clips>.json) on the object's joints. Put it after the
/// component that sets its parameters, so a state set this frame shows this frame.
class Animator : public Component {
    ZORVI_COMPONENT(Animator)
public:
    enum class UpdateMode { GameTime, RealTime };

    std::string clips;                // clip-set name
    std::string updateMode = "game";  // "game" or "real": which frame time advances it

    void SetInteger(const std::string& name, int value) {
        player_.SetInteger(name, value);
        if (name == "state") state = value;
    }
    int GetInteger(const std::string& name) const { return player_.GetInteger(name); }
    void SetUpdateMode(UpdateMode mode) {
        updateMode = mode == UpdateMode::RealTime ? "real" : "game";
    }
    UpdateMode GetUpdateMode() const {
        return updateMode == "real" ? UpdateMode::RealTime : UpdateMode::GameTime;
    }
    const AnimationPlayer& Player() const { return player_; }

protected:
    void Awake() override;
    void Update() override;

private:
    AnimationPlayer player_;
    std::vector<ObjectRef> joints_;  // one per joint path of the clip set; empty where none
    int state = 0;                   // the "state" parameter, for the dump
    std::string clip;                // the clip on screen, for the dump
};

void RegisterAnimTypes(TypeRegistry& types);

}  // namespace zorvi
