// The offscreen targets a frame is drawn into, and reading the finished picture back.
#include "platform/backends/gles/GlesRendererImpl.h"

#include <algorithm>

#include "platform/render/RenderLog.h"

namespace zorvi {

using namespace gles;

// Makes the targets match the given size and does nothing when they already do. resolveFbo is
// single-sampled and is what ReadPixels reads; msaaFbo exists only with more than one sample. On
// failure everything is released, so the next call tries again from scratch.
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
    // Without multisampling the scene is drawn straight into this framebuffer, so it needs depth.
    // Otherwise depth lives in msaaDepth.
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
            RenderLogError(log, "multisampled target incomplete; drawing without MSAA");
            // Set before the nested call, which then takes the single-sample path and can't come
            // back here. The lower count stays for later sizes too.
            samples = 1;
            ReleaseTargets();
            return EnsureTargets(width, height);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        RenderLogError(log, "cannot create a " + std::to_string(width) + "x" +
                                std::to_string(height) + " render target");
        ReleaseTargets();
        return false;
    }
    // Recorded only once everything is complete, so the early return above never accepts
    // half-built targets.
    targetWidth = width;
    targetHeight = height;
    return true;
}

// Can be called at any stage of construction, because GL ignores zero names in deletes. Clearing
// drewFrame stops ReadPixels from reading a fresh target that holds no picture yet.
void GlesRenderer::Impl::ReleaseTargets() {
    glDeleteFramebuffers(1, &msaaFbo);
    glDeleteFramebuffers(1, &resolveFbo);
    const GLuint buffers[] = {msaaColour, msaaDepth, resolveColour, resolveDepth};
    glDeleteRenderbuffers(4, buffers);
    msaaFbo = msaaColour = msaaDepth = resolveFbo = resolveColour = resolveDepth = 0;
    targetWidth = targetHeight = 0;
    drewFrame = false;
}

// Returns width x height RGBA pixels after clamping both to 0..kMaxTargetSize. Without a drawn
// frame they are all zero, and so is any part of the request beyond the target.
std::vector<std::uint8_t> GlesRenderer::ReadPixels(int width, int height) {
    Impl& d = *impl_;
    width = std::clamp(width, 0, kMaxTargetSize);
    height = std::clamp(height, 0, kMaxTargetSize);
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    if (!d.drewFrame || out.empty()) return out;
    // Only the overlap of request and target is read, into a tightly packed buffer whose row
    // length can differ from that of the result.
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
        // Flips the rows: with height 4 and h 2, GL rows 0 and 1 land in output rows 3 and 2,
        // while rows 0 and 1 stay zero.
        const auto dst = out.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width * 4;
        std::copy_n(src, static_cast<std::ptrdiff_t>(w) * 4, dst);
    }
    return out;
}

}  // namespace zorvi
