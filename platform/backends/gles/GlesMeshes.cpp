/*
 * Draws a frame's meshes: opaque ones first, then the sky, then shadows if no shadow map is in
 * use, and last the transparent ones from far to near. Both lists run through one lambda, which
 * sets the uniforms and winding of each draw, while the uniforms common to all draws are set once
 * beforehand. The list items point into the frame and the mesh table, so neither may change during
 * the call.
 */
#include "platform/backends/gles/GlesRendererImpl.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

namespace zorvi {

using namespace gles;

void GlesRenderer::Impl::DrawMeshes(const RenderFrame& f, const glm::mat4& viewProj,
                                    const glm::mat4& view, const glm::mat4& proj) {
    struct Item {
        const MeshDraw* draw;
        const GpuMesh* mesh;
        float depth;
    };
    std::vector<Item> opaque, transparent;
    for (const MeshDraw& d : f.meshes) {
        auto it = meshes.find(d.mesh);
        if (it == meshes.end() || d.colour.a <= 0.0f || !Finite(d.world)) continue;
        const glm::vec3 centre = 0.5f * (it->second.bounds.min + it->second.bounds.max);
        const float depth = (view * d.world * glm::vec4(centre, 1.0f)).z;
        (d.colour.a < 1.0f ? transparent : opaque).push_back({&d, &it->second, depth});
    }
    // Far first so that nearer glass covers what lies behind it.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });

    lit.Use();
    lit.Set("uViewProj", viewProj);
    lit.Set("uSkyHorizon", f.sky.horizon);
    SetCommon(lit, f);
    BindLighting(lit);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces wind clockwise on screen in the left-handed world.
    glFrontFace(GL_CW);
    const auto drawItem = [&](const Item& item) {
        const MeshDraw& d = *item.draw;
        const bool skinned = d.firstJoint >= 0;
        // A skinned draw needs skin data and a joint range inside the frame's list: first joint 10
        // with a count of 5 needs at least 15 joints.
        if (skinned && (!item.mesh->skinVbo || d.jointCount <= 0 ||
                        std::size_t(d.firstJoint + d.jointCount) > f.joints.size()))
            return;
        const glm::mat3 linear(d.world);
        const float det = skinned ? 1.0f : glm::determinant(linear);
        // A world matrix flattened to zero volume has no inverse, so the normal matrix below could
        // not be computed.
        if (std::abs(det) < 1e-12f) return;
        lit.Set("uWorld", d.world);
        lit.Set("uNormalMatrix", skinned ? glm::mat3(1.0f) : glm::inverseTranspose(linear));
        lit.Set("uColour", glm::clamp(d.colour, 0.0f, 1.0f));
        lit.Set("uUnlit", d.unlit ? 1 : 0);
        lit.Set("uEmissive", glm::clamp(d.emissive, 0.0f, 1.0f));
        lit.Set("uJointBase", skinned ? d.firstJoint : -1);
        auto tex = textures.find(d.texture);
        glBindTexture(GL_TEXTURE_2D, tex == textures.end() ? whiteTexture : tex->second.id);
        if (d.doubleSided) glDisable(GL_CULL_FACE);
        // A mirroring scale flips the winding.
        glFrontFace(det < 0.0f ? GL_CCW : GL_CW);
        glBindVertexArray(item.mesh->vao);
        glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        if (d.doubleSided) glEnable(GL_CULL_FACE);
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const Item& item : opaque) drawItem(item);
    DrawSky(f, proj);

    if (!shadowMap) DrawShadows(f, viewProj);

    if (!transparent.empty()) {
        // The sky and shadow passes ran in between, so the program and lighting are bound again.
        lit.Use();
        BindLighting(lit);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Depth is still tested, so opaque surfaces hide glass behind them, but glass writes none
        // and cannot cut out later draws.
        glDepthMask(GL_FALSE);
        for (const Item& item : transparent) drawItem(item);
        glDepthMask(GL_TRUE);
    }
    // The last item may have been a mirrored one that left the winding reversed.
    glFrontFace(GL_CW);
}

}  // namespace zorvi
