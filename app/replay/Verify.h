// ./zorvi verify FILE: a replay played headless to the end of its fight, and one JSON line on
// standard output with what the fight came to. What a leaderboard runs on a submitted score.
#pragma once

#include <memory>
#include <string>

#include "app/Options.h"

namespace zorvi {

/// Reads the replay that options.replayFile names (a file, or a shared link's text) under the
/// rules of the data in use; nothing and `error` (naming the file or the link, and why) when it
/// is refused.
std::shared_ptr<const Replay> LoadReplay(const Options& options, std::string* error);

/// Replays options.replay headless and prints the line; the exit code (0 done, 1 the game could
/// not run it, 2 a fault in its files).
int RunVerify(const Options& options);

}  // namespace zorvi
