#include "platform/backends/gles/GlesRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/backends/gles/GlesShaders.h"
#include "platform/render/RenderLog.h"
#include "platform/render/TextLayout.h"

namespace zorvi {

namespace {

constexpr int kMaxTargetSize = 8192;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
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

bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// A linked program with its uniform locations looked up by name on demand.
class Program {
public:
    bool Build(const char* name, const char* vertex, const char* fragment, std::string* error) {
        const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name, error);
        const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, name, error) : 0;
        if (!vs || !fs) {
            glDeleteShader(vs);
            return false;
        }
        id_ = glCreateProgram();
        glAttachShader(id_, vs);
        glAttachShader(id_, fs);
        glLinkProgram(id_);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id_, GL_LINK_STATUS, &ok);
        if (!ok) {
            if (error)
                *error = std::string("cannot link the ") + name + " shader: " + Log(id_, true);
            return false;
        }
        return true;
    }
    void Release() {
        if (id_) glDeleteProgram(id_);
        id_ = 0;
    }
    void Use() const { glUseProgram(id_); }
    GLint At(const char* uniform) {
        auto it = locations_.find(uniform);
        if (it == locations_.end())
            it = locations_.emplace(uniform, glGetUniformLocation(id_, uniform)).first;
        return it->second;
    }
    void Set(const char* u, const glm::mat4& m) {
        glUniformMatrix4fv(At(u), 1, GL_FALSE, glm::value_ptr(m));
    }
    void Set(const char* u, const glm::mat3& m) {
        glUniformMatrix3fv(At(u), 1, GL_FALSE, glm::value_ptr(m));
    }
    void Set(const char* u, const glm::vec4& v) { glUniform4fv(At(u), 1, glm::value_ptr(v)); }
    void Set(const char* u, const glm::vec3& v) { glUniform3fv(At(u), 1, glm::value_ptr(v)); }
    void Set(const char* u, const glm::vec2& v) { glUniform2fv(At(u), 1, glm::value_ptr(v)); }
    void Set(const char* u, float v) { glUniform1f(At(u), v); }
    void Set(const char* u, int v) { glUniform1i(At(u), v); }

private:
    static std::string Log(GLuint object, bool program) {
        GLint length = 0;
        program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
                : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        program ? glGetProgramInfoLog(object, length, nullptr, log.data())
                : glGetShaderInfoLog(object, length, nullptr, log.data());
        return log.c_str();
    }
    static GLuint Compile(GLenum type, const char* source, const char* name, std::string* error) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            if (error) {
                *error = std::string("cannot compile the ") + name +
                         (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                         " shader: " + Log(shader, false);
            }
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    GLuint id_ = 0;
    std::map<std::string, GLint, std::less<>> locations_;
};

// A vertex array over one streaming buffer, refilled each frame.
struct StreamBuffer {
    GLuint vao = 0, vbo = 0;
    std::size_t capacity = 0;

    void Create() {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
    }
    void Release() {
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
    }
    template <typename T>
    void Upload(const std::vector<T>& data) {
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const std::size_t bytes = data.size() * sizeof(T);
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
    }
    // Float attribute of `count` components at `offset` within a vertex of `stride` bytes.
    void Attribute(GLuint location, int count, std::size_t stride, std::size_t offset) const {
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(offset));
    }
};

}  // namespace

struct GlesRenderer::Impl {
    std::shared_ptr<FontLibrary> fonts;
    int requestedSamples = 4;
    int samples = 1;
    float renderScale = 1;

    Program lit, sky, ground, shadow, particle, ui;
    GLuint emptyVao = 0;
    GLuint whiteTexture = 0;
    StreamBuffer shadowBuffer, particleBuffer, uiBuffer;

    // Render targets: a multisampled one resolved into a plain one that ReadPixels reads.
    GLuint msaaFbo = 0, msaaColour = 0, msaaDepth = 0;
    GLuint resolveFbo = 0, resolveColour = 0, resolveDepth = 0;
    int targetWidth = 0, targetHeight = 0;
    bool drewFrame = false;

    std::map<MeshHandle, GpuMesh> meshes;
    std::map<TextureHandle, GpuTexture> textures;
    std::map<const GlyphAtlas*, AtlasTexture> atlases;
    std::uint32_t nextHandle = 1;
    int reportedErrors = 0;

    std::vector<ShadowVertex> shadowVertices;
    std::vector<ParticleVertex> particleVertices;
    std::vector<UiVertex> uiVertices;
    std::vector<UiBatch> uiBatches;

    bool Init(std::string* error);
    void Release();
    bool EnsureTargets(int width, int height);
    void ReleaseTargets();
    void SetCommon(Program& p, const RenderFrame& f);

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
        !sky.Build("sky", gles::kSkyVertex, gles::kSkyFragment, error) ||
        !ground.Build("ground", gles::kGroundVertex, gles::kGroundFragment, error) ||
        !shadow.Build("shadow", gles::kShadowVertex, gles::kShadowFragment, error) ||
        !particle.Build("particle", gles::kParticleVertex, gles::kParticleFragment, error) ||
        !ui.Build("ui", gles::kUiVertex, gles::kUiFragment, error)) {
        return false;
    }
    glGenVertexArrays(1, &emptyVao);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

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

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const int wanted =
        requestedSamples >= 0 ? requestedSamples : DefaultSamples(rendererName ? rendererName : "");
    samples = std::clamp(wanted, 1, std::max(1, static_cast<int>(maxSamples)));
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "OpenGL ES reported an error while setting up the renderer";
        return false;
    }
    return true;
}

void GlesRenderer::Impl::ReleaseTargets() {
    glDeleteFramebuffers(1, &msaaFbo);
    glDeleteFramebuffers(1, &resolveFbo);
    const GLuint buffers[] = {msaaColour, msaaDepth, resolveColour, resolveDepth};
    glDeleteRenderbuffers(4, buffers);
    msaaFbo = msaaColour = msaaDepth = resolveFbo = resolveColour = resolveDepth = 0;
    targetWidth = targetHeight = 0;
    drewFrame = false;
}

void GlesRenderer::Impl::Release() {
    for (auto& [h, m] : meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    meshes.clear();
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
    for (Program* p : {&lit, &sky, &ground, &shadow, &particle, &ui}) p->Release();
}

bool GlesRenderer::Impl::EnsureTargets(int width, int height) {
    if (width == targetWidth && height == targetHeight && resolveFbo) return true;
    ReleaseTargets();
    const auto makeBuffer = [&](GLuint& rb, int s, GLenum format) {
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (s > 1) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, format, width, height);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        }
    };
    glGenFramebuffers(1, &resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    makeBuffer(resolveColour, 1, GL_RGBA8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour);
    if (samples <= 1) {
        makeBuffer(resolveDepth, 1, GL_DEPTH_COMPONENT24);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  resolveDepth);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 1) {
        glGenFramebuffers(1, &msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        makeBuffer(msaaColour, samples, GL_RGBA8);
        makeBuffer(msaaDepth, samples, GL_DEPTH_COMPONENT24);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  msaaColour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Fall back to single sampling rather than drawing nothing.
            RenderLogError("multisampled target incomplete; drawing without MSAA");
            samples = 1;
            ReleaseTargets();
            return EnsureTargets(width, height);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        RenderLogError("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                       " render target");
        ReleaseTargets();
        return false;
    }
    targetWidth = width;
    targetHeight = height;
    return true;
}

void GlesRenderer::Impl::SetCommon(Program& p, const RenderFrame& f) {
    p.Set("uFogColour", f.fog.colour);
    p.Set("uFogRange", glm::vec2(f.fog.start, f.fog.end));
    p.Set("uCameraPosition", f.camera.position);
    p.Set("uSunDirection",
          glm::length(f.sun.direction) > 1e-6f ? f.sun.direction : glm::vec3(0.0f, -1.0f, 0.0f));
    p.Set("uSunColour", f.sun.colour);
    p.Set("uAmbient", f.ambient);
}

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
    ground.Set("uCellSize", std::max(f.ground.cellSize, 0.01f));
    SetCommon(ground, f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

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
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces wind clockwise on screen in the left-handed world.
    glFrontFace(GL_CW);
    const auto drawItem = [&](const Item& item) {
        const glm::mat3 linear(item.draw->world);
        const float det = glm::determinant(linear);
        if (std::abs(det) < 1e-12f) return;
        lit.Set("uWorld", item.draw->world);
        lit.Set("uNormalMatrix", glm::inverseTranspose(linear));
        lit.Set("uColour", glm::clamp(item.draw->colour, 0.0f, 1.0f));
        lit.Set("uUnlit", item.draw->unlit ? 1 : 0);
        // A mirroring scale flips the winding.
        glFrontFace(det < 0.0f ? GL_CCW : GL_CW);
        glBindVertexArray(item.mesh->vao);
        glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const Item& item : opaque) drawItem(item);
    DrawSky(f, proj);

    DrawShadows(f, viewProj);

    if (!transparent.empty()) {
        lit.Use();
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const Item& item : transparent) drawItem(item);
        glDepthMask(GL_TRUE);
    }
    glFrontFace(GL_CW);
}

void GlesRenderer::Impl::DrawShadows(const RenderFrame& f, const glm::mat4& viewProj) {
    shadowVertices.clear();
    const float groundY = f.ground.height;
    for (const MeshDraw& d : f.meshes) {
        if (!d.castsBlobShadow || d.colour.a <= 0.0f) continue;
        auto it = meshes.find(d.mesh);
        if (it == meshes.end() || !Finite(d.world)) continue;
        const Bounds& b = it->second.bounds;
        glm::vec3 lo(1e30f), hi(-1e30f);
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
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Pull the discs towards the camera so they win against the surface they lie on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -4.0f);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(shadowVertices.size()));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlesRenderer::Impl::DrawParticles(const RenderFrame& f, const glm::mat4& viewProj,
                                       const glm::mat4& view) {
    if (f.particles.empty()) return;
    struct Item {
        const ParticleDraw* p;
        float depth;
    };
    std::vector<Item> blended, additive;
    for (const ParticleDraw& p : f.particles) {
        if (!(p.size > 0.0f) || !std::isfinite(p.size) || p.colour.a <= 0.0f) continue;
        const float depth = (view * glm::vec4(p.position, 1.0f)).z;
        if (!std::isfinite(depth)) continue;
        (p.additive ? additive : blended).push_back({&p, depth});
    }
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });
    particleVertices.clear();
    const glm::vec2 corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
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

void GlesRenderer::Impl::PushUiRect(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1,
                                    const glm::vec4& c, const glm::vec4& shape, GLuint texture) {
    // Flat shapes ignore the texture, so they never split a batch.
    const bool needsTexture = shape.w > 0.5f;
    if (uiBatches.empty() ||
        (needsTexture && uiBatches.back().texture != texture && uiBatches.back().texture != 0)) {
        uiBatches.push_back({0, static_cast<GLint>(uiVertices.size()), 0});
    }
    if (needsTexture) uiBatches.back().texture = texture;
    const glm::vec2 centre = 0.5f * (p0 + p1);
    const UiVertex v00{p0, uv0, c, p0 - centre, shape};
    const UiVertex v10{{p1.x, p0.y}, {uv1.x, uv0.y}, c, glm::vec2(p1.x, p0.y) - centre, shape};
    const UiVertex v11{p1, uv1, c, p1 - centre, shape};
    const UiVertex v01{{p0.x, p1.y}, {uv0.x, uv1.y}, c, glm::vec2(p0.x, p1.y) - centre, shape};
    uiVertices.insert(uiVertices.end(), {v00, v10, v11, v00, v11, v01});
    uiBatches.back().count += 6;
}

void GlesRenderer::Impl::AddUiQuad(const UiQuad& q) {
    const PixelRect& r = q.rect;
    if (!(r.width > 0.0f && r.height > 0.0f) || !std::isfinite(r.x) || !std::isfinite(r.y) ||
        !std::isfinite(r.width) || !std::isfinite(r.height))
        return;
    const glm::vec4 colour = glm::clamp(q.colour, 0.0f, 1.0f);
    if (colour.a <= 0.0f) return;
    glm::vec2 p0{r.x, r.y}, p1{r.x + r.width, r.y + r.height};
    glm::vec2 half = 0.5f * (p1 - p0);
    float radius = std::clamp(std::isfinite(q.cornerRadius) ? q.cornerRadius : 0.0f, 0.0f,
                              std::min(half.x, half.y));
    glm::vec2 uv0{q.uv.x, q.uv.y}, uv1{q.uv.z, q.uv.w};
    if (q.circle) {
        // The largest circle centred in the rect; the quad shrinks to it and the uvs follow.
        const glm::vec2 centre = 0.5f * (p0 + p1);
        const float rr = std::min(half.x, half.y);
        const glm::vec2 t0 = (centre - glm::vec2(rr) - p0) / (p1 - p0);
        const glm::vec2 t1 = (centre + glm::vec2(rr) - p0) / (p1 - p0);
        const glm::vec2 u0 = uv0, du = uv1 - uv0;
        uv0 = u0 + du * t0;
        uv1 = u0 + du * t1;
        p0 = centre - glm::vec2(rr);
        p1 = centre + glm::vec2(rr);
        half = glm::vec2(rr);
        radius = rr;
    }
    GLuint texture = 0;
    if (q.texture != 0) {
        auto it = textures.find(q.texture);
        if (it != textures.end()) texture = it->second.id;
    }
    // One pixel of margin lets the anti-aliased edge fade out inside the quad.
    const glm::vec2 grow(0.5f);
    const glm::vec2 duv = (uv1 - uv0) / glm::max(p1 - p0, glm::vec2(1e-6f));
    PushUiRect(p0 - grow, p1 + grow, uv0 - duv * grow, uv1 + duv * grow, colour,
               glm::vec4(half, radius, texture ? 1.0f : 0.0f), texture);
}

void GlesRenderer::Impl::AddUiText(const UiText& t) {
    if (t.text.empty() || t.colour.a <= 0.0f) return;
    if (!std::isfinite(t.rect.x) || !std::isfinite(t.rect.y) || !std::isfinite(t.rect.width) ||
        !std::isfinite(t.rect.height))
        return;
    const Font* font = fonts->GetFont(t.bold);
    GlyphAtlas* atlas = font ? fonts->GetAtlas(t.bold, t.fontSize) : nullptr;
    if (!atlas) return;  // missing font: already reported once by the library
    const TextLayout layout =
        LayoutText(*font, t.text, t.fontSize, t.rect, t.hAlign, t.vAlign, t.wrap);
    AtlasTexture& tex = atlases[atlas];
    if (!tex.id) {
        glGenTextures(1, &tex.id);
        glBindTexture(GL_TEXTURE_2D, tex.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    const glm::vec4 colour = glm::clamp(t.colour, 0.0f, 1.0f);
    for (const LaidGlyph& g : layout.glyphs) {
        const AtlasGlyph& a = atlas->Get(g.codepoint);
        if (a.width <= 0) continue;
        // Whole-pixel placement keeps glyph bitmaps sharp.
        const glm::vec2 p0{std::round(g.x) + static_cast<float>(a.left),
                           std::round(g.baseline) + static_cast<float>(a.top - a.height)};
        const glm::vec2 p1 = p0 + glm::vec2(a.width, a.height);
        const glm::vec2 uv0{a.x, a.y + a.height}, uv1{a.x + a.width, a.y};
        PushUiRect(p0, p1, uv0, uv1, colour, glm::vec4(0.0f, 0.0f, 0.0f, 2.0f), tex.id);
    }
}

void GlesRenderer::Impl::DrawUi(const RenderFrame& f, int width, int height) {
    if (f.ui.empty()) return;
    uiVertices.clear();
    uiBatches.clear();
    for (const UiItem& item : f.ui) {
        if (const auto* q = std::get_if<UiQuad>(&item)) {
            AddUiQuad(*q);
        } else if (const auto* t = std::get_if<UiText>(&item)) {
            AddUiText(*t);
        }
    }
    if (uiVertices.empty()) return;
    // Atlases may have grown while laying out; bring their textures up to date once.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto& [atlas, tex] : atlases) {
        if (tex.version == atlas->Version()) continue;
        glBindTexture(GL_TEXTURE_2D, tex.id);
        if (tex.width != atlas->Width() || tex.height != atlas->Height()) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->Width(), atlas->Height(), 0, GL_RED,
                         GL_UNSIGNED_BYTE, atlas->Pixels().data());
            tex.width = atlas->Width();
            tex.height = atlas->Height();
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex.width, tex.height, GL_RED, GL_UNSIGNED_BYTE,
                            atlas->Pixels().data());
        }
        tex.version = atlas->Version();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    ui.Use();
    ui.Set("uScreen", glm::vec2(width, height));
    ui.Set("uTexture", 0);
    uiBuffer.Upload(uiVertices);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : uiBatches) {
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void GlesRenderer::Impl::ReportGlErrors(const char* where) {
    GLenum e;
    while ((e = glGetError()) != GL_NO_ERROR) {
        if (reportedErrors < 10) {
            ++reportedErrors;
            RenderLogError(std::string("GL error 0x") + [&] {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(e));
                return std::string(buf);
            }() + " in " + where);
        }
    }
}

GlesRenderer::GlesRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlesRenderer::~GlesRenderer() {
    if (impl_) impl_->Release();
}

std::unique_ptr<GlesRenderer> GlesRenderer::Create(const GlesRendererOptions& options,
                                                   std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->fonts = options.fonts ? options.fonts : std::make_shared<FontLibrary>();
    impl->requestedSamples = options.msaaSamples;
    impl->renderScale =
        std::isfinite(options.renderScale) ? std::clamp(options.renderScale, 0.25f, 1.0f) : 1.0f;
    if (!impl->Init(error)) {
        impl->Release();
        return nullptr;
    }
    return std::unique_ptr<GlesRenderer>(new GlesRenderer(std::move(impl)));
}

FontLibrary& GlesRenderer::Fonts() {
    return *impl_->fonts;
}
int GlesRenderer::MsaaSamples() const {
    return impl_->samples;
}
float GlesRenderer::RenderScale() const {
    return impl_->renderScale;
}

int DefaultSamples(std::string_view glRenderer) {
    for (std::string_view cpu : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (glRenderer.find(cpu) != std::string_view::npos) return 1;
    return 4;
}

FillSettings ChooseFillSettings(float pixelRatio, int samplesAsked, float scaleAsked) {
    FillSettings fill;
    const bool dense = std::isfinite(pixelRatio) && pixelRatio > 1.5f;
    if (dense) {
        fill.msaaSamples = 1;
        fill.renderScale = std::max(0.25f, 1.5f / pixelRatio);
    }
    for (int allowed : {0, 1, 2, 4, 8})
        if (samplesAsked == allowed) fill.msaaSamples = std::max(1, samplesAsked);
    if (std::isfinite(scaleAsked) && scaleAsked >= 0.25f && scaleAsked <= 1.0f)
        fill.renderScale = scaleAsked;
    return fill;
}

MeshHandle GlesRenderer::CreateMesh(const MeshData& mesh) {
    const std::string_view problem = mesh.Problem();
    if (!problem.empty()) {
        RenderLogError("CreateMesh: " + std::string(problem));
        return 0;
    }
    std::vector<glm::vec3> normals = mesh.normals;
    if (normals.empty()) {
        // Smooth normals from the faces when the data brings none.
        normals.assign(mesh.positions.size(), glm::vec3(0.0f));
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const glm::vec3& a = mesh.positions[mesh.indices[t]];
            const glm::vec3 n = glm::cross(mesh.positions[mesh.indices[t + 1]] - a,
                                           mesh.positions[mesh.indices[t + 2]] - a);
            for (int k = 0; k < 3; ++k) normals[mesh.indices[t + k]] += n;
        }
        for (glm::vec3& n : normals) {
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
    constexpr GLsizei kStride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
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
    glDeleteVertexArrays(1, &it->second.vao);
    impl_->meshes.erase(it);
}

TextureHandle GlesRenderer::CreateTexture(int width, int height,
                                          const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || width > kMaxTargetSize || height > kMaxTargetSize ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        RenderLogError("CreateTexture: size does not match the pixel data");
        return 0;
    }
    // GL's first row is the bottom one, so uv (0, 0) is the picture's bottom-left.
    std::vector<std::uint8_t> flipped(rgba.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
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
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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

void GlesRenderer::Draw(const RenderFrame& frame) {
    Impl& d = *impl_;
    try {
        const int screenWidth = std::clamp(frame.camera.viewportWidth, 0, kMaxTargetSize);
        const int screenHeight = std::clamp(frame.camera.viewportHeight, 0, kMaxTargetSize);
        if (screenWidth <= 0 || screenHeight <= 0) return;
        // The picture is drawn at the render scale and stretched onto the screen.
        const auto scaled = [&](int n) {
            return std::max(1, static_cast<int>(std::lround(float(n) * d.renderScale)));
        };
        const int width = scaled(screenWidth), height = scaled(screenHeight);
        if (!d.EnsureTargets(width, height)) return;

        glBindFramebuffer(GL_FRAMEBUFFER, d.msaaFbo ? d.msaaFbo : d.resolveFbo);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LEQUAL);
        glClearColor(frame.sky.horizon.r, frame.sky.horizon.g, frame.sky.horizon.b, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        const glm::mat4 view = ViewMatrix(frame.camera);
        const glm::mat4 proj = ProjectionMatrix(frame.camera);
        const glm::mat4 viewProj = proj * view;
        if (Finite(viewProj)) {
            d.DrawGround(frame, viewProj);
            d.DrawMeshes(frame, viewProj, view, proj);  // the sky after the opaque ones
            d.DrawParticles(frame, viewProj, view);
        }
        d.DrawUi(frame, screenWidth, screenHeight);  // laid out in screen pixels

        if (d.msaaFbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, d.msaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.resolveFbo);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        }
        // Show it: copy the finished picture to the window's own framebuffer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool stretched = width != screenWidth || height != screenHeight;
        glBlitFramebuffer(0, 0, width, height, 0, 0, screenWidth, screenHeight, GL_COLOR_BUFFER_BIT,
                          stretched ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        d.drewFrame = true;
        d.ReportGlErrors("Draw");
    } catch (const std::exception& e) {
        RenderLogError(std::string("Draw failed: ") + e.what());
    }
}

std::vector<std::uint8_t> GlesRenderer::ReadPixels(int width, int height) {
    Impl& d = *impl_;
    width = std::clamp(width, 0, kMaxTargetSize);
    height = std::clamp(height, 0, kMaxTargetSize);
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    if (!d.drewFrame || out.empty()) return out;
    const int w = std::min(width, d.targetWidth), h = std::min(height, d.targetHeight);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    d.ReportGlErrors("ReadPixels");
    // GL reads bottom-up; hand out top-down rows, with the drawn area at the bottom-left.
    for (int y = 0; y < h; ++y) {
        const auto src = rows.begin() + static_cast<std::ptrdiff_t>(y) * w * 4;
        const auto dst = out.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width * 4;
        std::copy_n(src, static_cast<std::ptrdiff_t>(w) * 4, dst);
    }
    return out;
}

}  // namespace zorvi
