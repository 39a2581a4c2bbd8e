// The two stored settings of how the game feels rather than plays: calmer motion and flashes,
// and vibration. The settings pages write them; the presentation layer reads them. Neither
// changes the simulation, so, like the volume, they never reset the high score.
#pragma once

#include "platform/GameApi.h"

namespace zorvi::feel {

inline constexpr const char* kReduceMotionKey = "ReduceMotion";
inline constexpr const char* kVibrationKey = "Vibration";
/// Drop-down indices, as stored: 0 off, 1 on.
inline constexpr int kDefaultReduceMotion = 0;
inline constexpr int kDefaultVibration = 1;

/// The stored choice, or the default when there is none or it is not 0 or 1. Quiet: the
/// presentation's reads must not reach the run's log (the settings page warns when it loads).
inline int ReadChoice(GameContext& game, const char* key, int fallback) {
    const int stored = Prefs::Of(game).GetInt(key, fallback);
    return stored == 0 || stored == 1 ? stored : fallback;
}
inline bool ReduceMotion(GameContext& game) {
    return ReadChoice(game, kReduceMotionKey, kDefaultReduceMotion) == 1;
}
inline bool VibrationOn(GameContext& game) {
    return ReadChoice(game, kVibrationKey, kDefaultVibration) == 1;
}

}  // namespace zorvi::feel
