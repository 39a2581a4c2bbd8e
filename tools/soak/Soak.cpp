// Soak: simulated play at the highest difficulty, driven by a seeded bot that taps and drags at
// random over every control of the play scene, in simulated time (as fast as the machine goes).
//
//   zorvi_soak [--minutes M | --hours H] [--seed S] [--quiet]
//
// Every simulated minute it prints the resident memory and the live objects; at the end, the
// presses that reached each control. Exit 0 when every control was pressed, no error was
// logged, the objects stayed bounded and memory grew less than 5 % after the first minute;
// 1 otherwise; 2 for bad options.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Game.h"
#include "combat/ProjectileMove.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "input/UIButtonsManager.h"
#include "platform/HostApi.h"

using namespace zorvi;

namespace {

constexpr int64_t kTicksPerMinute = 60 * 60;
// More live objects than a fight can hold: a leak of objects, not a busy moment.
constexpr size_t kMaxLiveObjects = 20000;
constexpr double kMaxGrowth = 0.05;

// The hardest the settings go, written where the settings would write them.
// TODO(screens): read these from the settings sliders' maximum values once they are on main.
struct Difficulty {
    float fireRate = 3;      // turret shots per second (extra guns fire three times as often)
    float bulletSpeed = 40;  // enemy bullets, units per second
    float bulletPower = 50;  // damage per enemy bullet
    float aimSpeed = 1.05f;  // the aim mapping's top
    float spawnRate = 2;     // turrets per second
    int maxNumber = 20;      // turrets at once
};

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

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * size_t(::sysconf(_SC_PAGESIZE));
}

void ApplyDifficulty(Engine& engine, const Difficulty& d) {
    const double now = engine.clock().gameTime;
    for (const char* name : {"Turret", "EnemyExtraGun"}) {
        const float factor = std::string(name) == "Turret" ? 1.0f : 3.0f;
        if (auto* t = engine.LoadTemplate(name).GetComponent<EnemyCtrl>()) {
            t->fireRate = d.fireRate * factor;
            t->timeOkToFire = float(now + 1.0 / (d.fireRate * factor));
            t->aimSpeed = d.aimSpeed;
        }
    }
    if (auto* b = engine.LoadTemplate("EnemyBullet").GetComponent<ProjectileMove>()) {
        b->speed = d.bulletSpeed;
        b->damagePower = d.bulletPower;
    }
    if (auto* spawner = engine.FindObjectOfType<EnemySpawn>()) {
        spawner->spawnRate = d.spawnRate;
        spawner->maxNumber = d.maxNumber;
        spawner->timeOkToSpawn = float(now + 1.0 / d.spawnRate);
    }
}

// One thing that presses: a control of the user interface, or a joystick panel.
struct Target {
    std::string name;
    Ref<Object> object;
    Ref<Selectable> control;  // empty for a joystick
    const char* joystickField = nullptr;
};

std::vector<Target> Targets(Engine& engine) {
    std::vector<Target> targets;
    for (Selectable* c : engine.FindObjectsOfType<Selectable>())
        if (c->interactable)
            targets.push_back(
                {c->GetObject().Name(), Ref<Object>(&c->GetObject()), Ref<Selectable>(c), nullptr});
    const std::pair<const char*, const char*> sticks[] = {
        {"/Canvas/Direction Joystick Panel", "directionJoystickTouchID"},
        {"/Canvas/Camera Joystick Panel", "cameraJoystickTouchID"}};
    for (const auto& [path, field] : sticks)
        if (Object* o = engine.FindByPath(path))
            targets.push_back({o->Name(), Ref<Object>(o), Ref<Selectable>(), field});
    return targets;
}

int JoystickFinger(Engine& engine, const char* field) {
    auto* b = engine.FindObjectOfType<UIButtonsManager>();
    const TypeInfo* type = engine.Types().Find("UIButtonsManager");
    if (!b || !type) return -1;
    return type->FindField(field)->dump(type->self(*b), DumpContext{}).get<int>();
}

// A finger of the bot: down on a target, wandering (a drag) or still, up after a while.
struct Finger {
    int id = 0;
    int target = -1;  // into the targets, or -1 for a touch anywhere
    int ticksLeft = 0;
    bool drag = false;
    bool checked = false;
    Vec2 at{0};
};

class Bot {
public:
    explicit Bot(uint64_t seed) : random_(seed) {}

    void Tick(Engine& engine, std::map<std::string, int>& presses) {
        // A scene (re)load replaced the controls; fingers held through it stay down.
        const bool gone = std::any_of(targets_.begin(), targets_.end(),
                                      [](const Target& t) { return !t.object; });
        if (targets_.empty() || gone) {
            targets_ = Targets(engine);
            ++loads_;
            for (Finger& f : fingers_) f.target = -1;
            for (const Target& t : targets_) presses.emplace(t.name, 0);
        }
        for (auto it = fingers_.begin(); it != fingers_.end();) {
            Finger& f = *it;
            if (!f.checked) {  // the tick after the down: did it reach the control?
                f.checked = true;
                if (f.target >= 0 && Took(engine, targets_[size_t(f.target)], f.id))
                    ++presses[targets_[size_t(f.target)].name];
            }
            if (--f.ticksLeft <= 0) {
                engine.input().Queue(random_.Range(0, 8) == 0 ? InputEvent::TouchCancel(f.id)
                                                              : InputEvent::TouchUp(f.id));
                it = fingers_.erase(it);
                continue;
            }
            if (f.drag) {
                f.at += Vec2(random_.Range(-40.0f, 40.0f), random_.Range(-40.0f, 40.0f));
                engine.input().Queue(InputEvent::TouchMove(f.id, f.at.x, f.at.y));
            }
            ++it;
        }
        if (fingers_.size() < 3 && random_.Range(0, 8) == 0) Press(engine);
    }
    /// Scenes the bot found its controls in: the first one and every reload after it.
    int Loads() const { return loads_; }

private:
    static bool Took(Engine& engine, const Target& t, int finger) {
        if (Selectable* c = t.control.Get()) return c->IsPressed();
        return JoystickFinger(engine, t.joystickField) == finger;
    }
    void Press(Engine& engine) {
        Finger f;
        f.id = nextId_++;
        if (nextId_ > 1000) nextId_ = 1;
        const Screen& s = engine.screen();
        if (!targets_.empty() && random_.Range(0, 10) != 0) {
            f.target = random_.Range(0, int(targets_.size()));
            f.at = engine.ScreenPointOf(*targets_[size_t(f.target)].object) +
                   Vec2(random_.Range(-4.0f, 4.0f), random_.Range(-4.0f, 4.0f));
        } else {
            f.at = Vec2(random_.Range(0.0f, float(s.width)), random_.Range(0.0f, float(s.height)));
        }
        f.drag = random_.Range(0, 2) == 0;
        f.ticksLeft = random_.Range(1, 90);
        engine.input().Queue(InputEvent::TouchDown(f.id, f.at.x, f.at.y));
        fingers_.push_back(f);
    }

    Random random_;
    std::vector<Target> targets_;
    std::vector<Finger> fingers_;
    int nextId_ = 1;
    int loads_ = 0;
};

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
        engine.log().SetEcho(false);
        engine.LoadScene("GamePlay");
        engine.Tick();
        const Difficulty difficulty;
        Bot bot(args->seed);
        std::map<std::string, int> presses;
        std::string scene;
        size_t firstMinuteRss = 0, peakRss = 0, peakObjects = 0;
        int64_t errors = 0;
        std::printf("soak: %lld ticks (%.1f simulated minutes), seed %llu\n",
                    static_cast<long long>(args->ticks), double(args->ticks) / kTicksPerMinute,
                    static_cast<unsigned long long>(args->seed));
        for (int64_t tick = 1; tick <= args->ticks; ++tick) {
            if (engine.ActiveSceneName() != scene) {
                scene = engine.ActiveSceneName();
                ApplyDifficulty(engine, difficulty);
            }
            bot.Tick(engine, presses);
            const size_t logged = engine.log().History().size();
            engine.Tick();
            for (size_t i = logged; i < engine.log().History().size(); ++i)
                if (engine.log().History()[i].kind == LogKind::Error) {
                    if (errors++ < 5)
                        std::printf("soak: error at tick %lld: %s: %s\n",
                                    static_cast<long long>(tick),
                                    engine.log().History()[i].source.c_str(),
                                    engine.log().History()[i].message.c_str());
                }
            peakObjects = std::max(peakObjects, engine.Objects().size());
            if (tick % kTicksPerMinute == 0) {
                const size_t rss = ResidentBytes();
                if (tick == kTicksPerMinute) firstMinuteRss = rss;
                if (tick > kTicksPerMinute) peakRss = std::max(peakRss, rss);
                if (!args->quiet)
                    std::printf("soak: minute %lld: RSS %.1f MB, %zu objects, scene %s\n",
                                static_cast<long long>(tick / kTicksPerMinute), rss / 1048576.0,
                                engine.Objects().size(), engine.ActiveSceneName().c_str());
            }
        }
        if (auto* audio = engine.GetSubsystem<AudioService>())
            std::printf("soak: sounds kept for the dump %zu, older ones dropped %llu\n",
                        audio->PlayedSounds().size(),
                        static_cast<unsigned long long>(audio->DroppedSounds()));
        std::printf("soak: presses per control:\n");
        for (const auto& [name, count] : presses) {
            std::printf("  %-28s %d\n", name.c_str(), count);
            if (count == 0) code = 1;
        }
        const double growth =
            firstMinuteRss && peakRss ? double(peakRss) / double(firstMinuteRss) - 1 : 0;
        std::printf("soak: RSS after the first minute %.1f MB, peak later %.1f MB (%+.2f %%)\n",
                    firstMinuteRss / 1048576.0, peakRss / 1048576.0, growth * 100);
        std::printf(
            "soak: scenes played %d, most live objects %zu (bound %zu), errors logged %lld\n",
            bot.Loads(), peakObjects, kMaxLiveObjects, static_cast<long long>(errors));
        if (presses.empty() || growth >= kMaxGrowth || peakObjects > kMaxLiveObjects || errors)
            code = 1;
        std::printf("soak: %s\n", code == 0 ? "passed" : "FAILED");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return code;
}
