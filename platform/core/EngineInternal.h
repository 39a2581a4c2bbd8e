// What the engine's own files (platform/core/Engine*.cpp) share: the tolerance of waits and the
// guarded call of a component's step. Nothing outside them includes it.
#pragma once

#include <exception>
#include <string>

#include "platform/core/Engine.h"

namespace zorvi {

namespace detail {
inline constexpr double kWaitTolerance = 1e-6;  // keeps six ticks of 1/60 s equal to 0.1 s

inline std::string DescribeStep(const void* subject, const char* step) {
    return static_cast<const Component*>(subject)->Type().name + "." + step;
}
}  // namespace detail

template <class F>
void Engine::Call(Component& component, const char* step, F&& f) {
    // Only pointers here: the text is built when something is logged, never per call.
    Log::Scope scope(log_, StepContext(component, step));
    try {
        f();
    } catch (const std::exception& e) {
        log_.Write(LogKind::Error, detail::DescribeStep(&component, step) + " failed: " + e.what());
    } catch (...) {
        log_.Write(LogKind::Error,
                   detail::DescribeStep(&component, step) + " failed: an unknown exception");
    }
}

}  // namespace zorvi
