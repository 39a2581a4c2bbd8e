/*
 * Reads a replay under the game's rules and plays it headless to report its result. LoadReplay
 * must succeed first, since RunVerify reads the replay out of the options without a null test. The
 * run then goes through an ordinary Game, whose FightRecorder tallies the fight, and the tally is
 * printed once the run is over.
 */
#include "app/replay/Verify.h"

#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/Runner.h"
#include "app/replay/FightRecorder.h"
#include "app/replay/GameReplay.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/replay/ReplayLink.h"
#include "platform/storage/PreferenceStore.h"

namespace zorvi {

std::shared_ptr<const Replay> LoadReplay(const Options& options, std::string* error) {
    const auto rules = replays::RulesFor(Game::AssetsDir(options), error);
    if (!rules) return nullptr;
    const bool link = IsReplayLink(options.replayFile);
    std::optional<std::string> bytes;
    if (link) {
        // A shared link's text: the replay is in its fragment.
        bytes = ReplayFromLink(options.replayFile, error);
        // The reason is reworded in place, so a caller sees that the link was at fault and why.
        if (!bytes) {
            if (error) *error = "the link: " + *error;
            return nullptr;
        }
    }
    ReplayResult replay =
        link ? DecodeReplay(*bytes, *rules) : ReadReplayFile(options.replayFile, *rules);
    if (!replay && link) {
        if (error) *error = "the link: " + replay.Error().message;
        return nullptr;
    }
    if (!replay) {
        if (error) *error = replay.Error().message;
        return nullptr;
    }
    return std::make_shared<const Replay>(std::move(replay).Value());
}

int RunVerify(const Options& options) {
    const Replay& replay = *options.replay;
    // Must outlive the run, as the tally and the store are read from it afterwards.
    Game game(options);
    HeadlessOptions run;
    run.scene = replay.scene;
    run.script = ParseScript(replay.input).Value();  // checked as it was read
    run.dumpFile = options.dumpFile;
    const int code = RunHeadless(game.GetEngine(), run);
    // Code 1 prints no result line; other codes, 2 included, still print one and are returned at
    // the end.
    if (code == 1) {
        ReportFatal("the game could not run " + options.replayFile);
        return 1;
    }
    const FightRecorder::Tally& fight = game.Fights().Fight();
    // Whether the pause menu changed a setting during the fight, as the game plays them.
    const std::string started = replays::PlayedSettingsJson(replay.settings);
    // Defaults are filled in on both sides, so storing a default that was absent at the start is
    // no change, while FireRate going from 0.5 to 0.8 is.
    const std::string ended = replays::PlayedSettingsJson(replays::SettingsOf(game.Store()));
    // The ordered type writes the keys in the order they are set here, not sorted.
    nlohmann::ordered_json line;
    line["score"] = fight.score;
    line["kills"] = fight.kills;
    line["ticks"] = fight.ticks;
    line["ended"] = FightEndName(fight.ended);
    // Parsed again so that the settings nest as an object instead of a quoted string.
    line["settings"] = nlohmann::ordered_json::parse(started);
    line["settingsChanged"] = ended != started;
    line["game"] = replay.gameVersion;
    line["data"] = replay.dataHash;
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    return code;
}

}  // namespace zorvi
