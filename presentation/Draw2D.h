// Screen-space shapes of the feedback, built from the renderer's quads and circles.
#pragma once

#include "platform/GameApi.h"

namespace zorvi::present {

/// Pixels per unit of a 1280x720 layout at this screen size (balanced between width and
/// height, like the canvases): 1 at 1280x720, about 0.56 at 800x360.
float Unit(const RenderCamera& camera);
inline float Unit(const RenderFrame& frame) {
    return Unit(frame.camera);
}

/// A glow along every edge of the screen, strongest at the edge, fading over `depth` pixels.
void EdgeGlow(RenderFrame& frame, const Vec3& colour, float alpha, float depth);

/// An arrowhead of dots with its tip at `tip`, pointing along `direction` (a unit vector in
/// screen pixels, y up), `size` pixels long.
void Chevron(RenderFrame& frame, Vec2 tip, Vec2 direction, float size, const Vec4& colour);

/// A filled circle of `diameter` pixels centred on `centre`.
void Disc(RenderFrame& frame, Vec2 centre, float diameter, const Vec4& colour);

/// Where a world point lies for the camera: `onScreen` with its pixel position, or else the
/// screen direction towards it (a unit vector, y up) for a marker at the edge.
struct ScreenPlace {
    bool onScreen = false;
    Vec2 pixel{0.0f};
    Vec2 direction{0.0f, 1.0f};
};
ScreenPlace PlaceOf(const RenderCamera& camera, const Vec3& world);

/// The point where a ray from the centre of `area` along `direction` leaves it.
Vec2 EdgePoint(const PixelRect& area, Vec2 direction);

/// World size of something that should look `pixels` tall at `world` (at least `least`).
float WorldSizeFor(const RenderCamera& camera, const Vec3& world, float pixels, float least);

}  // namespace zorvi::present
