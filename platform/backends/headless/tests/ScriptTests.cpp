// The input script and a scripted headless run of the fixture scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/backends/headless/Script.h"
#include "platform/core/Engine.h"
#include "platform/core/StateDump.h"
#include "platform/testing/Spinner.h"

using namespace zorvi;

TEST(Script, ParsesEveryCommandAndPathsToTheEndOfTheLine) {
    std::string error;
    auto script = ParseScript(
        "# comment\n"
        "5 up 2\n"
        "3 down 2 10.5 20   # trailing comment\n"
        "3 key Escape down\n"
        "7 click /Canvas/Fill Area/Fill\n"
        "8 dump out dir/state 1.json\n"
        "9 quit\n",
        &error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->commands.size(), 6u);
    EXPECT_EQ(script->commands[0].kind, ScriptCommand::Kind::Down);  // sorted by tick
    EXPECT_FLOAT_EQ(script->commands[0].x, 10.5f);
    EXPECT_EQ(script->commands[1].text, "escape");
    EXPECT_EQ(script->commands[3].text, "/Canvas/Fill Area/Fill");
    EXPECT_EQ(script->commands[4].text, "out dir/state 1.json");
    EXPECT_EQ(script->LastTick(), 9);
}

TEST(Script, FaultsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 up 1", "line 1: expected a tick number of 1 or more first"},
        {"\n\nx up 1", "line 3: expected a tick number of 1 or more first"},
        {"1 down 1 2", "line 1: expected \"down ID X Y\" with a finger id of 0 or more"},
        {"1 down -1 2 3", "line 1: expected \"down ID X Y\" with a finger id of 0 or more"},
        {"1 move 1 nan 3", "line 1: expected \"move ID X Y\" with a finger id of 0 or more"},
        {"1 key a sideways", "line 1: expected \"key NAME down\" or \"key NAME up\""},
        {"1 click Canvas", "line 1: expected an object path beginning with '/'"},
        {"1 dump", "line 1: expected a file name"},
        {"1 jump",
         "line 1: expected one of down, move, up, key, press, release, click, dump, "
         "picture, quit"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

namespace {
std::string RunFixture(const std::filesystem::path& dir, const std::string& dumpName) {
    const auto script = dir / "script.txt";
    std::ofstream(script) << "3 down 1 200 100\n4 move 1 210 100\n5 up 1\n"
                             "10 key p down\n11 key p up\n40 key p down\n41 key p up\n"
                             "50 click /Fill Area/Fill\n";
    Engine engine(EngineConfig{ZORVI_FIXTURE_ASSETS, 7});
    engine.log().SetEcho(false);
    RegisterTestingTypes(engine);
    HeadlessOptions options;
    options.scene = "Fixture";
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

TEST(HeadlessRun, TheFixtureSceneFollowsTheScriptAndRepeatsExactly) {
    // Per process: other test runs on the machine use the temporary folder at the same time.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zorvi-headless-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string first = RunFixture(dir, "a.json");
    const std::string second = RunFixture(dir, "b.json");
    EXPECT_EQ(first, second);  // byte-identical, run after run

    const Json dump = Json::parse(first);
    EXPECT_EQ(dump["tick"], 80);
    EXPECT_EQ(dump["scene"], "Fixture");
    const Json& top = dump["objects"][0];
    EXPECT_EQ(top["path"], "/Top");
    // Turning only while unpaused: ticks 1-10 and 41-80, 50 ticks at 45 degrees a second.
    EXPECT_NEAR(top["rotation"][1].get<double>(), 37.5, 1e-3);
    const Json& fields = top["components"][0]["fields"];
    EXPECT_EQ(fields["taps"], 2);  // the scripted finger and the click
    EXPECT_EQ(fields["lastTouch"], Json::parse("[100.0, 50.0]"));
    EXPECT_EQ(fields["keyPresses"], 2);
    // A 0.1 s blink every six unpaused ticks, standing still during the pause.
    EXPECT_EQ(fields["blinks"], 8);
    EXPECT_EQ(fields["blinker"], "/Top/Light");
    EXPECT_NEAR(dump["time"].get<double>(), 51.0 / 60.0, 1e-6);
    EXPECT_NEAR(dump["realTime"].get<double>(), 81.0 / 60.0, 1e-6);
    std::filesystem::remove_all(dir);
}

TEST(HeadlessRun, AMissingSceneOrScriptEndsWithAnErrorCode) {
    Engine engine(EngineConfig{ZORVI_FIXTURE_ASSETS});
    engine.log().SetEcho(false);
    HeadlessOptions options;
    options.scene = "Nowhere";
    options.ticks = 1;
    EXPECT_EQ(RunHeadless(engine, options), 1);
    options.scene = "Fixture";
    options.inputFile = "/nonexistent/script.txt";
    EXPECT_EQ(RunHeadless(engine, options), 2);
}
