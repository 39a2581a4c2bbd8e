/*
 * Maintains a frame's draw lists and turns its camera into matrices. AddQuad and AddText append to
 * the same ui list and return a reference into it, which the next append may invalidate, so tweaks
 * must come first. WorldToScreen sends a point through ViewMatrix and then ProjectionMatrix, so
 * its results follow the same camera limits as the projection.
 */
#include "platform/render/RenderFrame.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace zorvi {

void RenderFrame::ClearDraws() {
    meshes.clear();
    joints.clear();
    particles.clear();
    ui.clear();
}

UiQuad& RenderFrame::AddQuad(const PixelRect& rect, const glm::vec4& colour, float cornerRadius) {
    UiQuad q;
    q.rect = rect;
    q.colour = colour;
    q.cornerRadius = cornerRadius;
    return std::get<UiQuad>(ui.emplace_back(q));
}

UiText& RenderFrame::AddText(std::string text, const PixelRect& rect, float fontSize,
                             const glm::vec4& colour, HAlign h, VAlign v) {
    UiText t;
    t.text = std::move(text);
    t.rect = rect;
    t.fontSize = fontSize;
    t.colour = colour;
    t.hAlign = h;
    t.vAlign = v;
    return std::get<UiText>(ui.emplace_back(std::move(t)));
}

glm::mat4 ViewMatrix(const RenderCamera& camera) {
    // The conjugate equals the inverse only for a unit quaternion, hence the normalising.
    const glm::quat q = glm::normalize(camera.rotation);
    return glm::mat4_cast(glm::conjugate(q)) * glm::translate(glm::mat4(1.0f), -camera.position);
}

glm::mat4 ProjectionMatrix(const RenderCamera& camera) {
    const float aspect = camera.viewportHeight > 0 ? static_cast<float>(camera.viewportWidth) /
                                                         static_cast<float>(camera.viewportHeight)
                                                   : 1.0f;
    const float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
    const float nearClip = std::max(camera.nearClip, 1e-4f);
    // Keeps far beyond near, as the projection divides by their difference: near 0.3 with far 0
    // gives 0.3003.
    const float farClip = std::max(camera.farClip, nearClip * 1.001f);
    // Left-handed: camera space +z goes into the screen and +x stays on the right.
    return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 1e-4f), nearClip, farClip);
}

glm::vec3 WorldToScreen(const RenderCamera& camera, const glm::vec3& world) {
    const glm::vec4 view = ViewMatrix(camera) * glm::vec4(world, 1.0f);
    const glm::vec4 clip = ProjectionMatrix(camera) * view;
    // Here w equals the view depth, so a point level with or behind the camera gets x and y of 0
    // instead of a division by zero or a mirrored position.
    if (clip.w <= 1e-6f) return {0.0f, 0.0f, view.z};
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(camera.viewportWidth),
            (ndc.y * 0.5f + 0.5f) * static_cast<float>(camera.viewportHeight), view.z};
}

}  // namespace zorvi
