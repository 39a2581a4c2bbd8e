#include "combat/ScoreBar.h"

#include <algorithm>
#include <limits>

#include "game/HighScore.h"
#include "platform/GameApi.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ScoreBar)
void ScoreBar::Describe(TypeBuilder<ScoreBar>& t) {
    t.Public(ZF(score)).Private(ZF(textMesh));
}

void ScoreBar::Start() {
    textMesh = GetComponent<Text>();
    Show();
}

void ScoreBar::SetScore(int a) {
    // Saturates rather than wrapping round to a negative score.
    const int64_t sum = int64_t(score) + a;
    score = int(
        std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    Show();
    // Another copy of the game may have stored a higher one meanwhile; the store keeps the larger.
    // No stored score is below 0, so a score of 0 or less never needs the store.
    if (score > 0 && ReadHighScore(Game()) < score)
        Prefs::Of(Game()).RaiseInt(kHighScoreKey, score);
}

void ScoreBar::Show() {
    if (Text* t = textMesh.Get()) t->text = math::FormatDigits(score, 20);
}

}  // namespace zorvi
