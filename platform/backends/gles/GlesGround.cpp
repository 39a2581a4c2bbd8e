/*
 * Draws the ground as a four-vertex strip that follows the camera across the plane, its extent
 * taken from the far clip distance and held between 10 and 2000.
 */
#include "platform/backends/gles/GlesRendererImpl.h"

#include <algorithm>

namespace zorvi {

using namespace gles;

void GlesRenderer::Impl::DrawGround(const RenderFrame& f, const glm::mat4& viewProj) {
    if (!f.ground.visible) return;
    const float extent = std::clamp(f.camera.farClip, 10.0f, 2000.0f);
    ground.Use();
    ground.Set("uViewProj", viewProj);
    ground.Set("uCentre", glm::vec3(f.camera.position.x, f.ground.height, f.camera.position.z));
    ground.Set("uExtent", extent);
    ground.Set("uColourA", f.ground.colourA);
    ground.Set("uColourB", f.ground.colourB);
    ground.Set("uLineColour", f.ground.lineColour);
    // A zero or negative cell size becomes 0.01.
    ground.Set("uCellSize", std::max(f.ground.cellSize, 0.01f));
    SetCommon(ground, f);
    BindLighting(ground);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    // No vertex buffer is set up here, yet drawing still needs a vertex array bound.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace zorvi
