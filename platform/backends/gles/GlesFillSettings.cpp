/*
 * Chooses multisampling, shadow method and render scale from the driver's renderer string, the
 * screen's pixel ratio and the values asked for.
 */
#include <algorithm>
#include <cmath>

#include "platform/backends/gles/GlesRenderer.h"

namespace zorvi {

int DefaultSamples(std::string_view glRenderer) {
    for (std::string_view cpu : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (glRenderer.find(cpu) != std::string_view::npos) return 1;
    return 4;
}

bool UsesShadowMap(ShadowQuality asked, std::string_view glRenderer) {
    if (asked == ShadowQuality::Automatic) return DefaultSamples(glRenderer) > 1;
    return asked == ShadowQuality::Map;
}

FillSettings ChooseFillSettings(float pixelRatio, int samplesAsked, float scaleAsked) {
    FillSettings fill;
    const bool dense = std::isfinite(pixelRatio) && pixelRatio > 1.5f;
    if (dense) {
        fill.msaaSamples = 1;
        // A ratio of 3 gives a scale of 0.5; past 6 the floor of 0.25 holds.
        fill.renderScale = std::max(0.25f, 1.5f / pixelRatio);
    }
    // Asking for 0 samples gives 1; an unlisted count such as 3 leaves the choice made above.
    for (int allowed : {0, 1, 2, 4, 8})
        if (samplesAsked == allowed) fill.msaaSamples = std::max(1, samplesAsked);
    if (std::isfinite(scaleAsked) && scaleAsked >= 0.25f && scaleAsked <= 1.0f)
        fill.renderScale = scaleAsked;
    return fill;
}

}  // namespace zorvi
