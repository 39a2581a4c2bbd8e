// The camera service: a perspective lens on an object, and world-to-viewport conversion.
#pragma once

#include "platform/core/GameContext.h"

namespace zorvi {

/// A perspective camera looking along its object's forward axis. The main camera is the one on
/// the object tagged "MainCamera".
class Camera : public Component {
    ZORVI_COMPONENT(Camera)
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    /// The camera of that engine's active object tagged "MainCamera", or null.
    static Camera* Main(const GameContext& game);

    /// A world point in viewport coordinates: x and y from 0 to 1 across the view from the
    /// bottom-left, z the depth in front of the camera in units (negative behind it).
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    /// Width over height of the screen it draws on.
    float Aspect() const;
};

}  // namespace zorvi
