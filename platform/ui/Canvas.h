// The root of a screen-space layer of the user interface.
#pragma once

#include "platform/core/Engine.h"

namespace zorvi {

/// Marks a top-level object as a screen-space layer: it sits at the origin with no rotation and
/// scale 1, so that every element below it has its screen-pixel position (origin bottom-left,
/// depth 0) as its world position. Its rectangle is the whole screen.
class Canvas : public Component {
    ZORVI_COMPONENT(Canvas)
public:
    /// Layers draw by ascending sort order (ties: the earlier created first, below).
    int sortOrder = 0;

    /// Puts the object back at the origin with no rotation and scale 1.
    void ResetTransform();

protected:
    void Awake() override { ResetTransform(); }
};

}  // namespace zorvi
