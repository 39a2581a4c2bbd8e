// Calls on what is gone: with checkDeparted, what was freed lately is kept by address, so that a
// call on it stops the run with its name.
#include "platform/core/Engine.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace zorvi {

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

}  // namespace zorvi
