#include "platform/backends/gles/GlesRendererImpl.h"

#include <algorithm>

namespace zorvi {

using namespace gles;

void GlesRenderer::Impl::DrawShadows(const RenderFrame& f, const glm::mat4& viewProj) {
    shadowVertices.clear();
    const float groundY = f.ground.height;
    for (const MeshDraw& d : f.meshes) {
        if (!d.castsBlobShadow || d.colour.a <= 0.0f) continue;
        auto it = meshes.find(d.mesh);
        if (it == meshes.end() || !Finite(d.world)) continue;
        const Bounds& b = it->second.bounds;
        glm::vec3 lo(1e30f), hi(-1e30f);
        // The bits of i choose min or max per axis: i = 5 gives max x, min y, max z. All eight
        // corners are transformed, since a rotated box can have its extremes at any of them.
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner{(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                                   (i & 4) ? b.max.z : b.min.z};
            const glm::vec3 w = glm::vec3(d.world * glm::vec4(corner, 1.0f));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        const float lift = lo.y - groundY;
        if (hi.y < groundY || lift > 8.0f) continue;  // buried, or too high to darken anything
        const float height = std::max(lift, 0.0f);
        // The disc widens with height. A box one unit wide gets radius 0.725 on the ground and
        // 0.925 at lift 4, where the strength has halved from 0.6 to 0.3 if it is opaque.
        float radius = 0.5f * std::max(hi.x - lo.x, hi.z - lo.z) * (1.45f + height * 0.1f);
        if (radius < 1e-3f || radius > 50.0f) continue;
        const float strength =
            0.6f * std::clamp(1.0f - height / 8.0f, 0.0f, 1.0f) * std::min(d.colour.a * 1.5f, 1.0f);
        const glm::vec3 c{0.5f * (lo.x + hi.x), groundY, 0.5f * (lo.z + hi.z)};
        const glm::vec2 corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& k : corners) {
            shadowVertices.push_back({c + glm::vec3(k.x, 0.0f, k.y) * radius, k, strength});
        }
    }
    if (shadowVertices.empty()) return;
    shadow.Use();
    shadow.Set("uViewProj", viewProj);
    shadowBuffer.Upload(shadowVertices);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The alpha factors keep the target's alpha as it was; only the colour is darkened.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Pull the discs towards the camera so they win against the surface they lie on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -4.0f);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(shadowVertices.size()));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace zorvi
