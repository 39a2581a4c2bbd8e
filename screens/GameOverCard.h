// What the game-over panel says about the run: its score, the best score, and whether the run
// beat the best that was stored when the play scene loaded.
#pragma once

#include "combat/ScoreBar.h"
#include "platform/GameApi.h"

namespace zorvi {

/// On an object that is shown from the scene's load (the panel itself waits hidden until the
/// end, too late to learn the best the run set out to beat). Keeps `score` and `best` current,
/// so the panel is right in the frame it appears, and shows `newBest` while the score is above
/// the best stored at load.
class GameOverCard : public Component {
    ZORVI_COMPONENT(GameOverCard)
public:
    Ref<ScoreBar> scoreBar;
    Ref<Text> score;
    Ref<Text> best;
    ObjectRef newBest;

protected:
    void Awake() override;
    void Update() override;

private:
    int bestAtLoad = 0;
};

}  // namespace zorvi
