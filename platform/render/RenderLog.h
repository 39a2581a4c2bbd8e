#pragma once

#include <functional>
#include <string>

namespace zorvi {

// Receives the renderer's error and warning lines; the engine core can route them to its log.
using RenderLogSink = std::function<void(const std::string& message)>;

// Replaces where render messages go (an empty sink restores the default, stderr).
void SetRenderLogSink(RenderLogSink sink);

// Reports one error line from the render layer.
void RenderLogError(const std::string& message);

}  // namespace zorvi
