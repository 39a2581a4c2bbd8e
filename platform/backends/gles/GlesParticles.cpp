/*
 * Turns a frame's particles into camera-facing quads of six vertices each and draws them from a
 * single upload. Blended particles are sorted far to near and drawn first; additive ones follow
 * unsorted, since a sum does not depend on order.
 */
#include "platform/backends/gles/GlesRendererImpl.h"

#include <algorithm>
#include <cmath>

namespace zorvi {

using namespace gles;

void GlesRenderer::Impl::DrawParticles(const RenderFrame& f, const glm::mat4& viewProj,
                                       const glm::mat4& view) {
    if (f.particles.empty()) return;
    struct Item {
        const ParticleDraw* p;
        float depth;
    };
    std::vector<Item> blended, additive;
    for (const ParticleDraw& p : f.particles) {
        // Written as a negated comparison so that a NaN size is rejected too.
        if (!(p.size > 0.0f) || !std::isfinite(p.size) || p.colour.a <= 0.0f) continue;
        const float depth = (view * glm::vec4(p.position, 1.0f)).z;
        // A NaN depth would break the strict ordering the sort relies on.
        if (!std::isfinite(depth)) continue;
        (p.additive ? additive : blended).push_back({&p, depth});
    }
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });
    particleVertices.clear();
    const glm::vec2 corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    // This order must match the draw ranges below: with 3 blended and 2 additive particles, the
    // first draw takes vertices 0 to 17 and the second takes 12 from vertex 18.
    for (const auto* list : {&blended, &additive}) {
        for (const Item& item : *list) {
            const glm::vec4 colour = glm::clamp(item.p->colour, 0.0f, 1.0f);
            for (const glm::vec2& k : corners) {
                particleVertices.push_back({item.p->position, k, item.p->size, colour});
            }
        }
    }
    if (particleVertices.empty()) return;
    const glm::mat3 rotation = glm::mat3_cast(glm::normalize(f.camera.rotation));
    particle.Use();
    particle.Set("uViewProj", viewProj);
    particle.Set("uCameraRight", rotation[0]);
    particle.Set("uCameraUp", rotation[1]);
    SetCommon(particle, f);
    particleBuffer.Upload(particleVertices);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (!blended.empty()) {
        particle.Set("uAdditive", 0);
        // The alpha factors keep the target's own alpha unchanged; only colour is blended.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(blended.size() * 6));
    }
    if (!additive.empty()) {
        particle.Set("uAdditive", 1);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(blended.size() * 6),
                     static_cast<GLsizei>(additive.size() * 6));
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

}  // namespace zorvi
