// The running score on screen, and the keeper of the stored high score.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class ScoreBar : public Component {
    ZORVI_COMPONENT(ScoreBar)
public:
    int score = 0;

    /// Adds points, shows them and stores a beaten high score at once.
    void SetScore(int a);

protected:
    void Start() override;

private:
    void Show();

    Ref<Text> textMesh;
};

}  // namespace zorvi
