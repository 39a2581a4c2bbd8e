// The newcomer bot: plays the play scene headless as a fair new player would, closing the loop
// on what the scene shows. It turns the camera towards the nearest turret (and her with it),
// holds SHOOT while one is in view, kicks one in reach, and jumps out of the way of a shot that
// comes close. Or, with --idle, does nothing at all. Prints each seed's time alive and kills, and
// the medians.
//   zorvi_newcomer [--idle] [--highest] [--seeds N] [--limit SECONDS]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Options.h"
#include "combat/ProjectileMove.h"
#include "platform/core/Engine.h"
#include "player/ZorviCtrl.h"
#include "screens/PrepareScreen.h"
#include "tools/soak/SoakBot.h"

using namespace zorvi;

namespace {

// A run in which she outlives the limit stores about the limit as its time alive, since the play
// loop in Play stops at the first pass at or past it. A median equal to the limit therefore means
// survival, not a time of death.
struct Outcome {
    double alive = 0;  // seconds of game time from the start of play to her death
    int kills = 0;     // turrets destroyed
    // Stays 0 when the score bar, its type or its field is not found.
    int score = 0;
};

// Signed yaw from a to b about world up, in degrees, in (-180, 180].
float YawBetween(Vec3 a, Vec3 b) {
    const float ya = std::atan2(a.x, a.z), yb = std::atan2(b.x, b.z);
    float d = (yb - ya) * 180.0f / 3.14159265f;
    while (d > 180) d -= 360;
    while (d <= -180) d += 360;
    return d;
}

// Remembers which fingers are down between calls, so that Decide queues only what has to change.
// Taps and the cooldown are counted in calls, so Decide must run exactly once per tick.
class Player {
public:
    // The control positions are looked up once and each result is dereferenced, so the play scene
    // must be loaded, with all five controls in it, before a Player is made.
    explicit Player(Engine& engine) : engine_(engine) {
        look_ = engine.ScreenPointOf(*engine.FindByPath("/Canvas/Camera Joystick Panel"));
        shoot_ = engine.ScreenPointOf(*engine.FindByPath("/Canvas/Shoot Button"));
        jump_ = engine.ScreenPointOf(*engine.FindByPath("/Canvas/Jump Button"));
        kick_ = engine.ScreenPointOf(*engine.FindByPath("/Canvas/Small Kick Button"));
        turn_ = engine.ScreenPointOf(*engine.FindByPath("/Canvas/Turn Around Button"));
    }

    /// Before each tick: what she sees now decides what the fingers do.
    void Decide(const Object& her, const Object& camera) {
        auto& in = engine_.Input();
        // A tap pressed in the last call is lifted here, which makes it last one tick. Lifting
        // comes before any new press, so the same finger can tap again in this call.
        for (int f : {kJumpFinger, kKickFinger, kTurnFinger})
            if (tapped_[f]) in.Queue(InputEvent::TouchUp(f)), tapped_[f] = false;
        const Vec3 at = her.Position();
        const Vec3 view = camera.Forward();

        // The nearest turret.
        const Object* nearest = nullptr;
        float nearestDistance = 1e9f;
        for (Object* e : engine_.FindAllWithTag("Enemy")) {
            const float d = glm::length(e->Position() - at);
            if (d < nearestDistance) nearestDistance = d, nearest = e;
        }
        // With no turret these defaults stand, so the camera stick and the shoot button are both
        // let go.
        float lookError = 0;
        bool inView = false;
        if (nearest) {
            lookError = YawBetween(view, nearest->Position() - at);
            inView = std::abs(lookError) < 25;
        }
        // Look: the camera stick held fully over towards the turret until it is nearly ahead.
        float drag = 0;
        if (std::abs(lookError) > 3) drag = (lookError > 0 ? 1.0f : -1.0f) * 60.0f;
        // The first call only presses at the stick's centre; the 60-unit offset follows as a move
        // in the next call. If the turret changes sides, the finger slides from one side to the
        // other without lifting.
        if (drag != 0 && !lookDown_) {
            in.Queue(InputEvent::TouchDown(kLookFinger, look_.x, look_.y));
            lookDown_ = true;
        } else if (drag != 0) {
            in.Queue(InputEvent::TouchMove(kLookFinger, look_.x + drag, look_.y));
        } else if (lookDown_) {
            in.Queue(InputEvent::TouchUp(kLookFinger));
            lookDown_ = false;
        }

        // A shot that will reach her within half a second: jump (she cannot be hurt for most of
        // a jump).
        bool threat = false;
        // The shot's path is tested against a point 0.9 above her position: along is the distance
        // still to fly, aside is how far the path misses. At speed 10, a shot 4 units off and 1
        // aside arrives in 0.4 s and is a threat; at 6 units it is not yet. A negative along means
        // it has passed her. The floor of 1 on speed keeps the division sound.
        for (Object* b : engine_.FindAllWithTag("EnemyBullet")) {
            const ProjectileMove* move = b->GetComponent<ProjectileMove>();
            const Vec3 to = at + Vec3(0, 0.9f, 0) - b->Position();
            const float along = glm::dot(to, b->Forward());
            const float aside = glm::length(to - b->Forward() * along);
            const float speed = move ? std::max(move->speed, 1.0f) : 10.0f;
            if (along > 0 && aside < 1.5f && along / speed < 0.5f) threat = true;
        }
        const bool kickable = nearest && nearestDistance < 3.0f;
        // Measured from her body, whereas inView is measured from the camera; the two can differ,
        // which is why the turn button is needed.
        const bool facing =
            nearest && std::abs(YawBetween(her.Forward(), nearest->Position() - at)) < 30;
        bool shoot = inView && !threat && !kickable;
        // One cooldown is shared by all taps, and a jump is considered before a kick or a turn.
        // Set to 40 here and lowered at the end of the same call, it lets the next tap through 40
        // calls later.
        if (threat && cooldown_ <= 0) {
            shoot = false;
            Tap(kJumpFinger, jump_);
            cooldown_ = 40;
        } else if (kickable && cooldown_ <= 0) {
            shoot = false;
            // With the turret behind her this tap only turns her; the kick can follow once the
            // cooldown has run out and she faces it.
            if (!facing)
                Tap(kTurnFinger, turn_);
            else
                Tap(kKickFinger, kick_);
            cooldown_ = 20;
        } else if (inView && !facing && cooldown_ <= 0 && !shootDown_) {
            // shootDown_ still holds the last call's state here, so she may turn in the call that
            // first presses shoot, but not while it is held.
            Tap(kTurnFinger, turn_);  // face where the camera looks
            cooldown_ = 10;
        }
        // Queues a touch only when the wish changes; holding the button needs no further events.
        if (shoot != shootDown_) {
            in.Queue(shoot ? InputEvent::TouchDown(kShootFinger, shoot_.x, shoot_.y)
                           : InputEvent::TouchUp(kShootFinger));
            shootDown_ = shoot;
        }
        --cooldown_;
    }

private:
    static constexpr int kLookFinger = 1, kShootFinger = 2, kJumpFinger = 3, kKickFinger = 4,
                         kTurnFinger = 5;
    // Only presses. The lift depends on Decide's opening loop, so a new tapping finger must be
    // added there and fit within tapped_.
    void Tap(int finger, Vec2 at) {
        engine_.Input().Queue(InputEvent::TouchDown(finger, at.x, at.y));
        tapped_[finger] = true;
    }
    Engine& engine_;
    Vec2 look_, shoot_, jump_, kick_, turn_;
    bool lookDown_ = false, shootDown_ = false;
    bool tapped_[8] = {};
    int cooldown_ = 0;
};

Outcome Play(uint64_t seed, bool idle, bool highest, double limit) {
    // The process id and seed in the name keep runs side by side from sharing preferences.
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("zorvi-newcomer-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
    std::filesystem::create_directories(folder);
    Outcome out;
    {
        Options options;
        options.headless = true;
        options.seed = seed;
        options.prefsFile = (folder / "prefs.json").string();
        Game game(options);
        Engine& engine = game.GetEngine();
        engine.Log().SetEcho(false);
        engine.LoadScene("GamePlay");
        engine.Tick();
        if (highest) {
            soak::Difficulty d;
            std::string error;
            if (!soak::StoreHighestDifficulty(engine, &d, &error)) {
                std::fprintf(stderr, "newcomer: %s\n", error.c_str());
                std::exit(1);
            }
            engine.LoadScene("GamePlay");  // the settings apply as a scene loads
            engine.Tick();
        }
        // Waits for the prepare screen to go, for at most 1200 ticks, then carries on either way.
        // The clock is read afterwards, so the wait does not count as time alive.
        for (int i = 0; i < 1200 && engine.FindObjectOfType<PrepareScreen>(); ++i) engine.Tick();
        Object* her = engine.FindByPath("/Player");
        Object* camera = engine.FindByPath("/Player/Cam1Pivot/Main Camera");
        ZorviCtrl* ctrl = her ? her->GetComponent<ZorviCtrl>() : nullptr;
        if (!ctrl || !camera) {
            std::fprintf(stderr, "newcomer: the play scene has no character or camera\n");
            std::exit(1);
        }
        Player player(engine);
        const double start = engine.Clock().gameTime;
        std::set<uint64_t> turrets, gone;
        while (ctrl->life > 0 && engine.Clock().gameTime - start < limit) {
            if (!idle) player.Decide(*her, *camera);
            std::set<uint64_t> now;
            // Tagged objects with a parent are left out, so only top-level ones count as turrets.
            for (Object* e : engine.FindAllWithTag("Enemy"))
                if (!e->Parent()) now.insert(e->Serial());
            // A kill is a serial seen in the last pass and missing now: from {4, 7} to {7, 9} is
            // one kill, and 9 is merely new.
            for (uint64_t s : turrets)
                if (!now.count(s)) ++out.kills;
            turrets = now;
            engine.Tick();
        }
        out.alive = engine.Clock().gameTime - start;
        // The score is read by type and field name, while the game still exists; it is gone once
        // this block ends.
        if (Object* bar = engine.FindByPath("/Score Canvas/Score Bar")) {
            const TypeInfo* type = engine.Types().Find("ScoreBar");
            const FieldInfo* field = type ? type->FindField("score") : nullptr;
            if (Component* c = type ? bar->GetComponent(*type) : nullptr; c && field)
                out.score = field->dump(type->self(*c), DumpContext{}).get<int>();
        }
    }
    std::error_code ignored;
    // The error code overload keeps a failed clean-up from throwing away a finished result.
    std::filesystem::remove_all(folder, ignored);
    return out;
}

// Sorts its own copy. An even count gives the mean of the middle two: 10, 20, 30, 50 yields 25.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool idle = false, highest = false;
    int seeds = 10;
    double limit = 300;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--idle"))
            idle = true;
        else if (!std::strcmp(argv[i], "--highest"))
            highest = true;
        else if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc)
            seeds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--limit") && i + 1 < argc)
            limit = std::atof(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: zorvi_newcomer [--idle] [--highest] [--seeds N] [--limit S]\n");
            return 2;
        }
    }
    // Text that is not a number parses as 0 and is refused here; the negated test also refuses a
    // NaN limit.
    if (seeds < 1 || !(limit > 0)) return 2;
    std::vector<double> alive, kills;
    std::printf("newcomer: %s at the %s settings, seeds 1-%d, at most %.0f s\n",
                idle ? "doing nothing" : "the bot", highest ? "highest" : "default", seeds, limit);
    for (int seed = 1; seed <= seeds; ++seed) {
        const Outcome o = Play(uint64_t(seed), idle, highest, limit);
        std::printf("  seed %2d: alive %6.1f s, kills %3d, score %d\n", seed, o.alive, o.kills,
                    o.score);
        alive.push_back(o.alive);
        kills.push_back(o.kills);
    }
    // The two medians are taken separately, so they may come from different seeds.
    std::printf("newcomer: median alive %.1f s, median kills %.1f\n", Median(alive), Median(kills));
    return 0;
}
