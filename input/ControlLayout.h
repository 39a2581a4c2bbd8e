// Where the play controls sit for the hand that plays: mirrored side to side, the action buttons
// in one of three sizes, and how see-through idle buttons are. Stored settings, read when the
// play scene starts and again whenever a settings page changes one; the scene's own layout is
// the default. The sticks keep their fixed pixel sizes and capture circles whatever is chosen.
#pragma once

#include <iterator>
#include <vector>

#include "platform/GameApi.h"

namespace zorvi {

namespace controls {

inline constexpr const char* kMirrorKey = "MirrorControls";
inline constexpr const char* kButtonSizeKey = "ButtonSize";
inline constexpr const char* kOpacityKey = "ControlOpacity";
/// Stored as drop-down indices: mirrored 0 off, 1 on; size 0 small, 1 normal, 2 large.
inline constexpr int kDefaultMirror = 0;
inline constexpr int kDefaultButtonSize = 1;
/// The idle buttons' half opacity, the game's look before this was a setting.
inline constexpr float kDefaultOpacity = 0.5f;
inline constexpr float kLowestOpacity = 0.2f;
/// Each size step's scale of the action buttons. Large is as large as they grow and still keep
/// apart, clear of her and the horizon on every screen; small still takes a thumb on a phone.
inline constexpr float kButtonScales[] = {0.85f, 1.0f, 1.1f};
inline constexpr int kButtonSizes = int(std::size(kButtonScales));

/// The stored choices of the engine's preferences; what is missing or damaged reads as the
/// default, quietly (the settings page warns when it loads them).
bool Mirrored(GameContext& game);
int ButtonSize(GameContext& game);
float Opacity(GameContext& game);

}  // namespace controls

/// Lays out the canvas it sits under (its object's parent) as the settings say: mirrored, every
/// element the canvas lays out is reflected across it, and what each holds within it; larger,
/// each of `buttons` grows away from the corner it hangs from.
class ControlLayout : public Component {
    ZORVI_COMPONENT(ControlLayout)
public:
    std::vector<ObjectRef> buttons;

    /// Applies the stored settings now, from the scene's own layout.
    void Apply();

protected:
    void Awake() override;
    void Start() override { Apply(); }

private:
    struct Placed {
        ObjectRef object;
        Vec2 anchorMin, anchorMax, pivot, offset, size;
    };
    // The scene's layout of every element this moves, kept as loaded: working state of the
    // component only, not a field of the scene.
    std::vector<Placed> scene_;
    void Remember(Object& o);
};

}  // namespace zorvi
