// A flat, rounded, round or textured rectangle of the user interface.
#pragma once

#include <string>

#include "platform/core/GameContext.h"
#include "platform/ui/Theme.h"
#include "platform/ui/UiEnums.h"

namespace zorvi {

/// A picture: a PNG file of assets/textures, named with its ending; "" for none.
extern const AssetKind kPictureAsset;

/// Draws its object's UiRect. Needs a UiRect on the same object.
class Image : public Component {
    ZORVI_COMPONENT(Image)
public:
    /// RGBA, 0..1; multiplies the texture. Game code may change it at any time.
    Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    /// "rect", "rounded" or "circle" (the largest circle centred in the rect).
    ImageShape shape = ImageShape::Rounded;
    /// Corner radius of the "rounded" shape, in pixels.
    float cornerRadius = theme::kCornerRadius;
    /// PNG file under assets/textures ("" for none); a file that cannot be read draws flat.
    std::string texture;
    /// Whether it catches fingers for the control that owns it.
    bool raycastTarget = true;
};

}  // namespace zorvi
