// The application step, run between ticks when the application goes away or comes back.
#include "platform/core/Engine.h"

#include "platform/core/EngineInternal.h"

namespace zorvi {

void Engine::SetApplicationPaused(bool paused) {
    if (paused == applicationPaused_) return;
    applicationPaused_ = paused;
    const size_t count = components_.size();
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c->started_ || c->gone_ || !c->IsActiveAndEnabled()) continue;
        Call(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

}  // namespace zorvi
