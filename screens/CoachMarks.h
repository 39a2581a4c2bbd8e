// Coach marks on the first play: where to drag to move and to look, and which buttons shoot and
// kick. Each stays until its control has been used once, or for the first seconds of play, and
// then never again: the store remembers each one, and the manual's button forgets them.
#pragma once

#include <string>
#include <vector>

#include "input/UIButtonsManager.h"
#include "platform/GameApi.h"

namespace zorvi {

namespace coach {
/// The stored marks already seen, one bit for each use below. A value that is not a set of
/// those bits (a damaged store) reads as none seen.
inline constexpr const char* kKey = "CoachMarks";
inline constexpr int kMove = 1, kLook = 2, kShoot = 4, kKick = 8;
inline constexpr int kAll = kMove | kLook | kShoot | kKick;
/// The bit of a mark's `use`; 0 for a name that is none of them.
int BitOf(const std::string& use);
int Seen(GameContext& game);
/// Shows them all again on the next play. The high score stays.
void Forget(GameContext& game);
}  // namespace coach

/// One mark, as the scene lays it out: what ends it and the parts that point at its controls.
struct CoachMark {
    ZORVI_RECORD(CoachMark)
    static void Describe(RecordBuilder<CoachMark>& r);

    /// "move", "look" (the sticks), "shoot" or "kick" (any of the kick buttons).
    std::string use;
    /// The controls it points at.
    std::vector<ObjectRef> targets;
    /// One glow behind each target.
    std::vector<ObjectRef> halos;
    /// The words, beside the targets on `side` ("above", "left" or "right").
    ObjectRef caption;
    std::string side = "above";
    /// Between the caption and the target nearest it, pointing at that target.
    ObjectRef arrow;
    /// A dot that strokes from the first target's centre by `drag` canvas units and back.
    ObjectRef finger;
    Vec2 drag{0.0f, 0.0f};
};

/// Places its marks on the real controls at the screen size in use, every frame, and hides each
/// for good once its control has been used or `playSeconds` of play have gone by. Draws only:
/// nothing it does reaches the game.
class CoachMarks : public Component {
    ZORVI_COMPONENT(CoachMarks)
public:
    std::vector<CoachMark> marks;
    /// Panels over the play (the game-over card) that the marks give way to.
    std::vector<ObjectRef> hideWith;
    float playSeconds = 10;
    /// The glows' strongest alpha, at the top of their pulse.
    float haloAlpha = 0.55f;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool Used(const CoachMark& mark) const;
    void Show(const CoachMark& mark, bool shown);
    void Place(const CoachMark& mark);

    Ref<UIButtonsManager> uIButtonsManager;
    int seen = 0;      // the bits of the marks gone, as stored
    float played = 0;  // seconds of play (game time) while the marks stood
    float clock = 0;   // real seconds, for the marks' motion
};

/// On the manual's button that shows the marks again: forgets them, says so on its label and
/// clicks.
class CoachMarksButton : public Component {
    ZORVI_COMPONENT(CoachMarksButton)
public:
    Ref<Text> label;
    /// The label while the marks are waiting for the next play.
    std::string armedText;
    void ShowAgain();

protected:
    void Awake() override;
};

}  // namespace zorvi
