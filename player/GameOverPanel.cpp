#include "player/GameOverPanel.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(GameOverPanel)
void GameOverPanel::Describe(TypeBuilder<GameOverPanel>& t) {
    t.Method("Retry", &GameOverPanel::Retry);
}

void GameOverPanel::Retry() {
    // Death leaves the clock running, but a pause before it may not have.
    Time::SetTimeScale(1);
    GetObject().GetEngine().LoadScene("GamePlay");
}

}  // namespace zorvi
