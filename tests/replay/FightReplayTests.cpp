// Every fight of the play scene is kept as a replay beside the preference file, and a kept
// replay plays the fight again exactly: to the run's own state dump byte for byte, to the same
// objects after a start on the title, and to the same score in ./zorvi verify.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/Game.h"
#include "app/Runner.h"
#include "app/replay/FightRecorder.h"
#include "app/replay/GameReplay.h"
#include "app/replay/Verify.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/core/Engine.h"
#include "platform/replay/Deflate.h"
#include "platform/replay/ReplayShelf.h"
#include "tests/support/Replay.h"

using namespace zorvi;
using namespace zorvi::test;
namespace fs = std::filesystem;

namespace {
// A headless run of the game with its preference file in `folder`; the exit code.
int PlayHeadless(Options options, const fs::path& folder) {
    // The options come by value, so this and the line below change only the copy. A caller can
    // fill in more fields and run the same options again, as several tests do.
    options.headless = true;
    // A replay leaves the preference file as the caller set it, so for such a run `folder` is not
    // used at all.
    if (!options.replay) options.prefsFile = (folder / "prefs.json").string();
    return MakeHeadlessRunner()->Run(
        [](const Options& o) {
            auto game = std::make_unique<Game>(o);
            // This only stops the echo. Messages still reach the engine's log, from which a state
            // dump takes its "log" list.
            game->GetEngine().Log().SetEcho(false);
            return game;
        },
        options);
}

// The replays kept under `folder`, in path order. Files whose names the keeper does not read as
// numbered are passed over.
std::vector<fs::path> Kept(const fs::path& folder) {
    std::vector<fs::path> files;
    // With an error code the iterator comes out empty instead of throwing when "replays" is
    // missing or is a plain file, so "nothing kept" is an empty list.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "replays", ec))
        if (ReplayKeeper::NumberOf(entry.path().filename().string())) files.push_back(entry.path());
    // A directory is listed in no set order. Tests that take kept[0] as the first fight and
    // kept[1] as the second rely on this sort.
    std::sort(files.begin(), files.end());
    return files;
}

// An unreadable file is recorded as a failure here, but ASSERT cannot be used in a function that
// returns a value. The result may therefore be null, and the caller has to stop its own test.
std::shared_ptr<const Replay> Load(const fs::path& file) {
    Options options;
    options.replayFile = file.string();
    std::string error;
    auto replay = LoadReplay(options, &error);
    EXPECT_TRUE(replay) << error;
    return replay;
}

// A copy of the script with every tick moved by `by`, its quit left out, and these lines added.
fs::path ShiftedScript(const fs::path& folder, const std::string& name, const std::string& from,
                       int64_t by, const std::string& more = "") {
    std::istringstream lines(ReadText(from));
    const fs::path script = folder / name;
    std::ofstream out(script);
    for (std::string line; std::getline(lines, line);) {
        // The quit goes because it would end the run at a tick meant for the unshifted script.
        // Blank lines and comments go because they have no leading tick to move.
        if (line.empty() || line[0] == '#' || line.find(" quit") != std::string::npos) continue;
        const size_t space = line.find(' ');
        // The tick is the number before the first space, and the rest is copied with that space:
        // moved by 700, "480 click X" becomes "1180 click X".
        out << std::stoll(line.substr(0, space)) + by << line.substr(space) << '\n';
    }
    // The added lines are written as they stand, so their ticks are already those of the new
    // script and are not moved by `by`.
    out << more;
    return script;
}

// The dump as it would be of another run of the same fight: object ids (creation numbers,
// counted over the whole run) left out, objects by path.
std::map<std::string, std::vector<Json>> ObjectsByPath(const Json& dump) {
    // A std::function, because the lambda calls itself by name. It rebuilds the value and drops
    // "id" at every depth, not only at the top of an object.
    std::function<Json(const Json&)> strip = [&](const Json& j) -> Json {
        if (j.is_object()) {
            Json out = Json::object();
            for (auto it = j.begin(); it != j.end(); ++it)
                if (it.key() != "id") out[it.key()] = strip(it.value());
            return out;
        }
        if (j.is_array()) {
            Json out = Json::array();
            for (const Json& v : j) out.push_back(strip(v));
            return out;
        }
        return j;
    };
    std::map<std::string, std::vector<Json>> objects;
    // Several objects can share a path, so each path holds a list in the dump's order, and
    // comparing two lists also compares that order.
    for (const Json& o : dump["objects"]) objects[o["path"]].push_back(strip(o));
    return objects;
}

// The tick at whose end the play scene loads when the title is played with `script`.
int64_t PlayLoadsAfter(const fs::path& script, const fs::path& folder) {
    fs::create_directories(folder);
    Options options;
    options.headless = true;
    options.prefsFile = (folder / "prefs.json").string();
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    ScriptPlayer player(engine, LoadScript(script.string()).Value());
    engine.LoadScene(Game::DefaultScene());
    engine.Tick();
    // The loop gives up after 3600 ticks and returns -1, which the caller must check before using
    // the result as an offset.
    for (int64_t tick = 1; tick <= 60 * 60; ++tick) {
        player.BeforeTick(tick);
        engine.Tick();
        player.AfterTick(tick);
        // The engine's own clock is returned and not the loop's counter, since this is the number
        // a replay's start tick is compared with.
        if (engine.ActiveSceneName() == "GamePlay") return engine.Clock().tick;
    }
    return -1;
}

std::string Names(const std::vector<fs::path>& files) {
    std::string names;
    for (const auto& f : files) names += f.filename().string() + " ";
    return names;
}
}  // namespace

// Three runs: the first shows how long the fight lasts, the second plays the same input but stops
// and dumps at that tick, and the third plays the kept file. The last two dumps must be equal.
TEST(FightReplay, AKeptFightReplaysToTheRunsOwnFinalDumpByteForByte) {
    OwnFolder folder;
    Options options;
    options.scene = "GamePlay";
    options.inputFile = ZORVI_SCRIPTS_DIR "/fight.txt";
    ASSERT_EQ(PlayHeadless(options, folder.path), 0);
    const auto kept = Kept(folder.path);
    ASSERT_EQ(kept.size(), 1u) << Names(kept);
    const auto replay = Load(kept[0]);
    ASSERT_TRUE(replay);
    // The fight ends where the game-over card shows, three seconds after her death.
    EXPECT_EQ(replay->summary.ended, FightEnd::GameOver);
    EXPECT_EQ(replay->summary.score, 300);
    EXPECT_EQ(replay->summary.kills, 3);
    EXPECT_GT(replay->Ticks(), 4450);
    EXPECT_LT(replay->Ticks(), 4650);
    EXPECT_EQ(replay->scene, "GamePlay");
    // The scene is loaded directly, so the fight starts with the run. Only for that reason can its
    // length serve below as the absolute tick to stop at.
    EXPECT_EQ(replay->start.clock.tick, 0);

    // The same run stopped at that tick, on a store as empty as the first one.
    const fs::path played = folder.path / "played";
    fs::create_directories(played);
    options.ticks = replay->Ticks();
    options.dumpFile = (played / "dump.json").string();
    ASSERT_EQ(PlayHeadless(options, played), 0);
    // Read before the replay runs, so that the check at the end shows whether the replay wrote to
    // the player's store.
    const std::string prefs = ReadText(folder.path / "prefs.json");

    // Fresh options: neither scene nor input file is given, so both have to come from the replay.
    Options replayed;
    replayed.replay = replay;
    replayed.dumpFile = (folder.path / "replayed.json").string();
    ASSERT_EQ(PlayHeadless(replayed, folder.path), 0);
    const std::string a = ReadText(options.dumpFile), b = ReadText(replayed.dumpFile);
    // Two empty texts would compare equal and let the next check pass without any dump.
    ASSERT_FALSE(a.empty());
    // Compared inside EXPECT_TRUE so that a failure prints this message and not two whole state
    // dumps.
    EXPECT_TRUE(a == b) << "the replay's final dump differs from the run's";
    // It played on a store of its own and kept nothing.
    EXPECT_EQ(ReadText(folder.path / "prefs.json"), prefs);
    EXPECT_EQ(Kept(folder.path), kept);
}

TEST(FightReplay, ANotchedScreenAndItsTurnReplayWhereTheControlsLay) {
    // A phone with its notch on the left as the fight loads, turned over mid-fight.
    OwnFolder folder;
    // The 96 stands first here and second in the script's line for tick 1000, which is how the
    // notch changes sides.
    const SafeInsets notch{96, 0, 0, 18.5f};
    const fs::path script = ShiftedScript(folder.path, "turned.txt", ZORVI_SCRIPTS_DIR "/fight.txt",
                                          0, "1000 insets 0 96 0 18.5\n");
    Options options;
    options.headless = true;
    options.prefsFile = (folder.path / "prefs.json").string();
    const fs::path played = folder.path / "played.json";
    {
        // The game is driven by hand because the insets must be set before the scene loads, and
        // PlayHeadless offers no moment for that.
        Game game(options);
        Engine& engine = game.GetEngine();
        engine.Log().SetEcho(false);
        engine.SetSafeInsets(notch);
        ScriptPlayer player(engine, LoadScript(script.string()).Value());
        engine.LoadScene("GamePlay");
        engine.Tick();
        // The first nine ticks run whatever InFight says, giving the fight time to begin. After
        // that the loop stops as soon as the fight is over, so the dump is of that very tick.
        // 20000 only bounds a fight that does not end.
        for (int64_t tick = 1; tick < 20000 && (tick < 10 || game.Fights().InFight()); ++tick) {
            player.BeforeTick(tick);
            engine.Tick();
        }
        ASSERT_FALSE(game.Fights().InFight());
        ASSERT_TRUE(WriteStateDump(engine, played.string()));
    }
    const auto kept = Kept(folder.path);
    ASSERT_EQ(kept.size(), 1u) << Names(kept);
    const auto replay = Load(kept[0]);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->insets, notch);
    // The line breaks on both sides make this match a whole line; without the first one a tick
    // such as 11000 would match too.
    EXPECT_NE(replay->input.find("\n1000 insets 0 96 0 18.5\n"), std::string::npos)
        << replay->input;

    Options replayed;
    replayed.replay = replay;
    replayed.dumpFile = (folder.path / "replayed.json").string();
    ASSERT_EQ(PlayHeadless(replayed, folder.path), 0);
    EXPECT_TRUE(ReadText(played) == ReadText(replayed.dumpFile))
        << "the replay's final dump differs from the notched run's";
    // Without them the controls lie elsewhere and the same touches play another fight.
    auto flat = std::make_shared<Replay>(*replay);
    // Only the starting insets are cleared, and the input still holds the turn at tick 1000. That
    // the dumps now differ shows that the equality above depends on the recorded insets.
    flat->insets = {};
    replayed.replay = flat;
    ASSERT_EQ(PlayHeadless(replayed, folder.path), 0);
    EXPECT_FALSE(ReadText(played) == ReadText(replayed.dumpFile));
}

TEST(FightReplay, AFightAfterTheTitleReplaysToTheSameObjectsAndSounds) {
    OwnFolder folder;
    // From the title through the loading screen into play; the fight script's touches follow
    // once play has loaded, so that its clocks and random draws come from a run well under way.
    const fs::path start = folder.path / "start.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next line reads it.
    std::ofstream(start) << "200 click /UI/StartScreen/StartButton\n";
    const int64_t load = PlayLoadsAfter(start, folder.path / "probe");
    // The click comes at tick 200, so play can only load later. This also catches the -1 of a
    // scene that did not load.
    ASSERT_GT(load, 200);
    Options options;
    const fs::path fight =
        ShiftedScript(folder.path, "fight.txt", ZORVI_SCRIPTS_DIR "/fight.txt", load);
    // The title's click comes first and the fight's lines are all moved past `load`, so the joined
    // script stays in order of ticks.
    const std::string script = ReadText(start) + ReadText(fight);
    // ShiftedScript left out the script's own quit, so the run needs a new one, set far enough
    // after the load for the fight to end first.
    std::ofstream(folder.path / "whole.txt") << script << load + 12000 << " quit\n";
    options.inputFile = (folder.path / "whole.txt").string();
    ASSERT_EQ(PlayHeadless(options, folder.path), 0);
    const auto kept = Kept(folder.path);
    ASSERT_EQ(kept.size(), 1u) << Names(kept);
    const auto replay = Load(kept[0]);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->start.clock.tick, load);
    EXPECT_EQ(replay->summary.ended, FightEnd::GameOver);

    // Ticks() counts from the start of the fight, while script ticks count from the start of the
    // run: a load at 700 and a fight of 4500 ticks would end at 5200.
    const int64_t end = load + replay->Ticks();
    // This overwrites the script that options.inputFile already names, so the next run plays the
    // same input and dumps at the fight's last tick.
    std::ofstream(folder.path / "whole.txt")
        << script << end << " dump " << (folder.path / "played.json").string() << "\n";
    // Another folder gives this run a store without the score and the kept fight of the first, so
    // that it starts out the same.
    ASSERT_EQ(PlayHeadless(options, folder.path / "again"), 0);
    Options replayed;
    replayed.replay = replay;
    replayed.dumpFile = (folder.path / "replayed.json").string();
    ASSERT_EQ(PlayHeadless(replayed, folder.path), 0);

    const Json a = Json::parse(ReadText(folder.path / "played.json"));
    const Json b = Json::parse(ReadText(replayed.dumpFile));
    EXPECT_EQ(a["tick"], b["tick"]);
    EXPECT_EQ(a["time"], b["time"]);
    EXPECT_EQ(a["realTime"], b["realTime"]);
    EXPECT_EQ(a["prefs"], b["prefs"]);
    auto objectsA = ObjectsByPath(a), objectsB = ObjectsByPath(b);
    // The log overlay shows the title's messages only in the run that passed the title.
    objectsA.erase("/Log Overlay/DebugMessage");
    objectsB.erase("/Log Overlay/DebugMessage");
    // The sizes must be checked first: the loop goes through A's paths only and would not notice
    // an object that exists in B alone. A path missing from B yields an empty list and fails
    // there.
    ASSERT_EQ(objectsA.size(), objectsB.size());
    for (const auto& [path, list] : objectsA) EXPECT_TRUE(list == objectsB[path]) << path;
    // The run from the title also made sounds before play loaded, which the replay cannot have, so
    // only those after `load` are compared.
    auto fightSounds = [&](const Json& dump) {
        Json sounds = Json::array();
        for (const Json& s : dump["sounds"])
            if (s["tick"].get<int64_t>() > load) sounds.push_back(s);
        return sounds;
    };
    // Without this, two empty lists would count as the same sounds.
    EXPECT_GT(fightSounds(a).size(), 10u);
    EXPECT_EQ(fightSounds(a), fightSounds(b));
}

TEST(FightReplay, ARetryAndAQuitEachEndAFightThatReplaysToTheSameEnd) {
    OwnFolder folder;
    // Pause once play has begun and retry; in the second fight pause and quit.
    const fs::path script = folder.path / "script.txt";
    std::ofstream(script) << "470 keyDown escape\n471 keyUp escape\n"
                             "480 click /UI/PauseMenu/Menu/RetryButton\n"
                             "1050 keyDown escape\n1051 keyUp escape\n"
                             "1060 click /UI/PauseMenu/Menu/QuitButton\n"
                             "1200 quit\n";
    Options options;
    options.scene = "GamePlay";
    options.inputFile = script.string();
    ASSERT_EQ(PlayHeadless(options, folder.path), 0);
    const auto kept = Kept(folder.path);
    ASSERT_EQ(kept.size(), 2u) << Names(kept);
    // In the order in which the fights were played, which is also the order Kept gives the files.
    const FightEnd ends[] = {FightEnd::Retry, FightEnd::Quit};
    for (int k = 0; k < 2; ++k) {
        const auto replay = Load(kept[k]);
        ASSERT_TRUE(replay);
        EXPECT_EQ(replay->summary.ended, ends[k]);
        Options replayed;
        replayed.headless = true;
        replayed.replay = replay;
        // The game is built here and not through PlayHeadless, which returns only an exit code, so
        // that its fight and scene can be read after the run.
        Game game(replayed);
        game.GetEngine().Log().SetEcho(false);
        HeadlessOptions run;
        run.scene = replay->scene;
        run.script = ParseScript(replay->input).Value();
        ASSERT_EQ(RunHeadless(game.GetEngine(), run), 0);
        EXPECT_EQ(game.Fights().Fight().ended, ends[k]);
        EXPECT_EQ(game.Fights().Fight().ticks, replay->Ticks());
        // The replay carries out the ending too: a retry loads the play scene again, and a quit
        // leaves it for the author screen.
        EXPECT_EQ(game.GetEngine().ActiveSceneName(), k == 0 ? "GamePlay" : "AuthorScreen");
    }
    // The second fight began where the first ended, a run well under way.
    EXPECT_EQ(Load(kept[1])->start.clock.tick, Load(kept[0])->Ticks());
}

TEST(FightReplay, AFightThatCannotBeKeptSaysSoOnceAndTheGamePlaysOn) {
    // `prepare` sets up the obstacle in an empty folder before the run, and `says` is the reason
    // expected in the log.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        const char* says;
    } cases[] = {
        {"a file where the folder would be",
         [](const fs::path& f) { std::ofstream(f / "replays") << "mine"; }, "is not a folder"},
        {"settings outside the game's ranges",
         [](const fs::path& f) {
             std::ofstream(f / "prefs.json")
                 << R"({"values": {"FireRate": {"float": 9}}, "version": 1})";
         },
         "\"FireRate\" is 9, outside 0 to 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnFolder folder;
        c.prepare(folder.path);
        const fs::path script = folder.path / "script.txt";
        // The retry makes this a run of two fights, neither of which can be kept, so a single log
        // line shows that the notice is not repeated.
        std::ofstream(script) << "470 keyDown escape\n471 keyUp escape\n"
                                 "480 click /UI/PauseMenu/Menu/RetryButton\n"
                                 "1200 quit\n";
        Options options;
        options.scene = "GamePlay";
        options.inputFile = script.string();
        options.dumpFile = (folder.path / "dump.json").string();
        ASSERT_EQ(PlayHeadless(options, folder.path), 0);
        const Json dump = Json::parse(ReadText(options.dumpFile));
        // The run got as far as its own quit at 1200, so the failure to keep a fight did not end
        // it early.
        EXPECT_EQ(dump["tick"], 1200);
        int lines = 0;
        for (const Json& entry : dump["log"]) {
            const std::string message = entry["message"];
            // rfind from position 0 tests for a prefix: it gives 0 only when the message starts
            // with this text.
            if (message.rfind("this fight is not kept: ", 0) != 0) continue;
            ++lines;
            EXPECT_EQ(entry["source"], "replays");
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
        EXPECT_EQ(lines, 1);
        EXPECT_TRUE(Kept(folder.path).empty());
    }
}

TEST(FightReplay, VerifyPrintsWhatTheFightCameToOrExitsTwoWithWhyItDoesNotReplay) {
    OwnFolder folder;
    Options options;
    options.scene = "GamePlay";
    options.inputFile = ZORVI_SCRIPTS_DIR "/fight.txt";
    ASSERT_EQ(PlayHeadless(options, folder.path), 0);
    const auto kept = Kept(folder.path);
    ASSERT_EQ(kept.size(), 1u);
    const auto replay = Load(kept[0]);

    // The replay as another version of the game would have written it, and damaged.
    Replay other = *replay;
    // The changed replay is encoded anew, so it is a well-formed file that must be refused for its
    // data hash, not as damaged.
    other.dataHash = "0000000000000000";
    std::ofstream(folder.path / "other.zorvi-replay", std::ios::binary) << EncodeReplay(other);
    std::string damaged = ReadText(kept[0]);
    // Flips one bit of the third byte from the end. The byte is sure to change and the length
    // stays the same, so only the checksum can tell.
    damaged[damaged.size() - 3] ^= 0x20;
    std::ofstream(folder.path / "damaged.zorvi-replay", std::ios::binary) << damaged;

    struct Case {
        fs::path file;
        int exit;
        const char* says;  // on stderr
    } cases[] = {
        {kept[0], 0, ""},
        {folder.path / "other.zorvi-replay", 2,
         "this replay was made with another version of the game"},
        {folder.path / "damaged.zorvi-replay", 2, "damaged: its checksum does not match"},
        {folder.path, 2, "is a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const std::string out = (folder.path / "out.txt").string();
        const std::string err = (folder.path / "err.txt").string();
        // Verify is tested as a user would run it, in a process of its own, because its exit code
        // and its two output streams are what it promises.
        const pid_t child = ::fork();
        if (child == 0) {
            // The streams are redirected in the child before execl, and the new program inherits
            // them.
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            ::setenv("ALSOFT_DRIVERS", "null", 1);
            ::execl(ZORVI_EXECUTABLE, ZORVI_EXECUTABLE, "--verify", c.file.c_str(),
                    static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves the child without running the test
            // program's exit handlers, and 127 is none of the codes expected above.
            _exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal has no exit code to read, so the test stops here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exit);
        const std::string said = ReadText(err), printed = ReadText(out);
        if (c.exit == 0) {
            // One line of JSON, and what the fight came to.
            ASSERT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
            const Json line = Json::parse(printed);
            EXPECT_EQ(line["score"], 300);
            EXPECT_EQ(line["kills"], 3);
            EXPECT_EQ(line["ticks"], replay->Ticks());
            EXPECT_EQ(line["ended"], "gameOver");
            // The run began on an empty store, so these are the game's defaults, and
            // settingsChanged below is false for the same reason.
            EXPECT_EQ(line["settings"]["FireRate"], 0.5);
            EXPECT_EQ(line["settings"]["AimSpeed"], 0.7);
            EXPECT_EQ(line["settings"]["ShootType"], 0);
            EXPECT_EQ(line["settingsChanged"], false);
            EXPECT_EQ(line["data"], replay->dataHash);
            EXPECT_EQ(line["game"], replays::kGameVersion);
        } else {
            // A refused replay leaves stdout empty, so a program reading the JSON line gets
            // nothing to misread; the reason and the file's path go to stderr.
            EXPECT_TRUE(printed.empty()) << printed;
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            EXPECT_NE(said.find(c.file.string()), std::string::npos) << said;
        }
    }
}

TEST(FightReplay, TheSettingsRangesAreThoseOfTheControlsInBothSettingsScreens) {
    // Each slider's and the drop-down's range in the scenes' data, by the setting's key.
    const std::map<std::string, std::string> controls = {
        {"FireRate", "FireRateSlider"},       {"BulletSpeed", "BulletSpeedSlider"},
        {"BulletPower", "BulletPowerSlider"}, {"AimSpeed", "AimSpeedSlider"},
        {"SpawnRate", "SpawnRateSlider"},     {"MaxNumber", "MaxNumberSlider"},
        {"Volume", "VolumeSlider"},           {"ShootType", "ShootTypeDropdown"},
    };
    for (const char* scene : {"GamePlay", "StartScreen"}) {
        const Json data =
            Json::parse(ReadText(std::string(ZORVI_ASSETS_DIR "/scenes/") + scene + ".json"));
        std::map<std::string, std::pair<double, double>> ranges;
        // Goes through the whole scene and notes the range of each named object with a slider or
        // drop-down. Ranges are stored by object name, so of two objects with one name the later
        // would count.
        std::function<void(const Json&)> walk = [&](const Json& j) {
            if (j.is_object()) {
                if (j.contains("name") && j.contains("components"))
                    for (const Json& c : j["components"]) {
                        // A component's values may lie under "fields" or directly in the
                        // component, and both forms are read.
                        const Json& f = c.contains("fields") ? c["fields"] : c;
                        if (c["type"] == "Slider")
                            ranges[j["name"]] = {f.value("minValue", 0.0),
                                                 f.value("maxValue", 1.0)};
                        // A drop-down's value is the index of its option, so three options give
                        // the range 0 to 2.
                        if (c["type"] == "Dropdown" && f.contains("options"))
                            ranges[j["name"]] = {0.0, double(f["options"].size() - 1)};
                    }
                for (auto it = j.begin(); it != j.end(); ++it) walk(it.value());
            } else if (j.is_array()) {
                for (const Json& v : j) walk(v);
            }
        };
        walk(data);
        for (const auto& setting : replays::Settings()) {
            // The high score is kept among the settings, but no control in the table sets it.
            if (setting.key == "HighScore") continue;
            SCOPED_TRACE(std::string(scene) + " " + setting.key);
            // `at` throws for a key the table lacks, so a newly added setting fails this test
            // until its control is listed.
            const auto range = ranges.find(controls.at(setting.key));
            ASSERT_NE(range, ranges.end());
            EXPECT_EQ(range->second.first, setting.min);
            EXPECT_EQ(range->second.second, setting.max);
        }
    }
}
