// The toolkit's palette and sizes: the defaults of the components and the look of the pieces it
// draws itself (drop-down lists, built-in slider and drop-down parts). Soft, light and calm.
#pragma once

#include "platform/math/Math.h"

namespace zorvi::theme {

/// Body text on light surfaces.
inline const Vec4 kText{0.13f, 0.15f, 0.19f, 1.0f};
/// Secondary marks (arrows) on light surfaces.
inline const Vec4 kTextMuted{0.42f, 0.46f, 0.53f, 1.0f};
/// Light surfaces: fields, lists, knobs.
inline const Vec4 kSurface{1.0f, 1.0f, 1.0f, 0.97f};
/// The thin edge drawn around built-in surfaces.
inline const Vec4 kEdge{0.74f, 0.78f, 0.84f, 1.0f};
/// The accent: slider fill, check marks.
inline const Vec4 kAccent{0.29f, 0.56f, 0.93f, 1.0f};
/// The empty part of a slider track.
inline const Vec4 kTrack{0.80f, 0.83f, 0.88f, 1.0f};
/// The selected row of an open drop-down list.
inline const Vec4 kSelectedRow{0.87f, 0.92f, 1.0f, 1.0f};
/// A row under a pressing finger.
inline const Vec4 kPressedRow{0.78f, 0.85f, 0.96f, 1.0f};
/// Soft shadows under floating pieces.
inline const Vec4 kShadow{0.0f, 0.0f, 0.0f, 0.18f};

/// Tint of a control that is held down.
inline const Vec4 kPressedTint{0.80f, 0.82f, 0.86f, 1.0f};
/// Tint of a control that is not interactable.
inline const Vec4 kDisabledTint{0.85f, 0.85f, 0.85f, 0.55f};

/// Corner radius of rounded images and built-in surfaces, in canvas units (pixels on a canvas of
/// constant pixel size), as are the two sizes below.
inline constexpr float kCornerRadius = 12.0f;
/// Text size of components and lists.
inline constexpr float kFontSize = 24.0f;
/// Space between a text and the edge of its field.
inline constexpr float kPadding = 14.0f;
/// Smallest size a best-fit text shrinks to, in pixels.
inline constexpr float kMinFitFontSize = 8.0f;

}  // namespace zorvi::theme
