#include "platform/backends/gles/GlesRendererImpl.h"

namespace zorvi {

using namespace gles;

void GlesRenderer::Impl::DrawSky(const RenderFrame& f, const glm::mat4& proj) {
    const glm::mat4 rotationOnly =
        glm::mat4_cast(glm::conjugate(glm::normalize(f.camera.rotation)));
    sky.Use();
    sky.Set("uInverseViewProj", glm::inverse(proj * rotationOnly));
    sky.Set("uHorizon", f.sky.horizon);
    sky.Set("uZenith", f.sky.zenith);
    SetCommon(sky, f);
    // Only where nothing opaque was drawn: the sky's shading is the dearest per pixel.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

}  // namespace zorvi
