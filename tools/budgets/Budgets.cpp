// Budgets: the figures that the game's start-up, memory and tick budgets are held to, printed.
//
//   zorvi_budgets [--only first-frame|fight|drawn] [--runs N] [--minutes M] [--drawn-minutes M]
//                 [--seed S] [--game PATH] [--art model|primitive|both]
//
// first-frame: the real executable (SDL_VIDEODRIVER=offscreen unless set) started N times on
//   the title scene, timed from just before the spawn to its "first frame" line; best and median.
//   --art passes the game its --art; both starts it with the models and the shapes in turns, N
//   times each, so that a busy machine slows both alike, and prints each and their ratio.
// fight: M simulated minutes (default 5) of the play scene at the settings' highest values,
//   played by the soak's seeded bot, headless; the time of every tick (logic and physics), its
//   percentiles, its instructions, and the resident memory. The character is kept alive so that
//   every minute is fight, not fade-ins and retries. Instructions come from the processor's
//   counters, or from callgrind where those are closed to us (it writes its dumps here):
//     valgrind --tool=callgrind --collect-atstart=no zorvi_budgets --only fight
// drawn: the same fight drawn every tick at 1280x720 by the GL ES renderer offscreen, with sound
//   on; the resident memory a player's process has.
// Figures only: it never fails on a slow machine. Exit 2 for bad options, 1 when a run broke.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Runner.h"
#include "game/Tags.h"
#include "platform/HostApi.h"
#include "platform/testing/InstructionCounter.h"
#include "player/ZorviCtrl.h"
#include "tools/soak/ProcessMemory.h"
#include "tools/soak/SoakBot.h"

extern char** environ;

using namespace zorvi;
using WallClock = std::chrono::steady_clock;

namespace {

constexpr int64_t kTicksPerMinute = 60 * 60;

struct Args {
    std::string only;
    int runs = 5;
    double minutes = 5;
    double drawnMinutes = 1;
    uint64_t seed = 1;
    std::string game = ZORVI_GAME_EXECUTABLE;
    std::string art;  // "": the game's own default
};

bool Parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        char* end = nullptr;
        if (arg == "--only") {
            a.only = v;
            if (a.only != "first-frame" && a.only != "fight" && a.only != "drawn") return false;
        } else if (arg == "--runs") {
            a.runs = int(std::strtol(v, &end, 10));
            if (*end || a.runs < 1 || a.runs > 1000) return false;
        } else if (arg == "--minutes" || arg == "--drawn-minutes") {
            const double m = std::strtod(v, &end);
            if (*end || !(m > 0) || m > 600) return false;
            (arg == "--minutes" ? a.minutes : a.drawnMinutes) = m;
        } else if (arg == "--seed") {
            const std::string s = v;
            if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != s.npos)
                return false;
            a.seed = std::stoull(s);
        } else if (arg == "--game") {
            a.game = v;
        } else if (arg == "--art") {
            a.art = v;
            if (a.art != "model" && a.art != "primitive" && a.art != "both") return false;
        } else {
            return false;
        }
    }
    return true;
}

double ResidentMB() {
    return double(soak::ResidentBytes()) / 1048576.0;
}

// The kernel's own peak, which catches a moment between two samples.
double PeakResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// Resident memory by what is mapped (a library's file, or "anonymous": heaps, stacks, buffers),
// the largest first.
std::vector<std::pair<double, std::string>> ResidentByMapping() {
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, double> kb;
    std::string line, current = "anonymous";
    while (std::getline(smaps, line)) {
        const std::string first = line.substr(0, line.find(' '));
        if (first.find('-') != std::string::npos &&
            first.find_first_not_of("0123456789abcdef-") == std::string::npos) {
            // A mapping's header: addresses, permissions, offset, device, inode, path.
            const size_t slash = line.find('/');
            current = slash == std::string::npos ? "anonymous" : line.substr(line.rfind('/') + 1);
        } else if (first == "Rss:") {
            kb[current] += std::strtod(line.c_str() + 4, nullptr);
        }
    }
    std::vector<std::pair<double, std::string>> out;
    for (const auto& [name, size] : kb) out.push_back({size / 1024.0, name});
    std::sort(out.rbegin(), out.rend());
    return out;
}

double SecondsOf(WallClock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    const size_t i = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
    return sorted[i];
}

// One start of the real game: seconds from the spawn to its first-frame line, or < 0.
double FirstFrame(const Args& a, const std::string& art, const std::filesystem::path& prefs) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const std::string prefsArg = prefs.string();
    std::vector<std::string> words = {
        a.game,   "--scene",  "StartScreen", "--ticks",           "30", "--prefs", prefsArg,
        "--size", "1280x720", "--offscreen", "--note-first-frame"};
    if (!art.empty()) words.insert(words.end(), {"--art", art});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const auto start = WallClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, a.game.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double seconds = -1;
    if (spawned == 0) {
        std::string seen;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
            seen.append(buffer, size_t(n));
            if (seconds < 0 && seen.find("zorvi: first frame\n") != std::string::npos)
                seconds = SecondsOf(WallClock::now() - start);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) seconds = -1;
    }
    ::close(out[0]);
    return seconds;
}

int FirstFrames(const Args& a, const std::filesystem::path& folder) {
    std::printf("first frame of the title scene, %s, SDL_VIDEODRIVER=%s, 1280x720:\n",
                a.game.c_str(), std::getenv("SDL_VIDEODRIVER"));
    const std::vector<std::string> arts = a.art == "both"
                                              ? std::vector<std::string>{"model", "primitive"}
                                              : std::vector<std::string>{a.art};
    std::vector<std::vector<double>> times(arts.size());
    for (int i = 0; i < a.runs; ++i) {
        for (size_t k = 0; k < arts.size(); ++k) {
            // A fresh preference file each time, as on a first start.
            const auto prefs = folder / ("first-frame-" + std::to_string(i) + ".json");
            std::filesystem::remove(prefs);
            const double s = FirstFrame(a, arts[k], prefs);
            const char* label = arts[k].empty() ? "" : arts[k].c_str();
            if (s < 0) {
                std::printf("  run %d %s: the game did not show a frame and exit cleanly\n", i + 1,
                            label);
                return 1;
            }
            std::printf("  run %d %s: %.3f s\n", i + 1, label, s);
            times[k].push_back(s);
        }
    }
    for (size_t k = 0; k < arts.size(); ++k) {
        std::sort(times[k].begin(), times[k].end());
        std::printf("first frame%s%s: best %.3f s, median %.3f s, worst %.3f s (target 0.35 s)\n",
                    arts[k].empty() ? "" : ", --art ", arts[k].c_str(), times[k].front(),
                    Percentile(times[k], 50), times[k].back());
    }
    if (arts.size() == 2)
        std::printf("first frame, models against shapes: %.2f times (medians)\n",
                    Percentile(times[0], 50) / Percentile(times[1], 50));
    return 0;
}

// The busy fight: the bot at the highest settings, the character kept alive.
int Fight(const Args& a, const std::filesystem::path& folder, bool drawn) {
    Options options;
    options.headless = !drawn;
    options.seed = a.seed;
    options.prefsFile = (folder / (drawn ? "drawn.json" : "fight.json")).string();
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    std::unique_ptr<OffscreenRenderer> renderer;
    if (drawn) {
        std::string error;
        renderer = MakeOffscreenRenderer(1280, 720, game.Fonts(), &error);
        if (!renderer) {
            std::printf("drawn fight: no offscreen renderer: %s\n", error.c_str());
            return 1;
        }
        game.AttachRenderer(&renderer->Get());
        engine.SetScreenSize(1280, 720);
    }
    engine.LoadScene("GamePlay");
    engine.Tick();
    soak::Difficulty difficulty;
    std::string error;
    if (!soak::StoreHighestDifficulty(engine, &difficulty, &error)) {
        std::printf("fight: %s\n", error.c_str());
        game.AttachRenderer(nullptr);
        return 1;
    }
    // Never the pause button: a paused game, or its retry tapped at random, is no fight.
    soak::Bot bot(a.seed, {"Pause Button"});
    std::map<std::string, int> presses;
    const int64_t ticks = int64_t((drawn ? a.drawnMinutes : a.minutes) * kTicksPerMinute);
    std::vector<double> times;
    times.reserve(size_t(ticks));
    double peakRss = 0, objects = 0, turrets = 0, bullets = 0;
    size_t peakObjects = 0, peakTurrets = 0, peakBullets = 0;
    int64_t errors = 0;
    // The headless tick's instructions, which a loaded machine does not move (one thread: the
    // drawn fight's rasteriser threads would not be counted).
    std::optional<InstructionCounter> counter;
    if (!drawn) counter.emplace();
    if (counter) counter->Take("fight: set-up");
    for (int64_t tick = 1; tick <= ticks; ++tick) {
        bot.Tick(engine, presses);
        if (Object* player = engine.FindWithTag(tags::kPlayer))
            if (auto* z = player->GetComponent<ZorviCtrl>()) z->life = std::max(z->life, 200.0f);
        const size_t logged = engine.Log().History().size();
        engine.SetDrawing(drawn);
        if (counter) counter->Resume();
        const auto start = WallClock::now();
        engine.Tick();
        times.push_back(SecondsOf(WallClock::now() - start) * 1000);
        if (counter) counter->Pause();
        for (size_t i = logged; i < engine.Log().History().size(); ++i)
            if (engine.Log().History()[i].kind == LogKind::Error) ++errors;
        const size_t n = engine.Objects().size(), t = engine.CountWithTag(tags::kEnemy),
                     b = engine.CountWithTag(tags::kEnemyBullet) +
                         engine.CountWithTag(tags::kPlayerBullet);
        objects += double(n), turrets += double(t), bullets += double(b);
        peakObjects = std::max(peakObjects, n);
        peakTurrets = std::max(peakTurrets, t);
        peakBullets = std::max(peakBullets, b);
        if (tick % 60 == 0) peakRss = std::max(peakRss, ResidentMB());
        if (tick % kTicksPerMinute == 0 || tick == 360) {
            // A growing first figure is memory kept; a growing gap to the second, memory freed
            // but not returned to the system.
            const double used = double(soak::HeapInUseBytes()) / 1048576.0;
            const double held = double(soak::HeapHeldBytes()) / 1048576.0;
            std::printf(
                "%s: at %.1f min: resident %.1f MB, malloc in use %.1f MB of %.1f MB held\n",
                drawn ? "drawn fight" : "fight", double(tick) / kTicksPerMinute, ResidentMB(), used,
                held);
            std::fflush(stdout);
        }
    }
    const std::optional<uint64_t> instructions =
        counter ? counter->Take("fight") : std::optional<uint64_t>();
    std::string difference;
    const bool atHighest = soak::PlaysAt(engine, difficulty, &difference);
    const auto mappings = ResidentByMapping();
    game.AttachRenderer(nullptr);
    const double count = double(ticks);
    const char* name = drawn ? "drawn fight" : "fight";
    std::printf("%s: %.1f simulated minutes, seed %llu, bot scenes %d, errors logged %lld\n", name,
                double(ticks) / kTicksPerMinute, static_cast<unsigned long long>(a.seed),
                bot.Loads(), static_cast<long long>(errors));
    std::printf("%s: settings %s%s%s\n", name, soak::Describe(difficulty).c_str(),
                atHighest ? "" : "; BUT PLAYED AT ", difference.c_str());
    std::printf(
        "%s: alive on average %.0f objects, %.1f turrets, %.1f bullets; at most %zu, %zu, "
        "%zu\n",
        name, objects / count, turrets / count, bullets / count, peakObjects, peakTurrets,
        peakBullets);
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    std::printf(
        "%s: tick%s ms: mean %.3f, median %.3f, p90 %.3f, p99 %.3f, p99.9 %.3f, max %.3f%s\n", name,
        drawn ? " with its frame," : " (logic and physics),", sum / count, Percentile(times, 50),
        Percentile(times, 90), Percentile(times, 99), Percentile(times, 99.9), times.back(),
        drawn ? "" : " (target p99 4 ms)");
    if (instructions)
        std::printf("%s: instructions per tick (logic and physics): mean %.3f M (%s)\n", name,
                    double(*instructions) / count / 1e6, counter->Describe().c_str());
    else if (counter)
        std::printf("%s: %s\n", name, counter->Describe().c_str());
    std::printf(
        "%s: resident memory: most sampled %.1f MB, kernel's peak %.1f MB (target 120 MB)\n", name,
        peakRss, PeakResidentMB());
    std::printf("%s: resident now, largest parts:", name);
    for (size_t i = 0; i < mappings.size() && i < 6; ++i)
        std::printf(" %s %.1f MB%s", mappings[i].second.c_str(), mappings[i].first,
                    i + 1 < std::min<size_t>(6, mappings.size()) ? "," : "\n");
    return atHighest ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: zorvi_budgets [--only first-frame|fight|drawn] [--runs N] "
                     "[--minutes M]\n"
                     "                     [--drawn-minutes M] [--seed S] [--game PATH]\n"
                     "                     [--art model|primitive|both]\n");
        return 2;
    }
    // No window and no sound device on a build machine: the offscreen driver and OpenAL's null
    // output, unless the caller chose others.
    if (!std::getenv("SDL_VIDEODRIVER")) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("ALSOFT_DRIVERS")) ::setenv("ALSOFT_DRIVERS", "null", 1);
    const auto folder =
        std::filesystem::temp_directory_path() / ("zorvi-budgets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int code = 0;
    // The kernel's peak is the whole process's: the drawn run comes last, so the headless
    // fight's figure is not the renderer's.
    if (args.only.empty() || args.only == "first-frame") code |= FirstFrames(args, folder);
    if (args.only.empty() || args.only == "fight") code |= Fight(args, folder, false);
    if (args.only.empty() || args.only == "drawn") code |= Fight(args, folder, true);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return code;
}
