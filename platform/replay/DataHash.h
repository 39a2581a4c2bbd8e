// Which game a replay belongs to: a hash of everything in the data folder that the simulation
// reads (scenes, templates, clip sets, the sounds' lengths) and of the game's version of its
// code. Textures, models and the sounds' samples are left out, so new art keeps old replays.
#pragma once

#include <optional>
#include <string>

namespace zorvi {

/// 16 hex digits; the same on every build for the same data. JSON files are hashed by their
/// contents (reformatting one changes nothing), sounds by their sample rate, channels and
/// frames. Nothing and `error` when a folder of the data cannot be listed.
std::optional<std::string> SimulationDataHash(const std::string& assetsDir,
                                              const std::string& gameVersion, std::string* error);

}  // namespace zorvi
