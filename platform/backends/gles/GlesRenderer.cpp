// Making the renderer, and a frame: its passes in order, the resolve and the copy to the screen.
#include "platform/backends/gles/GlesRendererImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "platform/render/RenderLog.h"

namespace zorvi {

using namespace gles;

// Makes the renderer and runs its frames, with the GL state they share held in one Impl. Create
// settles the options that Init depends on, calls Init, and wraps the Impl only when that
// succeeds. Draw renders off screen at the scaled size: joints and shadow map first, then ground,
// meshes and particles, then the UI, and last a resolve and a blit to framebuffer 0.
// SetRenderScale only stores a number, which the next Draw turns into a target size.
GlesRenderer::GlesRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlesRenderer::~GlesRenderer() {
    if (impl_) impl_->Release();
}

std::unique_ptr<GlesRenderer> GlesRenderer::Create(const GlesRendererOptions& options,
                                                   std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->fonts = options.fonts ? options.fonts : std::make_shared<FontLibrary>();
    impl->requestedSamples = options.msaaSamples;
    // Init reads shadowMap to decide on a map, so it must be settled first. Without a context
    // glGetString returns null; the name is then empty, and Init reports the missing context.
    impl->shadowMap = [&] {
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return UsesShadowMap(options.shadows, name ? name : "");
    }();
    // NaN would pass through std::clamp unchanged, hence the finite test: 0.1 becomes 0.25, 3
    // becomes 1, NaN becomes 1.
    impl->renderScale =
        std::isfinite(options.renderScale) ? std::clamp(options.renderScale, 0.25f, 1.0f) : 1.0f;
    // Init can stop halfway with some GL objects made, and Impl has no destructor of its own to
    // delete its raw names, so Release runs here.
    if (!impl->Init(error)) {
        impl->Release();
        return nullptr;
    }
    return std::unique_ptr<GlesRenderer>(new GlesRenderer(std::move(impl)));
}

FontLibrary& GlesRenderer::Fonts() {
    return *impl_->fonts;
}
void GlesRenderer::SetLog(Log* log) {
    impl_->log = log;
    if (impl_->fonts) impl_->fonts->SetLog(log);
}
int GlesRenderer::MsaaSamples() const {
    return impl_->samples;
}
float GlesRenderer::RenderScale() const {
    return impl_->renderScale;
}
bool GlesRenderer::ShadowMapOn() const {
    return impl_->shadowMap;
}
void GlesRenderer::SetRenderScale(float scale) {
    if (std::isfinite(scale)) impl_->renderScale = std::clamp(scale, 0.25f, 1.0f);
}

void GlesRenderer::Impl::SetCommon(Program& p, const RenderFrame& f) {
    p.Set("uFogColour", f.fog.colour);
    p.Set("uFogRange", glm::vec2(f.fog.start, f.fog.end));
    p.Set("uCameraPosition", f.camera.position);
    // The shaders normalise this vector, and a zero one has no direction, so a sun shining
    // straight down replaces it.
    p.Set("uSunDirection",
          glm::length(f.sun.direction) > 1e-6f ? f.sun.direction : glm::vec3(0.0f, -1.0f, 0.0f));
    p.Set("uSunColour", f.sun.colour);
    p.Set("uAmbient", f.ambient);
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
        // Joints go up before the shadow pass, because the depth and lit vertex shaders both skin
        // from the joint texture.
        d.UploadJoints(frame);
        d.DrawShadowMap(frame);

        glBindFramebuffer(GL_FRAMEBUFFER, d.msaaFbo ? d.msaaFbo : d.resolveFbo);
        glViewport(0, 0, width, height);
        // glClear obeys the scissor and the write masks, so these are reset before it. LEQUAL lets
        // the sky through at the cleared depth of 1.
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
            // ES 3.0 cannot scale while resolving samples: both rectangles must match, so any
            // stretch waits for the second blit.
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
        RenderLogError(impl_->log, std::string("Draw failed: ") + e.what());
    }
}

// GL can hold several error flags, so the loop empties them all, yet logs just the first ten over
// the renderer's life. GL_INVALID_OPERATION shows as 0x0502.
void GlesRenderer::Impl::ReportGlErrors(const char* where) {
    GLenum e;
    while ((e = glGetError()) != GL_NO_ERROR) {
        if (reportedErrors < 10) {
            ++reportedErrors;
            RenderLogError(
                log, std::string("GL error 0x") +
                         [&] {
                             char buf[16];
                             std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(e));
                             return std::string(buf);
                         }() +
                         " in " + where);
        }
    }
}

}  // namespace zorvi
