// The input script and a scripted headless run of the fixture scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/backends/headless/Script.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/StateDump.h"
#include "platform/testing/Spinner.h"

using namespace zorvi;

// Feeds lines out of tick order and in both old and new forms, and compares the commands as text
// after sorting.
TEST(Script, ReadsEventsInTheirTextFormOlderLinesAndPathsToTheEndOfTheLine) {
    const Result<Script> script = ParseScript(
        "# comment\n"
        "5 touchUp 2\n"
        "3 down 2 10.5 20   # trailing comment\n"
        "3 key Escape down\n"
        "4 keyDown LeftShift\n"
        "4 touchCancel 7\n"
        "4 focusLost\n"
        "6 size 800 600\n"
        "7 click /Canvas/Fill Area/Fill\n"
        "8 dump out dir/state 1.json\n"
        "9 quit\n");
    ASSERT_TRUE(script) << script.Error().message;
    using K = ScriptCommand::Kind;
    std::vector<std::pair<K, std::string>> got;
    // Events are compared through FormatInputEvent, so "down 2 10.5 20" must come out as
    // touchDown. Size and quit have no text and give an empty string.
    for (const ScriptCommand& c : script->commands)
        got.emplace_back(c.kind, c.kind == K::Event ? FormatInputEvent(c.event) : c.text);
    const std::vector<std::pair<K, std::string>> want = {
        {K::Event, "touchDown 2 10.5 20"},  // sorted by tick, file order within one
        {K::Event, "keyDown escape"},
        {K::Event, "keyDown leftshift"},
        {K::Event, "touchCancel 7"},
        {K::Event, "focusLost"},
        {K::Event, "touchUp 2"},
        {K::Size, ""},
        {K::Click, "/Canvas/Fill Area/Fill"},
        {K::Dump, "out dir/state 1.json"},
        {K::Quit, ""},
    };
    EXPECT_EQ(got, want);
    // Six events sort before it, so the size command has index 6.
    EXPECT_EQ(script->commands[6].width, 800);
    EXPECT_EQ(script->LastTick(), 9);
    // The 7 comes from touchCancel: a cancelled touch counts like the others.
    EXPECT_EQ(script->LargestFinger(), 7);
}

// Pairs a faulty script with its exact message, so a change of wording in Script.cpp has to be
// made here as well.
TEST(Script, FaultsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Most entries are one line long. Those with more show that blank lines are counted, and that
    // a fault names the line in the file and not the position after sorting.
    const Case cases[] = {
        {"0 up 1", "line 1: expected a tick number of 1 or more first"},
        {"\n\nx up 1", "line 3: expected a tick number of 1 or more first"},
        {"-3 up 1", "line 1: expected a tick number of 1 or more first"},
        // Ticks that do not fit, or would run for ever, are refused rather than clamped.
        {"1 up 1\n99999999999999999999 quit",
         "line 2: the tick is out of range (1 to 1000000000000)"},
        {"1000000000001 quit", "line 1: the tick is out of range (1 to 1000000000000)"},
        {"1 down 1 2", "line 1: expected \"down ID X Y\" with a finger id from 0 to 1000000"},
        {"1 down -1 2 3", "line 1: expected \"down ID X Y\" with a finger id from 0 to 1000000"},
        {"1 move 1 nan 3", "line 1: expected \"move ID X Y\" with a finger id from 0 to 1000000"},
        {"1 touchDown 1 inf 3",
         "line 1: expected \"touchDown <finger id> <x> <y>\" with finite numbers for x and y"},
        {"1 touchUp 2000000", "line 1: finger id 2000000 is out of range (0 to 1000000)"},
        {"1 key a sideways", "line 1: expected \"key NAME down\" or \"key NAME up\""},
        {"1 key a down\n2 key sapce down",
         "line 2: unknown key name \"sapce\" (key names are such as a, 5, space, escape, left, "
         "f11; see docs/headless.md)"},
        {"4 keyUp Hyper",
         "line 1: unknown key name \"hyper\" (key names are such as a, 5, space, escape, left, "
         "f11; see docs/headless.md)"},
        {"1 click Canvas", "line 1: expected an object path beginning with '/'"},
        {"1 dump", "line 1: expected a file name"},
        {"1 size 0 600", "line 1: expected \"size WIDTH HEIGHT\" in pixels, from 1 to 16384"},
        {"1 insets 0 0 -2 0",
         "line 1: expected \"insets LEFT RIGHT TOP BOTTOM\" in pixels, from 0 to 16384"},
        {"1 insets 0 0 0",
         "line 1: expected \"insets LEFT RIGHT TOP BOTTOM\" in pixels, from 0 to 16384"},
        // A second press of a held path would leave the first finger down for good.
        {"1 press /A\n5 release /A\n6 press /A\n8 press /A",
         "line 4: /A is already pressed (line 3); release it first"},
        {"3 press /A\n2 release /A", "line 2: nothing is pressed at /A"},
        {"1 jump",
         "line 1: expected an input event (touchDown, touchMove, touchUp, touchCancel, keyDown, "
         "keyUp, focusLost) or one of press, release, click, size, insets, dump, picture, "
         "quit"},
    };
    for (const Case& c : cases) {
        const Result<Script> script = ParseScript(c.text);
        // Stops the test at a script that wrongly parses, since there would be no error to read
        // from it.
        ASSERT_FALSE(script) << c.text;
        EXPECT_EQ(script.Error().message, c.error);
        EXPECT_EQ(script.Error().message.rfind(script.Error().place + ": ", 0), 0u);
    }
}

TEST(Script, TheFixtureScriptsStillRead) {
    for (const char* name : {"fixture.txt", "gameplay.txt"}) {
        const Result<Script> script = LoadScript(std::string(ZORVI_FIXTURE_SCRIPTS) + "/" + name);
        EXPECT_TRUE(script) << script.Error().message;
    }
    // A folder exists but cannot be read as a script, so the fault must come from the file check
    // and carry the path as it was given.
    const Result<Script> folder = LoadScript(ZORVI_FIXTURE_SCRIPTS);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.Error().file, ZORVI_FIXTURE_SCRIPTS);
    EXPECT_NE(folder.Error().message.find("is a folder"), std::string::npos)
        << folder.Error().message;
}

namespace {
// A folder of its own per test and process: tests run side by side.
std::filesystem::path OwnFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs of the same test in two processes apart, and the test's name keeps
    // tests within one process apart.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zorvi-headless-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

namespace {
// Runs the fixture scene on a new engine and returns the dump as text. Calls with different dump
// names can share a folder; the script is simply written again with the same content.
std::string RunFixture(const std::filesystem::path& dir, const std::string& dumpName) {
    const auto script = dir / "script.txt";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // RunHeadless reads it.
    std::ofstream(script) << "3 down 1 200 100\n4 move 1 210 100\n5 up 1\n"
                             "10 key p down\n11 key p up\n40 key p down\n41 key p up\n"
                             "50 click /Fill Area/Fill\n";
    Engine engine(EngineConfig{ZORVI_FIXTURE_ASSETS, 7});
    engine.Log().SetEcho(false);
    RegisterTestingTypes(engine.Types());
    HeadlessOptions options;
    options.scene = "Fixture";
    // The script has no quit, so this number ends the run.
    options.ticks = 80;
    options.inputFile = script.string();
    options.dumpFile = (dir / dumpName).string();
    EXPECT_EQ(RunHeadless(engine, options), 0);
    std::ifstream in(dir / dumpName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

// Two runs with the same script and settings must give the same text; the numbers are then checked
// on the first dump only.
TEST(HeadlessRun, TheFixtureSceneFollowsTheScriptAndRepeatsExactly) {
    const auto dir = OwnFolder();
    const std::string first = RunFixture(dir, "a.json");
    const std::string second = RunFixture(dir, "b.json");
    EXPECT_EQ(first, second);  // byte-identical, run after run

    const Json dump = Json::parse(first);
    // Ticks are counted from 1, so the last of 80 is number 80.
    EXPECT_EQ(dump["tick"], 80);
    EXPECT_EQ(dump["scene"], "Fixture");
    const Json& top = dump["objects"][0];
    EXPECT_EQ(top["path"], "/Top");
    // Turning only while unpaused: ticks 1-10 and 41-80, 50 ticks at 45 degrees a second.
    EXPECT_NEAR(top["rotation"][1].get<double>(), 37.5, 1e-3);
    const Json& fields = top["components"][0]["fields"];
    EXPECT_EQ(fields["taps"], 2);  // the scripted finger and the click
    EXPECT_EQ(fields["lastTouch"], Json::parse("[100.0, 50.0]"));
    // Key p goes down at ticks 10 and 40. Its two releases are not counted.
    EXPECT_EQ(fields["keyPresses"], 2);
    // A 0.1 s blink every six unpaused ticks, standing still during the pause.
    EXPECT_EQ(fields["blinks"], 8);
    EXPECT_EQ(fields["blinker"]["path"], "/Top/Light");
    // The 80 ticks and the boot tick make 81 of real time. Ticks 11 to 40 are paused, and 81 less
    // those 30 leaves 51 of game time.
    EXPECT_NEAR(dump["time"].get<double>(), 51.0 / 60.0, 1e-6);
    EXPECT_NEAR(dump["realTime"].get<double>(), 81.0 / 60.0, 1e-6);
    std::filesystem::remove_all(dir);
}

// The two failures have different exit codes: 1 for a scene that is not found, 2 for a script that
// cannot be read. The second case names a good scene, so only the script can be at fault.
TEST(HeadlessRun, AMissingSceneOrScriptEndsWithAnErrorCode) {
    Engine engine(EngineConfig{ZORVI_FIXTURE_ASSETS});
    engine.Log().SetEcho(false);
    HeadlessOptions options;
    options.scene = "Nowhere";
    options.ticks = 1;
    EXPECT_EQ(RunHeadless(engine, options), 1);
    options.scene = "Fixture";
    options.inputFile = "/nonexistent/script.txt";
    EXPECT_EQ(RunHeadless(engine, options), 2);
}

namespace {
// Reads the bytes as they are on disk. A file that is not there gives an empty string, so two
// absent dumps would compare equal; callers must check the exit code first.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the script by path, so a recording can be fed back in as one. Without `ticks` no limit is
// given, and the script's own quit has to end the run.
int RunFixtureScene(const std::string& script, const std::filesystem::path& dump,
                    const std::string& record = {}, std::optional<int64_t> ticks = {}) {
    Engine engine(EngineConfig{ZORVI_FIXTURE_ASSETS, 7});
    engine.Log().SetEcho(false);
    RegisterTestingTypes(engine.Types());
    HeadlessOptions options;
    options.scene = "Fixture";
    options.ticks = ticks;
    options.inputFile = script;
    options.dumpFile = dump.string();
    options.recordFile = record;
    options.recordNote = "a test's recording";
    return RunHeadless(engine, options);
}
}  // namespace

// Records one run, replays the recording in a second and compares the dumps.
TEST(HeadlessRun, ARecordingReplaysToTheSameDump) {
    const auto dir = OwnFolder();
    // Presses and clicks become plain touches in the recording; the script's own finger 1000
    // must not meet the fingers the player puts on paths.
    std::ofstream(dir / "script.txt") << "3 down 1000 200 100\n4 move 1000 210 100\n"
                                         "6 press /Fill Area/Fill\n9 release /Fill Area/Fill\n"
                                         "9 up 1000\n10 key p down\n11 keyUp p\n"
                                         "20 click /Fill Area/Fill\n30 focusLost\n"
                                         "35 dump "
                                      << (dir / "mid.json").string() << "\n45 quit\n";
    // Asserted, not just expected: without a good first run the checks on its files would mean
    // nothing.
    ASSERT_EQ(
        RunFixtureScene((dir / "script.txt").string(), dir / "a.json", (dir / "rec.txt").string()),
        0);
    const std::string recording = ReadAll(dir / "rec.txt");
    // The search covers the whole file, so the note written at its top must not contain these
    // words either.
    EXPECT_EQ(recording.find("press"), std::string::npos) << recording;
    EXPECT_EQ(recording.find("dump"), std::string::npos) << recording;
    // The script uses finger 1000, so the press gets 1001. The position is left open, as it
    // depends on where the object is on screen.
    EXPECT_NE(recording.find("6 touchDown 1001 "), std::string::npos) << recording;
    // The click at tick 20 takes the next finger, 1002, and is lifted one tick later.
    EXPECT_NE(recording.find("21 touchUp 1002\n"), std::string::npos) << recording;
    // "45 quit" and its line end are eight characters, so this also shows that nothing follows the
    // quit.
    EXPECT_EQ(recording.substr(recording.size() - 8), "45 quit\n");

    // This run gets neither a tick limit nor the first script: the recording alone must carry the
    // input and stop at the same tick.
    ASSERT_EQ(RunFixtureScene((dir / "rec.txt").string(), dir / "b.json"), 0);
    const std::string a = ReadAll(dir / "a.json");
    EXPECT_EQ(a, ReadAll(dir / "b.json"));
    const Json dump = Json::parse(a);
    EXPECT_EQ(dump["tick"], 45);
    // Finger 1000, the press at tick 6 and the click at tick 20 make three.
    EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["taps"], 3);
    std::filesystem::remove_all(dir);
}

// The recording's parent folders do not exist, so the file cannot be opened.
TEST(HeadlessRun, AnUnwritableRecordingIsAnErrorBeforeTheRun) {
    const auto dir = OwnFolder();
    EXPECT_EQ(RunFixtureScene({}, dir / "a.json", (dir / "no" / "such" / "rec.txt").string(), 5),
              2);
    // No dump shows that the run stopped before its end, where the five ticks asked for would have
    // left one.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.json"));
    std::filesystem::remove_all(dir);
}
