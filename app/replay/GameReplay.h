// What replays are in this game: its version of the simulation, the settings a replay starts
// from and their ranges, the scene a fight is played in, and the rules a replay is read by.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/replay/ReplayFile.h"

namespace zorvi {

class PreferenceStore;

namespace replays {

/// The game's version of its simulation, hashed with its data into every replay. Raise it with
/// any change of the code that makes the same input play differently (the fight script's state
/// dump changes), so that older replays are refused rather than replayed wrong.
inline constexpr const char* kGameVersion = "1";

/// The scene whose plays are the fights that are kept.
inline constexpr const char* kFightScene = "GamePlay";

/// The stored settings a fight starts from, with the ranges of the controls that set them in the
/// scenes' data (and the high score, which any score may set).
const std::vector<ReplayRules::Setting>& Settings();

/// The rules a replay must meet in this game with the data in `assetsDir`: the data's hash is
/// worked out once per folder. Nothing and `error` when the data cannot be read.
std::optional<ReplayRules> RulesFor(const std::string& assetsDir, std::string* error);

/// The store's values of the settings above, as a replay keeps them (a value of another type
/// than the game's is left out: the game reads its default then).
std::vector<PreferenceEntry> SettingsOf(const PreferenceStore& store);

/// The settings a fight was played at, each the stored value or the game's default, as
/// `{"FireRate": 0.5, ...}` (the high score left out).
std::string PlayedSettingsJson(const std::vector<PreferenceEntry>& stored);

}  // namespace replays
}  // namespace zorvi
