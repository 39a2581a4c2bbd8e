// The simulation held still: the scripted fight, the title demo and three short soak runs end in
// state dumps that must match the ones committed in tests/fixtures/dumps byte for byte. A change
// that only alters what is drawn or heard, or how the code is laid out, never changes them.
//
// A change that means to alter the simulation renews them with tools/renew-reference-dumps.sh (it
// runs these tests with ZORVI_RENEW_DUMPS=1, which writes the references instead of comparing),
// in a commit of its own that says why the game now plays differently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "platform/HostApi.h"
#include "tests/support/Replay.h"
#include "tools/soak/SoakBot.h"

using namespace zorvi;
using namespace zorvi::test;

namespace fs = std::filesystem;

namespace {

bool Renewing() {
    const char* renew = std::getenv("ZORVI_RENEW_DUMPS");
    return renew && std::string(renew) == "1";
}

// The first line at which two texts differ (1-based), with both lines; "" when they are equal.
std::string FirstDifference(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = bool(std::getline(a, lineA)), moreB = bool(std::getline(b, lineB));
        if (!moreA && !moreB) return "";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(line) + ": the reference has\n  " +
                   (moreA ? lineA : "(its end)") + "\nthis run has\n  " +
                   (moreB ? lineB : "(its end)");
    }
}

// Compares a run's dump with its reference, or writes the reference when renewing. A run that
// differs leaves its dump in the build folder, to be compared with the reference by hand.
void Check(const std::string& name, const std::string& dump) {
    ASSERT_FALSE(dump.empty()) << name << ": the run made no dump";
    const fs::path reference = fs::path(ZORVI_REFERENCE_DUMPS) / (name + ".json");
    if (Renewing()) {
        std::ofstream(reference, std::ios::binary | std::ios::trunc) << dump;
        std::printf("renewed %s\n", reference.string().c_str());
        return;
    }
    ASSERT_TRUE(fs::is_regular_file(reference))
        << reference << " is missing; tools/renew-reference-dumps.sh writes it";
    const std::string want = ReadText(reference);
    if (want == dump) return;
    const fs::path mine = fs::path(ZORVI_DUMPS_OUT) / (name + ".json");
    fs::create_directories(mine.parent_path());
    std::ofstream(mine, std::ios::binary | std::ios::trunc) << dump;
    ADD_FAILURE() << name << ": the state differs from " << reference.string() << " at "
                  << FirstDifference(want, dump) << "\n(this run's dump: " << mine.string()
                  << ")\nIf the game is meant to play differently now, renew the references "
                     "with tools/renew-reference-dumps.sh in a commit of their own that says why.";
}

// The soak's own run, shortened: the play scene at the highest difficulty, its seeded bot
// pressing every control (and so playing the title scene too, after a quit).
std::string SoakDump(uint64_t seed, int64_t ticks) {
    OwnFolder folder;
    Options options;
    options.headless = true;
    options.seed = seed;
    options.prefsFile = (folder.path / "prefs.json").string();
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.log().SetEcho(false);
    engine.LoadScene("GamePlay");
    engine.Tick();
    soak::Difficulty difficulty;
    std::string error;
    if (!soak::StoreHighestDifficulty(engine, &difficulty, &error)) {
        ADD_FAILURE() << error;
        return "";
    }
    soak::Bot bot(seed);
    soak::DifficultyHolder holder(difficulty);
    std::map<std::string, int> presses;
    for (int64_t tick = 1; tick <= ticks; ++tick) {
        bot.Tick(engine, presses);
        engine.Tick();
        holder.Hold(engine);
    }
    return StateDumpText(engine);
}

// Three simulated minutes: every scene, the pause menu's settings, deaths and retries.
constexpr int64_t kSoakTicks = 3 * 60 * 60;

}  // namespace

TEST(ReferenceDumps, TheFightScript) {
    OwnFolder folder;
    Options options;
    options.scene = "GamePlay";
    options.seed = 1;
    options.inputFile = ZORVI_SCRIPTS_DIR "/fight.txt";
    Check("fight", HeadlessDump(options, folder.path));
}

TEST(ReferenceDumps, TheTitleDemo) {
    OwnFolder folder;
    Options options;
    options.scene = "StartScreen";
    options.seed = 3;
    options.ticks = 1500;
    options.inputFile = ZORVI_SCRIPTS_DIR "/title-demo.txt";
    Check("title-demo", HeadlessDump(options, folder.path));
}

TEST(ReferenceDumps, SoakSeed1) {
    Check("soak-seed-1", SoakDump(1, kSoakTicks));
}

TEST(ReferenceDumps, SoakSeed2) {
    Check("soak-seed-2", SoakDump(2, kSoakTicks));
}

TEST(ReferenceDumps, SoakSeed3) {
    Check("soak-seed-3", SoakDump(3, kSoakTicks));
}
