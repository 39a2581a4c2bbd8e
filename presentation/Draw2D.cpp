/*
 * Turns sizes and directions into quads and circles on the render frame, and works out where world
 * points fall on the screen. PlaceOf gives a pixel or a direction, EdgePoint turns a direction
 * into a spot on a border, and Chevron draws an arrowhead there or elsewhere out of Disc calls.
 * Nothing is kept between calls: results depend on the arguments, and pixel y runs upwards.
 */
#include "presentation/Draw2D.h"

#include <algorithm>
#include <cmath>

namespace zorvi::present {

float Unit(const RenderCamera& camera) {
    const float w = float(std::max(1, camera.viewportWidth)) / 1280.0f;
    const float h = float(std::max(1, camera.viewportHeight)) / 720.0f;
    return std::clamp(std::sqrt(w * h), 0.4f, 4.0f);
}

void EdgeGlow(RenderFrame& frame, const Vec3& colour, float alpha, float depth) {
    if (!(alpha > 0.0f) || !(depth > 0.0f)) return;
    const float w = float(frame.camera.viewportWidth), h = float(frame.camera.viewportHeight);
    // Nested frames of a little colour each, thinner ones more often: the edge gets all of
    // them, and the colour thins out smoothly inwards.
    constexpr int kBands = 16;
    // The opacity of one band, chosen so that sixteen on top of each other reach alpha: for 0.5 it
    // is about 0.042. The cap at 0.95 keeps the logarithm away from zero.
    const float each = 1.0f - math::Exp2(math::Log2(1.0f - std::min(alpha, 0.95f)) / float(kBands));
    for (int i = 1; i <= kBands; ++i) {
        const float t = float(i) / kBands;
        // Grows as t to the power 1.5, so the eighth band of sixteen reaches about 35 % of the
        // depth.
        const float d = depth * t * std::sqrt(t);
        const Vec4 c(colour, each);
        frame.AddQuad({0, h - d, w, d}, c);
        frame.AddQuad({0, 0, w, d}, c);
        // The side strips start and stop at d, so one band does not colour the corners twice.
        frame.AddQuad({0, d, d, std::max(0.0f, h - 2 * d)}, c);
        frame.AddQuad({w - d, d, d, std::max(0.0f, h - 2 * d)}, c);
    }
}

void Disc(RenderFrame& frame, Vec2 centre, float diameter, const Vec4& colour) {
    if (!(diameter > 0.0f) || !(colour.a > 0.0f)) return;
    UiQuad& q = frame.AddQuad(
        {centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter}, colour);
    q.circle = true;
}

void Chevron(RenderFrame& frame, Vec2 tip, Vec2 direction, float size, const Vec4& colour) {
    const float len = glm::length(direction);
    if (!(len > 1e-6f) || !(size > 0.0f)) return;
    const Vec2 d = direction / len;
    const Vec2 side(-d.y, d.x);
    const float dot = size * 0.24f;
    constexpr int kDots = 4;
    Disc(frame, tip, dot * 1.1f, colour);
    for (int i = 1; i <= kDots; ++i) {
        const float t = float(i) / kDots;
        // The arms run back 0.55 and out 0.5 of the size: at size 40 the last pair sits 22 pixels
        // behind the tip and 20 to either side.
        const Vec2 back = tip - d * (size * 0.55f * t);
        Disc(frame, back + side * (size * 0.5f * t), dot, colour);
        Disc(frame, back - side * (size * 0.5f * t), dot, colour);
    }
}

ScreenPlace PlaceOf(const RenderCamera& camera, const Vec3& world) {
    ScreenPlace place;
    const float w = float(camera.viewportWidth), h = float(camera.viewportHeight);
    const glm::vec3 s = WorldToScreen(camera, world);
    if (s.z > 0.0f && s.x >= 0.0f && s.x <= w && s.y >= 0.0f && s.y <= h) {
        place.onScreen = true;
        place.pixel = Vec2(s.x, s.y);
        return place;
    }
    // The point in the camera's own axes: x right, y up, z ahead.
    const Quat q = glm::normalize(camera.rotation);
    const Vec3 local = glm::conjugate(q) * (world - camera.position);
    // At 1280x720 this stretches y by 1.78, so that both offsets count relative to the view's own
    // width and height.
    Vec2 d(local.x, local.y * (w / std::max(1.0f, h)));
    if (local.z <= 0.0f) {
        // Behind: turn the way it lies; a marker at the side, not at the top or bottom.
        d.y *= 0.3f;
        // A point straight behind has no side of its own, so it is sent to the right.
        if (std::abs(d.x) < 1e-3f) d.x = 1.0f;
    }
    const float len = glm::length(d);
    place.direction = len > 1e-6f ? d / len : Vec2(0.0f, -1.0f);
    return place;
}

Vec2 EdgePoint(const PixelRect& area, Vec2 direction) {
    const Vec2 c(area.x + area.width * 0.5f, area.y + area.height * 0.5f);
    const float hx = std::max(1.0f, area.width * 0.5f), hy = std::max(1.0f, area.height * 0.5f);
    // The distance along the ray to the side border; the nearer of the two borders wins. For an
    // 800x600 area and direction (0.6, 0.8) that is 667 against 375, so the ray leaves through the
    // top, 225 right of the centre.
    const float tx = std::abs(direction.x) > 1e-6f ? hx / std::abs(direction.x) : 1e9f;
    const float ty = std::abs(direction.y) > 1e-6f ? hy / std::abs(direction.y) : 1e9f;
    return c + direction * std::min(tx, ty);
}

float WorldSizeFor(const RenderCamera& camera, const Vec3& world, float pixels, float least) {
    const float depth = WorldToScreen(camera, world).z;
    if (!(depth > 0.0f)) return least;
    const float tanHalf =
        float(math::Tan(double(camera.fieldOfView) * 0.5 * 3.14159265358979 / 180.0));
    // The height of the view at that depth, shared among the pixels: 90 degrees, depth 10 and 1000
    // pixels give 0.02 a pixel, so 30 pixels need 0.6.
    const float perPixel = 2.0f * depth * tanHalf / float(std::max(1, camera.viewportHeight));
    return std::max(least, pixels * perPixel);
}

}  // namespace zorvi::present
