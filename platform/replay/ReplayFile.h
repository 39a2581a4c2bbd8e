// A replay: what a run needs to play a fight again exactly (see docs/data-formats.md). One writer,
// EncodeReplay, and one reader, DecodeReplay (ReadReplayFile for files), which refuses anything
// that would not replay as it was recorded, saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/storage/PreferenceStore.h"

namespace zorvi {

/// How a recorded fight ended.
enum class FightEnd {
    GameOver,    // the game-over card showed
    Retry,       // the play scene was loaded again
    Quit,        // another scene was loaded
    Unfinished,  // none of these: the input ran out first
};
/// "gameOver", "retry", "quit", "unfinished".
const char* FightEndName(FightEnd end);

/// What the recording run saw of its fight, kept for lists of replays. Nothing trusts it: a
/// replay's own score is what replaying it gives.
struct ReplaySummary {
    std::int32_t score = 0;
    std::int64_t kills = 0;
    FightEnd ended = FightEnd::Unfinished;
    bool operator==(const ReplaySummary&) const = default;
};

struct Replay {
    /// The layout of the file; another one is refused.
    static constexpr std::uint32_t kFormatVersion = 1;
    /// The most a replay file may hold, and the most its contents may unpack to.
    static constexpr std::size_t kMaxFileBytes = std::size_t(4) << 20;
    static constexpr std::size_t kMaxUnpackedBytes = std::size_t(16) << 20;
    /// The longest fight a replay holds: an hour of ticks.
    static constexpr std::int64_t kMaxTicks = 60 * 60 * 60;

    std::string gameVersion;         // the game's own version of its simulation
    std::string dataHash;            // of what the simulation reads (16 hex digits)
    std::uint64_t seed = 1;          // the seed the recording run was started with
    std::string scene;               // the first scene, loaded at the fight's start
    int width = 1280, height = 720;  // the screen at the start
    /// The screen's safe-area insets at the start (a phone's notch), in pixels: the controls
    /// lie where they lay, so the same touches meet the same controls. Written only when set.
    SafeInsets insets;
    /// The clocks and the random generator as the first scene began to load.
    RunState start;
    /// The stored settings at the start, sorted by key.
    std::vector<PreferenceEntry> settings;
    ReplaySummary summary;
    /// The input as script lines (docs/headless.md), ticks counted from 1, the first tick after
    /// the load; only input events, size and insets lines, ending with the one quit line.
    std::string input;

    /// The ticks the fight lasts: the tick of the quit line.
    std::int64_t Ticks() const;
};

/// What the reading game accepts: its own version and data, its scenes and its settings.
struct ReplayRules {
    struct Setting {
        std::string key;
        bool isInt = false;
        double min = 0, max = 0;  // inclusive
    };
    std::string gameVersion;
    std::string dataHash;
    std::vector<std::string> scenes;
    std::vector<Setting> settings;  // a key not listed here is refused
};

/// Why a replay was refused, by kind, so that callers (and tests) can tell them apart.
enum class ReplayFault {
    None,
    NotAFile,       // not a regular file, or not there
    Oversized,      // over the file cap, or unpacking past its cap
    NotAReplay,     // some other kind of file
    FormatVersion,  // a layout this game does not read
    Truncated,      // ends before its length says
    Damaged,        // a checksum fails, or the contents are not a replay's
    OtherGame,      // made with another version of the game or its data
    Settings,       // settings outside the game's ranges
};

/// A replay refused: the fault (its message begins with the file's name when a file was read)
/// and its kind.
struct ReplayRefusal : Fault {
    ReplayFault kind = ReplayFault::None;
};

/// A replay read, or why it was refused.
using ReplayResult = Result<Replay, ReplayRefusal>;

/// The file's bytes: a 16-byte header, then the contents, compressed.
std::string EncodeReplay(const Replay& replay);

/// Whether a replay's contents are what `rules` accept (what DecodeReplay checks after
/// unpacking); the recorder asks before it keeps a fight.
Result<Done, ReplayRefusal> CheckReplay(const Replay& replay, const ReplayRules& rules);

/// Reads a replay from its bytes.
ReplayResult DecodeReplay(std::string_view bytes, const ReplayRules& rules);

/// Reads the replay in `file`: a regular file (or a link to one) of at most kMaxFileBytes,
/// decoded as DecodeReplay does. Messages begin with the file's name.
ReplayResult ReadReplayFile(const std::string& file, const ReplayRules& rules);

}  // namespace zorvi
