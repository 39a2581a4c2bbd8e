// What the renderer keeps on the GPU: its programs and buffers, the meshes and textures given.
#include "platform/backends/gles/GlesRendererImpl.h"

#include <algorithm>
#include <cstddef>

#include "platform/backends/gles/GlesShaders.h"
#include "platform/render/Png.h"
#include "platform/render/RenderLog.h"

namespace zorvi {

using namespace gles;

// Makes and frees what lives on the GPU between frames. Init checks the context, builds the
// programs, sets the vertex layouts of the stream buffers, makes the shadow map and fixes the
// sample count; it may fail with part of this made, which Release then clears. CreateMesh and
// CreateTexture check their input, upload it and file the GL names under a handle, which the
// Destroy methods look up again. Both kinds of handle come from one counter starting at 1, and a
// result of 0 means that nothing was made.
bool GlesRenderer::Impl::Init(std::string* error) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        if (error) *error = "no current OpenGL ES context";
        return false;
    }
    if (std::string(version).find("OpenGL ES 3") == std::string::npos &&
        std::string(version).find("WebGL 2") == std::string::npos) {
        if (error) *error = std::string("OpenGL ES 3.0 is required, the context is ") + version;
        return false;
    }
    if (!lit.Build("lit", gles::kLitVertex, gles::kLitFragment, error) ||
        !depth.Build("depth", gles::kDepthVertex, gles::kDepthFragment, error) ||
        !sky.Build("sky", gles::kSkyVertex, gles::kSkyFragment, error) ||
        !ground.Build("ground", gles::kGroundVertex, gles::kGroundFragment, error) ||
        !shadow.Build("shadow", gles::kShadowVertex, gles::kShadowFragment, error) ||
        !particle.Build("particle", gles::kParticleVertex, gles::kParticleFragment, error) ||
        !ui.Build("ui", gles::kUiVertex, gles::kUiFragment, error)) {
        return false;
    }
    // The sky and ground shaders take their corners from gl_VertexID and read no attributes; this
    // array, with none enabled, suits such draws.
    glGenVertexArrays(1, &emptyVao);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Each Attribute call gives a location, a component count, the stride and an offset. They must
    // agree with the struct's fields and with the layout(location) lines of the matching vertex
    // shader, so a change to one needs the others changed as well.
    shadowBuffer.Create();
    shadowBuffer.Attribute(0, 3, sizeof(ShadowVertex), offsetof(ShadowVertex, position));
    shadowBuffer.Attribute(1, 2, sizeof(ShadowVertex), offsetof(ShadowVertex, local));
    shadowBuffer.Attribute(2, 1, sizeof(ShadowVertex), offsetof(ShadowVertex, strength));
    particleBuffer.Create();
    particleBuffer.Attribute(0, 3, sizeof(ParticleVertex), offsetof(ParticleVertex, centre));
    particleBuffer.Attribute(1, 2, sizeof(ParticleVertex), offsetof(ParticleVertex, corner));
    particleBuffer.Attribute(2, 1, sizeof(ParticleVertex), offsetof(ParticleVertex, size));
    particleBuffer.Attribute(3, 4, sizeof(ParticleVertex), offsetof(ParticleVertex, colour));
    uiBuffer.Create();
    uiBuffer.Attribute(0, 2, sizeof(UiVertex), offsetof(UiVertex, position));
    uiBuffer.Attribute(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
    uiBuffer.Attribute(2, 4, sizeof(UiVertex), offsetof(UiVertex, colour));
    uiBuffer.Attribute(3, 2, sizeof(UiVertex), offsetof(UiVertex, local));
    uiBuffer.Attribute(4, 4, sizeof(UiVertex), offsetof(UiVertex, shape));
    glBindVertexArray(0);

    // A GPU gets a sharper map; a CPU rasteriser made to draw one gets a cheaper one.
    const char* gpuName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // DefaultSamples serves here as the test for a GPU: more than 1 gives a 2048 map, otherwise
    // 1024. If the map cannot be made the flag drops to false, which leads on to the one-texel map
    // below.
    if (shadowMap && !InitShadowMap(DefaultSamples(gpuName ? gpuName : "") > 1 ? 2048 : 1024)) {
        RenderLogError(log, "cannot make the shadow map; drawing blob shadows");
        shadowMap = false;
    }
    // Without a map the shadow samplers still get a depth texture that compares (WebGL
    // refuses to draw with a shadow sampler on anything else), one texel, never read.
    if (!shadowMap) InitShadowMap(1);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A request of -1 takes the driver's default, 0 ends as 1, and 8 on a driver that allows 4
    // ends as 4. The inner max keeps the upper bound at 1 or more, as std::clamp needs it no lower
    // than the other bound.
    const int wanted =
        requestedSamples >= 0 ? requestedSamples : DefaultSamples(rendererName ? rendererName : "");
    samples = std::clamp(wanted, 1, std::max(1, static_cast<int>(maxSamples)));
    // GL keeps an error flag until it is read, so one test here covers the calls above that
    // checked nothing themselves.
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "OpenGL ES reported an error while setting up the renderer";
        return false;
    }
    return true;
}

// Deleting name 0 does nothing in GL, so rigid meshes, whose skinVbo stays 0, and an Impl whose
// Init failed early need no special case.
void GlesRenderer::Impl::Release() {
    for (auto& [h, m] : meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteBuffers(1, &m.skinVbo);
        glDeleteVertexArrays(1, &m.vao);
    }
    meshes.clear();
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTexture);
    glDeleteTextures(1, &jointTexture);
    shadowFbo = shadowTexture = jointTexture = 0;
    for (auto& [h, t] : textures) glDeleteTextures(1, &t.id);
    textures.clear();
    for (auto& [a, t] : atlases) glDeleteTextures(1, &t.id);
    atlases.clear();
    ReleaseTargets();
    shadowBuffer.Release();
    particleBuffer.Release();
    uiBuffer.Release();
    glDeleteTextures(1, &whiteTexture);
    glDeleteVertexArrays(1, &emptyVao);
    for (Program* p : {&lit, &depth, &sky, &ground, &shadow, &particle, &ui}) p->Release();
}

MeshHandle GlesRenderer::CreateMesh(const MeshData& mesh) {
    // The loops below use indices to reach positions, and read uvs, joints and weights per vertex,
    // with no range checks of their own; bad data has to be stopped here.
    const std::string_view problem = mesh.Problem();
    if (!problem.empty()) {
        RenderLogError(impl_->log, "CreateMesh: " + std::string(problem));
        return 0;
    }
    std::vector<glm::vec3> normals = mesh.normals;
    if (normals.empty()) {
        // Smooth normals from the faces when the data brings none.
        normals.assign(mesh.positions.size(), glm::vec3(0.0f));
        // The cross product's length is twice the triangle's area and it is added unscaled, so
        // large faces count for more: right-angled legs of 2 and 2 weigh four times as much as
        // legs of 1 and 1.
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const glm::vec3& a = mesh.positions[mesh.indices[t]];
            const glm::vec3 n = glm::cross(mesh.positions[mesh.indices[t + 1]] - a,
                                           mesh.positions[mesh.indices[t + 2]] - a);
            for (int k = 0; k < 3; ++k) normals[mesh.indices[t + k]] += n;
        }
        for (glm::vec3& n : normals) {
            // A vertex in no triangle, or whose faces cancel out, sums to about zero and cannot be
            // normalised; it gets an upward normal.
            n = glm::length(n) > 1e-12f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
        }
    }
    std::vector<float> interleaved;
    interleaved.reserve(mesh.positions.size() * 8);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec2 uv = mesh.uvs.empty() ? glm::vec2(0.0f) : mesh.uvs[i];
        const glm::vec3& p = mesh.positions[i];
        interleaved.insert(interleaved.end(),
                           {p.x, p.y, p.z, normals[i].x, normals[i].y, normals[i].z, uv.x, uv.y});
    }
    GpuMesh gpu;
    gpu.bounds = mesh.ComputeBounds();
    gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
    glGenVertexArrays(1, &gpu.vao);
    // The vertex array records the index buffer and, at each glVertexAttribPointer call, the array
    // buffer bound then. It must therefore be bound first, and binding skinVbo later leaves
    // attributes 0 to 2 on vbo.
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // One vertex is 8 floats, 32 bytes: position at byte 0, normal at 12, uv at 24, in the order
    // they were interleaved above.
    constexpr GLsizei kStride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    // A rigid mesh leaves attributes 3 and 4 disabled, which works because the shaders call skin()
    // only when uJointBase is 0 or more.
    if (!mesh.joints.empty()) {
        // Joints as float numbers (exact below 2^24), so one program takes rigid meshes too.
        struct SkinVertex {
            glm::u16vec4 joints;
            glm::vec4 weights;
        };
        std::vector<SkinVertex> skin(mesh.positions.size());
        for (std::size_t i = 0; i < skin.size(); ++i) skin[i] = {mesh.joints[i], mesh.weights[i]};
        glGenBuffers(1, &gpu.skinVbo);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.skinVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skin.size() * sizeof(SkinVertex)),
                     skin.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(3);
        // GL_FALSE hands the shader joint 7 as 7.0; normalised, it would arrive as 7/65535.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_SHORT, GL_FALSE, sizeof(SkinVertex), nullptr);
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex),
                              reinterpret_cast<const void*>(offsetof(SkinVertex, weights)));
    }
    glBindVertexArray(0);
    const MeshHandle handle = impl_->nextHandle++;
    impl_->meshes[handle] = gpu;
    impl_->ReportGlErrors("CreateMesh");
    return handle;
}

void GlesRenderer::DestroyMesh(MeshHandle mesh) {
    auto it = impl_->meshes.find(mesh);
    if (it == impl_->meshes.end()) return;
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    glDeleteBuffers(1, &it->second.skinVbo);
    glDeleteVertexArrays(1, &it->second.vao);
    impl_->meshes.erase(it);
}

TextureHandle GlesRenderer::CreateTexture(int width, int height,
                                          const std::vector<std::uint8_t>& rgba) {
    return CreateTexture(width, height, rgba, false);
}

TextureHandle GlesRenderer::CreateTexture(int width, int height,
                                          const std::vector<std::uint8_t>& rgba, bool repeat) {
    // The range is tested first, so the product is taken only for sides from 1 to 8192; its
    // largest value, 8192 * 8192 * 4 = 268435456, fits even a 32-bit size_t.
    if (width <= 0 || height <= 0 || width > kMaxTargetSize || height > kMaxTargetSize ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        RenderLogError(impl_->log, "CreateTexture: size does not match the pixel data");
        return 0;
    }
    // GL's first row is the bottom one, so uv (0, 0) is the picture's bottom-left.
    std::vector<std::uint8_t> flipped(rgba.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Row y lands at height - 1 - y: with 4 rows, row 0 goes to 3 and row 1 to 2.
    for (int y = 0; y < height; ++y) {
        std::copy_n(
            rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)), row,
            flipped.begin() +
                static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)));
    }
    GpuTexture tex;
    glGenTextures(1, &tex.id);
    glBindTexture(GL_TEXTURE_2D, tex.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    // The mipmaps are made here rather than by glGenerateMipmap, which a CPU rasteriser runs as
    // a blit whose shaders it first compiles: that was most of what the models added to the
    // title's first frame on llvmpipe.
    int w = width, h = height;
    // The mipmapping filter set below needs every level down to 1x1, or GL counts the texture as
    // incomplete: an 8x2 picture needs 4x1, 2x1 and 1x1. Each level is made from the one before,
    // as flipped is both source and result.
    for (GLint level = 1; w > 1 || h > 1; ++level) {
        flipped = HalveImage(flipped, &w, &h);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     flipped.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps filtering at an edge from blending in the opposite side, which is just what
    // repeated tiles need to join.
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const TextureHandle handle = impl_->nextHandle++;
    impl_->textures[handle] = tex;
    impl_->ReportGlErrors("CreateTexture");
    return handle;
}

void GlesRenderer::DestroyTexture(TextureHandle texture) {
    auto it = impl_->textures.find(texture);
    if (it == impl_->textures.end()) return;
    glDeleteTextures(1, &it->second.id);
    impl_->textures.erase(it);
}

}  // namespace zorvi
