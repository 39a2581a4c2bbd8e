// The sun's shadow map, and the joint matrices of skinned meshes: both are made once a frame,
// before the picture, and read by every pass that lights or skins.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/backends/gles/GlesRendererImpl.h"
#include "platform/render/RenderLog.h"

namespace zorvi {

using namespace gles;

namespace {
// The map covers a square 52 units on a side around the focus. A larger reach shadows more ground
// but spreads the same texels thinner, so edges get coarser.
constexpr float kShadowReach = 26.0f;  // half the side of the ground area the map covers
constexpr int kJointRow = 1024;        // texels a row of the joint texture (256 matrices)
}  // namespace

// Builds a depth-only target for DrawShadowMap to fill and BindLighting to hand to the shaders. On
// failure both GL names return to zero and shadowSize is left alone; DrawShadowMap tests
// shadowFbo, so the renderer then simply runs without a map.
bool GlesRenderer::Impl::InitShadowMap(int size) {
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Linear filtering of the comparison: each tap is a 2x2 filtered edge already.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup returns the result of testing a reference depth against the
    // stored one, not the depth itself. LEQUAL makes a point at or before the stored depth count
    // as lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so both the draw and the read buffer are switched off before
    // the completeness check.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTexture);
        shadowFbo = shadowTexture = 0;
        return false;
    }
    shadowSize = size;
    return true;
}

// Packs each matrix into four texels, one per column, so joint j starts at texel 4j. Joint 300
// starts at texel 1200, which is row 1, column 176. As 1024 is a multiple of 4, no matrix
// straddles two rows. Without joints the old texture stays as it is.
void GlesRenderer::Impl::UploadJoints(const RenderFrame& f) {
    if (f.joints.empty()) return;
    const int texels = int(f.joints.size()) * 4;
    // Rounds up to whole rows: 256 joints fill 1024 texels and one row, 257 need 1028 texels and
    // so two rows.
    const int rows = (texels + kJointRow - 1) / kJointRow;
    if (!jointTexture) glGenTextures(1, &jointTexture);
    glBindTexture(GL_TEXTURE_2D, jointTexture);
    // Sized to full rows rather than to the joints, because the upload below reads kJointRow
    // texels for every row.
    std::vector<glm::vec4> data(std::size_t(rows) * kJointRow, glm::vec4(0.0f));
    for (std::size_t j = 0; j < f.joints.size(); ++j)
        for (int c = 0; c < 4; ++c) data[j * 4 + std::size_t(c)] = f.joints[j][c];
    // The texture only ever grows. A frame with fewer joints overwrites the first rows and leaves
    // old matrices in the later ones, which this frame's joint indices don't reach.
    if (rows > jointRows) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kJointRow, rows, 0, GL_RGBA, GL_FLOAT,
                     data.data());
        // 32-bit float textures are not filterable in core ES 3.0, and the default minifying
        // filter expects mipmaps; without these two settings the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        jointRows = rows;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kJointRow, rows, GL_RGBA, GL_FLOAT, data.data());
    }
}

// Sets the state shared by lit programs: base texture on unit 0, shadow map on 1, joints on 2. It
// starts from an unskinned mesh (joint base -1) and the white texture, and leaves unit 0 active so
// that later texture binds replace the base texture.
void GlesRenderer::Impl::BindLighting(Program& p) {
    p.Set("uBaseTexture", 0);
    p.Set("uShadowMap", 1);
    p.Set("uJoints", 2);
    // Both this flag and shadowMatrix come from DrawShadowMap, which therefore has to run earlier
    // in the frame.
    p.Set("uShadowOn", shadowDrawn ? 1.0f : 0.0f);
    p.Set("uShadowMatrix", shadowMatrix);
    p.Set("uShadowTexel", shadowSize > 0 ? 1.0f / float(shadowSize) : 0.0f);
    p.Set("uJointBase", -1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, jointTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
}

// Renders the casters' depth as the sun sees them, in an orthographic box around the shadow focus.
// shadowDrawn stays false on every early return, which makes BindLighting turn the lookups off
// instead of using an old map. The viewport and the disabled face culling are not restored, so the
// next pass sets its own.
void GlesRenderer::Impl::DrawShadowMap(const RenderFrame& f) {
    shadowDrawn = false;
    if (!shadowMap || !shadowFbo) return;
    glm::vec3 dir = f.sun.direction;
    // Written as a negated comparison so that a NaN length is refused along with a zero one; the
    // sum catches infinite components.
    if (!(glm::length(dir) > 1e-6f) || !std::isfinite(dir.x + dir.y + dir.z)) return;
    dir = glm::normalize(dir);
    if (!std::isfinite(f.shadowFocus.x + f.shadowFocus.y + f.shadowFocus.z)) return;
    // A nearly vertical sun would be parallel to the y axis and leave lookAt without a sideways
    // direction, so z serves as up there.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Looking from the origin makes this a pure rotation. The light's axes then depend on the sun
    // alone, which the snapping below relies on.
    const glm::mat4 look = glm::lookAtRH(glm::vec3(0.0f), dir, up);
    // Snapped to whole texels, so that edges stand still while the camera moves.
    glm::vec3 centre = glm::vec3(look * glm::vec4(f.shadowFocus, 1.0f));
    // World size of one texel: a 2048 map gives 52 / 2048, about 0.025 units. The focus moves in
    // steps of that size.
    const float texel = 2.0f * kShadowReach / float(shadowSize);
    centre.x = std::floor(centre.x / texel) * texel;
    centre.y = std::floor(centre.y / texel) * texel;
    const float depthReach = 80.0f;
    // The view looks down -z, so the focus lies at distance -centre.z, and the box runs 80 units
    // before and behind it. A negative near plane is fine in an orthographic projection.
    const glm::mat4 proj =
        glm::orthoRH_NO(centre.x - kShadowReach, centre.x + kShadowReach, centre.y - kShadowReach,
                        centre.y + kShadowReach, -centre.z - depthReach, -centre.z + depthReach);
    const glm::mat4 lightViewProj = proj * look;
    // From clip space (-1..1) to the texture's 0..1.
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    shadowMatrix = bias * lightViewProj;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glClearDepthf(1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Both faces: the models' and the primitives' windings need not agree for a caster.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the sun, so that lit surfaces don't shadow
    // themselves in stripes.
    glPolygonOffset(1.5f, 3.0f);
    depth.Use();
    depth.Set("uViewProj", lightViewProj);
    depth.Set("uJoints", 2);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, jointTexture);
    glActiveTexture(GL_TEXTURE0);
    int drawn = 0;
    for (const MeshDraw& d : f.meshes) {
        // Anything even slightly translucent is left out, as the map can only hold full occlusion.
        // DrawShadows differs: it accepts any alpha above zero.
        if (!d.castsBlobShadow || d.colour.a < 1.0f || !Finite(d.world)) continue;
        auto it = meshes.find(d.mesh);
        if (it == meshes.end()) continue;
        // Skinning needs the mesh's skin buffer and its whole joint range in this frame:
        // firstJoint 10 with 20 joints needs at least 30 matrices. A mesh that asks for joints but
        // fails this is skipped, not drawn unposed.
        const bool skinned = d.firstJoint >= 0 && it->second.skinVbo &&
                             std::size_t(d.firstJoint + d.jointCount) <= f.joints.size();
        if (d.firstJoint >= 0 && !skinned) continue;
        depth.Set("uWorld", d.world);
        depth.Set("uJointBase", skinned ? d.firstJoint : -1);
        glBindVertexArray(it->second.vao);
        glDrawElements(GL_TRIANGLES, it->second.indexCount, GL_UNSIGNED_INT, nullptr);
        ++drawn;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowDrawn = drawn > 0;
}

}  // namespace zorvi
