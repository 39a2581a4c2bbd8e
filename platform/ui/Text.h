// A run of text of the user interface, drawn with DejaVu Sans inside its object's UiRect.
#pragma once

#include <string>

#include "platform/core/GameContext.h"
#include "platform/ui/Theme.h"
#include "platform/ui/UiEnums.h"

namespace zorvi {

class FontLibrary;

/// Draws `text` inside its object's UiRect. Game code may write `text` every frame: measuring
/// is cached and repeated only when something that changes the result changes.
class Text : public Component {
    ZORVI_COMPONENT(Text)
public:
    /// UTF-8; "\n" breaks lines.
    std::string text;
    /// Em size in pixels (drawn at whole pixels).
    float fontSize = theme::kFontSize;
    /// RGBA, 0..1.
    Vec4 colour = theme::kText;
    /// The bold face.
    bool bold = false;
    /// Placement of the lines in the rect: "upperLeft" ... "middleCenter" ... "lowerRight".
    TextAlignment alignment = TextAlignment::MiddleCenter;
    /// Breaks lines wider than the rect at spaces.
    bool wrap = true;
    /// Whether it catches fingers (labels normally let them through).
    bool raycastTarget = false;
    /// Shrinks the size (down to 8 px) until the text fits its rect.
    bool bestFit = false;
    /// Colour of a soft drop shadow; alpha 0 draws none.
    Vec4 shadowColour{0.0f, 0.0f, 0.0f, 0.0f};

    /// Size of the laid-out text (wrapped at the rect's width if `wrap`); zero without fonts.
    Vec2 PreferredSize() const;
    /// The size it is drawn at: `fontSize`, or smaller to fit when `bestFit`.
    float DrawnFontSize() const;
    /// `fontSize` in pixels: times the canvas's scale factor.
    float ScaledFontSize() const;

private:
    FontLibrary* Fonts() const;

    struct MeasureCache {
        bool valid = false;
        std::string text;
        float fontSize = 0, width = 0, height = 0;
        bool bold = false, wrap = false;
        float result[2] = {0, 0};
    };
    mutable MeasureCache measured_;
    mutable MeasureCache fitted_;
};

}  // namespace zorvi
