// The simulation held still: the scripted fight, the title demo and three short soak runs must
// give the state dumps committed in tests/fixtures/dumps. Each run is held twice: its final dump
// byte for byte (NAME.json), and a digest of the whole dump of every third tick along the way
// (every thirtieth in the soak runs; NAME.ticks), so that a difference that heals before the end
// is caught too, near the tick where it began. A dump costs a few milliseconds, so every tick
// would take too long. A change that only alters what is drawn or heard, or how the code is
// laid out, changes neither.
//
// A change that means to alter the simulation renews them with tools/renew-reference-dumps.sh (it
// runs these tests with ZORVI_RENEW_DUMPS=1, which writes the references instead of comparing),
// in a commit of its own that says why the game now plays differently.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "platform/HostApi.h"
#include "platform/backends/headless/ScriptPlayer.h"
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

// A run's dump at its end, and a line for each tick it digests: "tick digest", the digest
// (64-bit FNV-1a) of that tick's whole dump.
struct Run {
    std::string finalDump;
    std::string ticks;
};

void Digest(Engine& engine, std::string& lines) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : StateDumpText(engine)) h = (h ^ c) * 1099511628211ull;
    char line[48];
    std::snprintf(line, sizeof line, "%lld %016llx\n", static_cast<long long>(engine.Clock().tick),
                  static_cast<unsigned long long>(h));
    lines += line;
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

// Compares one file of a run with its reference, or writes the reference when renewing. A run
// that differs leaves its file in the build folder, to be compared with the reference by hand.
void CheckFile(const std::string& file, const std::string& text, const char* what) {
    const fs::path reference = fs::path(ZORVI_REFERENCE_DUMPS) / file;
    if (Renewing()) {
        fs::create_directories(reference.parent_path());
        std::ofstream out(reference, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        ASSERT_TRUE(out) << reference << " could not be written";
        std::printf("renewed %s\n", reference.string().c_str());
        return;
    }
    ASSERT_TRUE(fs::is_regular_file(reference))
        << reference << " is missing; tools/renew-reference-dumps.sh writes it";
    const std::string want = ReadText(reference);
    if (want == text) return;
    const fs::path mine = fs::path(ZORVI_DUMPS_OUT) / file;
    fs::create_directories(mine.parent_path());
    std::ofstream(mine, std::ios::binary | std::ios::trunc) << text;
    ADD_FAILURE() << file << ": " << what << " differs from " << reference.string() << " at "
                  << FirstDifference(want, text) << "\n(this run's: " << mine.string()
                  << ")\nIf the game is meant to play differently now, renew the references "
                     "with tools/renew-reference-dumps.sh in a commit of their own that says why.";
}

void Check(const std::string& name, const Run& run) {
    ASSERT_FALSE(run.finalDump.empty()) << name << ": the run made no dump";
    // The ticks first: their first difference is where the runs part.
    CheckFile(name + ".ticks", run.ticks, "the state along the way (tick, digest of its dump)");
    CheckFile(name + ".json", run.finalDump, "the final state");
}

Options HeadlessOptions(const std::string& scene, uint64_t seed, const fs::path& folder) {
    Options options;
    options.headless = true;
    options.scene = scene;
    options.seed = seed;
    options.prefsFile = (folder / "prefs.json").string();
    return options;
}

// A script played as the headless runner plays it, with an empty preference store. The final
// dump comes from the runner itself; the digests from the same run ticked here, whose end must
// agree with the runner's.
Run Scripted(const std::string& scene, uint64_t seed, const std::string& script,
             std::optional<int64_t> ticks) {
    OwnFolder folder;
    Options options = HeadlessOptions(scene, seed, folder.path);
    options.inputFile = script;
    options.ticks = ticks;
    Run run;
    run.finalDump = HeadlessDump(options, folder.path);

    std::filesystem::remove(folder.path / "prefs.json");
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    auto loaded = LoadScript(script);
    if (!loaded) {
        ADD_FAILURE() << loaded.Error().message;
        return {};
    }
    const int64_t scriptEnd = loaded->LastTick();
    ScriptPlayer player(engine, std::move(*loaded));
    engine.LoadScene(scene);
    engine.Tick();
    for (int64_t tick = 1; !ticks || tick <= *ticks; ++tick) {
        player.BeforeTick(tick);
        engine.Tick();
        if (tick % 3 == 0) Digest(engine, run.ticks);
        if (player.AfterTick(tick) || engine.QuitRequested()) break;
        if (!ticks && tick > scriptEnd) break;
    }
    EXPECT_EQ(StateDumpText(engine), run.finalDump)
        << "ticked here, the run ended unlike the headless runner's";
    return run;
}

// The soak's own run, shortened: the play scene at the highest difficulty, its seeded bot
// pressing every control (and so playing the title scene too, after a quit).
Run Soak(uint64_t seed, int64_t ticks) {
    OwnFolder folder;
    Game game(HeadlessOptions("", seed, folder.path));
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    engine.LoadScene("GamePlay");
    engine.Tick();
    soak::Difficulty difficulty;
    std::string error;
    if (!soak::StoreHighestDifficulty(engine, &difficulty, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    soak::Bot bot(seed);
    soak::DifficultyHolder holder(difficulty);
    std::map<std::string, int> presses;
    Run run;
    for (int64_t tick = 1; tick <= ticks; ++tick) {
        bot.Tick(engine, presses);
        engine.Tick();
        holder.Hold(engine);
        if (tick % 30 == 0) Digest(engine, run.ticks);
    }
    run.finalDump = StateDumpText(engine);
    return run;
}

// Three simulated minutes: every scene, the pause menu's settings, deaths and retries.
constexpr int64_t kSoakTicks = 3 * 60 * 60;

}  // namespace

TEST(ReferenceDumps, TheFightScript) {
    Check("fight", Scripted("GamePlay", 1, ZORVI_SCRIPTS_DIR "/fight.txt", std::nullopt));
}

TEST(ReferenceDumps, TheTitleDemo) {
    Check("title-demo", Scripted("StartScreen", 3, ZORVI_SCRIPTS_DIR "/title-demo.txt", 1500));
}

TEST(ReferenceDumps, SoakSeed1) {
    Check("soak-seed-1", Soak(1, kSoakTicks));
}

TEST(ReferenceDumps, SoakSeed2) {
    Check("soak-seed-2", Soak(2, kSoakTicks));
}

TEST(ReferenceDumps, SoakSeed3) {
    Check("soak-seed-3", Soak(3, kSoakTicks));
}
