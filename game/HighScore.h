// The stored high score, as the score bar and the title screen read it.
#pragma once

#include <sstream>
#include <string>

#include "platform/GameApi.h"

namespace zorvi {

inline constexpr const char* kHighScoreKey = "HighScore";

/// The stored high score; 0 when there is none, and 0 with a warning when what is stored is not a
/// whole number of 0 or more (a damaged store, like a damaged setting). The first points scored
/// then replace it.
inline int ReadHighScore(GameContext& game) {
    const Prefs prefs = Prefs::Of(game);
    if (!prefs.HasKey(kHighScoreKey)) return 0;
    const int stored = prefs.GetInt(kHighScoreKey, 0);
    // A float in its place reads as whichever fallback is asked for.
    const bool whole = stored == prefs.GetInt(kHighScoreKey, 1);
    if (whole && stored >= 0) return stored;
    std::ostringstream value;
    if (whole)
        value << stored;
    else
        value << prefs.GetFloat(kHighScoreKey, 0.0f);
    game.Log().Warning("stored setting \"" + std::string(kHighScoreKey) + "\" = " + value.str() +
                       " is not a whole number of 0 or more; using 0");
    return 0;
}

}  // namespace zorvi
