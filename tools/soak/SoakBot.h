// The seeded bot of the soak and of the budget runs: it plays the play scene at the hardest the
// settings go, tapping and dragging at random over every control.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/HostApi.h"

namespace zorvi::soak {

/// The settings' highest values, as the pause menu's sliders allow them.
struct Difficulty {
    float fireRate = 0, bulletSpeed = 0, bulletPower = 0, aimSpeed = 0, spawnRate = 0;
    float maxNumber = 0;
};

/// Reads the maximum of each of the pause menu's difficulty sliders in the loaded play scene and
/// stores it where the pause menu reads its settings at every load. False and `error` when a
/// slider is missing.
bool StoreHighestDifficulty(Engine& engine, Difficulty* stored, std::string* error);

/// Puts a difficulty slider that a finger moved back to its value in `d` through the slider
/// itself, so that the game's own setter applies and stores it again.
class DifficultyHolder {
public:
    explicit DifficultyHolder(const Difficulty& d) : difficulty_(d) {}
    /// After each tick.
    void Hold(Engine& engine);

private:
    Difficulty difficulty_;
    int64_t sceneLoads_ = -1;
    // The scene's difficulty sliders and the value each is held at.
    std::vector<std::pair<Ref<Object>, float>> sliders_;
};

/// Whether the scene plays with `d` now: the templates and the spawner, as the pause menu's
/// setters write them. Otherwise false and what differs.
bool PlaysAt(Engine& engine, const Difficulty& d, std::string* difference);

std::string Describe(const Difficulty& d);

/// One thing that presses: a control of the user interface, or a joystick panel.
struct Target {
    std::string name;
    Ref<Object> object;
    Ref<Selectable> control;  // empty for a joystick
    const char* joystickField = nullptr;
};

class Bot {
public:
    /// `leaveAlone`: names of controls it never presses (the pause button, for a fight that
    /// never stops).
    explicit Bot(uint64_t seed, std::vector<std::string> leaveAlone = {})
        : random_(seed), leaveAlone_(std::move(leaveAlone)) {}

    /// Queues this tick's touches; counts in `presses` the ones that reached their control.
    void Tick(Engine& engine, std::map<std::string, int>& presses);
    /// Scenes played: the first one and every load after it, a reload included.
    int Loads() const { return loads_; }

private:
    // A finger: down on a target, wandering (a drag) or still, up after a while.
    struct Finger {
        int id = 0;
        std::optional<Target> target;  // none for a touch anywhere
        int ticksLeft = 0;
        bool drag = false;
        bool checked = false;
        Vec2 at{0};
    };
    void Scan(Engine& engine);
    void Press(Engine& engine, const std::map<std::string, int>& presses);

    Random random_;
    std::vector<std::string> leaveAlone_;
    std::vector<Target> targets_, avoided_;
    std::vector<Finger> fingers_;
    int nextId_ = 1;
    int loads_ = 0;
    int64_t sceneLoads_ = -1;
    int ticksToScan_ = 0;
};

}  // namespace zorvi::soak
