/*
 * Passes a component's requests on to its engine through the object it hangs on; Game and
 * StartSequence need that object to be set.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"

namespace zorvi {

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Until the object is registered only the switch is stored, and no engine step runs.
    if (object_ && object_->registered_)
        object_->engine_->OnComponentEnabledChanged(*this, enabled);
}

GameContext& Component::Game() const {
    return *object_->engine_;
}

void Component::StartSequence(Sequence sequence) {
    object_->engine_->StartSequence(*this, std::move(sequence));
}

}  // namespace zorvi
