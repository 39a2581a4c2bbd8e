/*
 * Each frame copies the run's score and the stored best into two texts. The badge is judged
 * against a best read once in Awake, so a new best saved during play cannot hide it.
 */
#include "screens/GameOverCard.h"

#include <algorithm>
#include <cstdio>

#include "screens/settings/Settings.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(GameOverCard)
void GameOverCard::Describe(TypeBuilder<GameOverCard>& t) {
    t.Public(ZF(scoreBar))
        .Public(ZF(score))
        .Public(ZF(best))
        .Public(ZF(newBest))
        .Private(ZF(bestAtLoad));
}

namespace {
// Written only when it changes: play ticks allocate nothing.
void Show(Text* text, int value) {
    if (!text) return;
    // Room for the longest 32-bit value, eleven characters with its sign, and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    if (text->text != digits) text->text = digits;
}

// A damaged store's negative best reads as none.
int StoredBest(GameContext& game) {
    return std::max(0, Prefs::Of(game).GetInt(settings::kHighScore, 0));
}
}  // namespace

void GameOverCard::Awake() {
    bestAtLoad = StoredBest(Game());
}

void GameOverCard::Update() {
    const ScoreBar* bar = scoreBar.Get();
    const int run = bar ? bar->score : 0;
    Show(score.Get(), run);
    Show(best.Get(), StoredBest(Game()));
    // Strictly above: with 500 at load, a run of 500 shows no badge, 501 does.
    if (Object* badge = newBest.Get(); badge && badge->ActiveSelf() != (run > bestAtLoad))
        badge->SetActive(run > bestAtLoad);
}

}  // namespace zorvi
