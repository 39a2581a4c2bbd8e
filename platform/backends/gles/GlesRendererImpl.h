#pragma once

// The renderer's insides, shared by the files that each do one part of its work: resources and
// render targets, the passes of a frame (sky, ground, meshes, shadows, particles, the UI).
#include <GLES3/gl3.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/backends/gles/GlesProgram.h"
#include "platform/backends/gles/GlesRenderer.h"

namespace zorvi {

namespace gles {

constexpr int kMaxTargetSize = 8192;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint skinVbo = 0;  // joints and weights, for a skinned mesh
    GLsizei indexCount = 0;
    Bounds bounds;
};

struct GpuTexture {
    GLuint id = 0;
};

struct AtlasTexture {
    GLuint id = 0;
    std::uint64_t version = 0;
    int width = 0, height = 0;
};

struct ShadowVertex {
    glm::vec3 position;
    glm::vec2 local;
    float strength;
};

struct ParticleVertex {
    glm::vec3 centre;
    glm::vec2 corner;
    float size;
    glm::vec4 colour;
};

struct UiVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 colour;
    glm::vec2 local;
    glm::vec4 shape;  // half size, radius, mode
};

struct UiBatch {
    GLuint texture = 0;
    GLint first = 0;
    GLsizei count = 0;
};

inline bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace gles

struct GlesRenderer::Impl {
    std::shared_ptr<FontLibrary> fonts;
    Log* log = nullptr;  // the run it draws for (null: standard error)
    int requestedSamples = 4;
    int samples = 1;
    float renderScale = 1;
    bool shadowMap = false;  // the sun's shadow map, or blobs

    gles::Program lit, depth, sky, ground, shadow, particle, ui;
    GLuint emptyVao = 0;
    GLuint whiteTexture = 0;
    gles::StreamBuffer shadowBuffer, particleBuffer, uiBuffer;

    // Render targets: a multisampled one resolved into a plain one that ReadPixels reads.
    GLuint msaaFbo = 0, msaaColour = 0, msaaDepth = 0;
    GLuint resolveFbo = 0, resolveColour = 0, resolveDepth = 0;
    int targetWidth = 0, targetHeight = 0;
    bool drewFrame = false;

    // The sun's depth, and where a world point falls in it (this frame's).
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    glm::mat4 shadowMatrix{1.0f};
    bool shadowDrawn = false;  // this frame has a shadow map
    // Every joint matrix of the frame, four RGBA float texels each, 1024 texels a row.
    GLuint jointTexture = 0;
    int jointRows = 0;

    std::map<MeshHandle, gles::GpuMesh> meshes;
    std::map<TextureHandle, gles::GpuTexture> textures;
    std::map<const GlyphAtlas*, gles::AtlasTexture> atlases;
    std::uint32_t nextHandle = 1;
    int reportedErrors = 0;

    std::vector<gles::ShadowVertex> shadowVertices;
    std::vector<gles::ParticleVertex> particleVertices;
    std::vector<gles::UiVertex> uiVertices;
    std::vector<gles::UiBatch> uiBatches;

    bool Init(std::string* error);
    void Release();
    bool EnsureTargets(int width, int height);
    void ReleaseTargets();
    void SetCommon(gles::Program& p, const RenderFrame& f);

    bool InitShadowMap(int size);
    void UploadJoints(const RenderFrame& f);
    void DrawShadowMap(const RenderFrame& f);
    // The shadow map, the joints and their uniforms, for a program that lights or skins.
    void BindLighting(gles::Program& p);
    void DrawSky(const RenderFrame& f, const glm::mat4& proj);
    void DrawGround(const RenderFrame& f, const glm::mat4& viewProj);
    void DrawMeshes(const RenderFrame& f, const glm::mat4& viewProj, const glm::mat4& view,
                    const glm::mat4& proj);
    void DrawShadows(const RenderFrame& f, const glm::mat4& viewProj);
    void DrawParticles(const RenderFrame& f, const glm::mat4& viewProj, const glm::mat4& view);
    void DrawUi(const RenderFrame& f, int width, int height);
    void AddUiQuad(const UiQuad& q);
    void AddUiText(const UiText& t);
    void PushUiRect(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& c,
                    const glm::vec4& shape, GLuint texture);
    void ReportGlErrors(const char* where);
};

}  // namespace zorvi
