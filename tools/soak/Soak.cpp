// Soak: simulated play at the highest difficulty (the pause menu's sliders at their maximum,
// stored where the pause menu reads them at every load), driven by a seeded bot that taps and
// drags at random over every control of the play scene, in simulated time (as fast as the
// machine goes).
//
//   zorvi_soak [--minutes M | --hours H] [--seed S] [--quiet]
//
// Every simulated minute it prints the resident memory and the live objects; at the end, the
// presses that reached each control. Exit 0 when every control was pressed, every scene played
// at those settings, no error was logged, the objects stayed bounded and the later half of the
// run held at most 5 % more memory than the first (from its first minute on); 1 otherwise; 2 for
// bad options.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Game.h"
#include "platform/HostApi.h"
#include "tools/soak/ProcessMemory.h"
#include "tools/soak/SoakBot.h"

using namespace zorvi;

namespace {

constexpr int64_t kTicksPerMinute = 60 * 60;
// More live objects than a fight can hold: a leak of objects, not a busy moment.
constexpr size_t kMaxLiveObjects = 20000;
constexpr double kMaxGrowth = 0.05;
constexpr int64_t kCheckAfterTicks = 240;

struct Args {
    int64_t ticks = 60 * kTicksPerMinute;
    uint64_t seed = 1;
    bool quiet = false;
};

std::optional<Args> Parse(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        char* end = nullptr;
        if ((a == "--minutes" || a == "--hours") && hasValue) {
            const double v = std::strtod(argv[++i], &end);
            if (*end || !(v > 0) || v > 24 * 365) return std::nullopt;
            args.ticks = int64_t(v * (a == "--hours" ? 60 : 1) * kTicksPerMinute);
        } else if (a == "--seed" && hasValue) {
            const std::string s = argv[++i];
            if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos ||
                s.size() > 19)
                return std::nullopt;
            args.seed = std::stoull(s);
        } else if (a == "--quiet") {
            args.quiet = true;
        } else {
            return std::nullopt;
        }
    }
    if (args.ticks < 1) return std::nullopt;
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    const auto args = Parse(argc, argv);
    if (!args) {
        std::fprintf(stderr,
                     "usage: zorvi_soak [--minutes M | --hours H] [--seed S] [--quiet]\n"
                     "  simulated play (default one hour, seed 1) at the highest difficulty\n");
        return 2;
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("zorvi-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int code = 0;
    {
        Options options;
        options.headless = true;
        options.seed = args->seed;
        options.prefsFile = (folder / "prefs.json").string();
        Game game(options);
        Engine& engine = game.GetEngine();
        engine.Log().SetEcho(false);
        engine.LoadScene("GamePlay");
        engine.Tick();
        soak::Difficulty difficulty;
        std::string error;
        if (!soak::StoreHighestDifficulty(engine, &difficulty, &error)) {
            std::fprintf(stderr, "soak: %s\n", error.c_str());
            return 1;
        }
        soak::Bot bot(args->seed);
        soak::DifficultyHolder holder(difficulty);
        std::map<std::string, int> presses;
        std::map<std::string, int64_t> ticksIn;
        int loads = 0;
        int64_t sceneTicks = 0, scenesChecked = 0, scenesEasier = 0;
        // Peaks of each half of the run. What a scene holds moves with its live objects, and the
        // bounded histories (the dump's sounds, the log) fill over the first minutes; a leak is
        // what keeps growing, so the later half is held to the earlier half's peak.
        size_t earlyRss = 0, lateRss = 0, earlyHeap = 0, lateHeap = 0;
        size_t peakObjects = 0;
        int64_t errors = 0;
        std::printf("soak: %lld ticks (%.1f simulated minutes), seed %llu\n",
                    static_cast<long long>(args->ticks), double(args->ticks) / kTicksPerMinute,
                    static_cast<unsigned long long>(args->seed));
        std::printf("soak: the settings at their sliders' maximum: %s\n",
                    soak::Describe(difficulty).c_str());
        for (int64_t tick = 1; tick <= args->ticks; ++tick) {
            bot.Tick(engine, presses);
            // The pause menu applies the stored settings as the fade-in ends; each play scene (a
            // new set of controls for the bot) is checked once well after that. The bot also
            // quits to the title and starts again from there.
            if (bot.Loads() != loads) loads = bot.Loads(), sceneTicks = 0;
            if (++sceneTicks == kCheckAfterTicks && engine.ActiveSceneName() == "GamePlay") {
                ++scenesChecked;
                std::string difference;
                if (!soak::PlaysAt(engine, difficulty, &difference) && scenesEasier++ < 5)
                    std::printf("soak: tick %lld plays easier than the settings: %s\n",
                                static_cast<long long>(tick), difference.c_str());
            }
            const size_t logged = engine.Log().History().size();
            engine.Tick();
            holder.Hold(engine);
            for (size_t i = logged; i < engine.Log().History().size(); ++i)
                if (engine.Log().History()[i].kind == LogKind::Error) {
                    if (errors++ < 5)
                        std::printf("soak: error at tick %lld: %s: %s\n",
                                    static_cast<long long>(tick),
                                    engine.Log().History()[i].source.c_str(),
                                    engine.Log().History()[i].message.c_str());
                }
            peakObjects = std::max(peakObjects, engine.Objects().size());
            ++ticksIn[engine.ActiveSceneName()];
            if (tick % kTicksPerMinute == 0) {
                const size_t rss = soak::ResidentBytes(), heap = soak::HeapInUseBytes();
                if (tick <= args->ticks / 2)
                    earlyRss = std::max(earlyRss, rss), earlyHeap = std::max(earlyHeap, heap);
                else
                    lateRss = std::max(lateRss, rss), lateHeap = std::max(lateHeap, heap);
                if (!args->quiet)
                    std::printf(
                        "soak: minute %lld: RSS %.1f MB, heap in use %.1f MB, %zu objects, "
                        "scene %s\n",
                        static_cast<long long>(tick / kTicksPerMinute), rss / 1048576.0,
                        heap / 1048576.0, engine.Objects().size(),
                        engine.ActiveSceneName().c_str());
            }
        }
        if (auto* audio = engine.GetSubsystem<AudioService>())
            std::printf("soak: sounds kept for the dump %zu, older ones dropped %llu\n",
                        audio->PlayedSounds().size(),
                        static_cast<unsigned long long>(audio->DroppedSounds()));
        std::printf("soak: simulated minutes per scene:");
        for (const auto& [scene, ticks] : ticksIn)
            std::printf(" %s %.1f", scene.c_str(), double(ticks) / kTicksPerMinute);
        std::printf("\n");
        std::printf("soak: presses per control:\n");
        for (const auto& [name, count] : presses) {
            std::printf("  %-28s %d\n", name.c_str(), count);
            if (count == 0) code = 1;
        }
        auto growthOf = [](size_t early, size_t late) {
            return early && late ? double(late) / double(early) - 1 : 0.0;
        };
        const double rssGrowth = growthOf(earlyRss, lateRss);
        const double heapGrowth = growthOf(earlyHeap, lateHeap);
        std::printf(
            "soak: RSS at most %.1f MB in the first half, %.1f MB in the later (%+.2f %%)\n",
            earlyRss / 1048576.0, lateRss / 1048576.0, rssGrowth * 100);
        std::printf(
            "soak: heap in use at most %.2f MB in the first half, %.2f MB in the later (%+.2f "
            "%%)\n",
            earlyHeap / 1048576.0, lateHeap / 1048576.0, heapGrowth * 100);
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer's own memory (its quarantine of freed blocks, the shadow of every
        // block it has handed out, a stack trace for every place that allocates) grows in RSS
        // for reasons of its own; the game's memory is the heap it holds.
        const double growth = heapGrowth;
        std::printf("soak: under AddressSanitizer the limit applies to the heap in use\n");
#else
        const double growth = rssGrowth;
#endif
        std::printf(
            "soak: scenes played %d, most live objects %zu (bound %zu), errors logged %lld\n",
            bot.Loads(), peakObjects, kMaxLiveObjects, static_cast<long long>(errors));
        std::printf("soak: scenes checked for the settings %lld, easier than them %lld\n",
                    static_cast<long long>(scenesChecked), static_cast<long long>(scenesEasier));
        if (presses.empty() || scenesChecked == 0 || scenesEasier || growth >= kMaxGrowth ||
            peakObjects > kMaxLiveObjects || errors)
            code = 1;
        std::printf("soak: %s\n", code == 0 ? "passed" : "FAILED");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return code;
}
