/*
 * Finds the difficulty sliders' maxima, stores them as preferences, and plays against them with
 * random touches. The slider table ties storing and holding together, while PlaysAt compares the
 * resulting game values with the same Difficulty. The bot only queues input: the engine must tick
 * between two calls of Bot::Tick, since a press queued in one call is confirmed in the next.
 * Sliders and targets are cached per scene load, and targets are also refreshed while the scene
 * runs.
 */
#include "tools/soak/SoakBot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "combat/ProjectileMove.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "input/UIButtonsManager.h"
#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Slider.h"
#include "screens/settings/Settings.h"

namespace zorvi::soak {

namespace {
constexpr const char* kPages = "/UI/PauseMenu/Setting/";

// The member pointer lets one loop fill, store or hold whichever Difficulty field belongs to a
// slider.
struct SliderKey {
    const char* path;
    const char* key;
    float Difficulty::*value;
};
const SliderKey kSliders[] = {
    {"EnemySetting/FireRateSlider", settings::kFireRate, &Difficulty::fireRate},
    {"EnemySetting/BulletSpeedSlider", settings::kBulletSpeed, &Difficulty::bulletSpeed},
    {"EnemySetting/BulletPowerSlider", settings::kBulletPower, &Difficulty::bulletPower},
    {"EnemySetting/AimSpeedSlider", settings::kAimSpeed, &Difficulty::aimSpeed},
    {"EnemySetting2/SpawnRateSlider", settings::kSpawnRate, &Difficulty::spawnRate},
    {"EnemySetting2/MaxNumberSlider", settings::kMaxNumber, &Difficulty::maxNumber},
};

template <class T>
T* OnTemplate(Engine& engine, const char* name) {
    Object* o = engine.GetTemplate(name);
    return o ? o->GetComponent<T>() : nullptr;
}

// The tolerance is relative to `b` but never below 1e-5: against 1000 a difference of 0.01 passes,
// against 0.5 only 0.00001.
bool Same(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(b));
}
}  // namespace

bool StoreHighestDifficulty(Engine& engine, Difficulty* stored, std::string* error) {
    Difficulty d;
    for (const SliderKey& s : kSliders) {
        const std::string path = std::string(kPages) + s.path;
        Object* o = engine.FindByPath(path);
        const Slider* slider = o ? o->GetComponent<Slider>() : nullptr;
        if (!slider) {
            if (error) *error = "no slider at " + path;
            return false;
        }
        // The larger end is taken whichever way the slider runs: ends of 5 and 1 give 5.
        d.*s.value = std::max(slider->minValue, slider->maxValue);
    }
    // A second loop, so that a slider missing from the first leaves the preferences and `stored`
    // untouched.
    for (const SliderKey& s : kSliders) Prefs::Of(engine).SetFloat(s.key, d.*s.value);
    if (stored) *stored = d;
    return true;
}

void DifficultyHolder::Hold(Engine& engine) {
    // The search over all objects runs once per load; the calls in between use the kept
    // references.
    if (engine.SceneLoads() != sceneLoads_) {
        // Hidden ones too: a tap on a tab can hide a page in the tick its slider was dragged.
        sceneLoads_ = engine.SceneLoads();
        sliders_.clear();
        for (const auto& object : engine.Objects()) {
            if (!object->GetComponent<Slider>()) continue;
            for (const SliderKey& s : kSliders) {
                const std::string_view path(s.path);
                // Only the last part of the path is compared: "EnemySetting/FireRateSlider"
                // matches an object named "FireRateSlider".
                if (object->Name() == path.substr(path.rfind('/') + 1))
                    sliders_.push_back({Ref<Object>(object.get()), difficulty_.*s.value});
            }
        }
    }
    for (const auto& [object, value] : sliders_)
        if (Slider* slider = object ? object->GetComponent<Slider>() : nullptr)
            if (!Same(slider->value, value)) slider->SetValue(value);
}

bool PlaysAt(Engine& engine, const Difficulty& d, std::string* difference) {
    std::ostringstream out;
    auto check = [&](const char* what, float have, float want) {
        if (!Same(have, want)) out << what << " " << have << " (the setting: " << want << "); ";
    };
    // The setting is the slider's value, but the guns carry the converted one, so the conversion
    // comes before comparing.
    const float aim = settings::AimSpeedMath(d.aimSpeed);
    if (auto* t = OnTemplate<EnemyCtrl>(engine, "Turret")) {
        check("turret fire rate", t->fireRate, d.fireRate);
        check("turret aim", t->aimSpeed, aim);
    }
    if (auto* t = OnTemplate<EnemyCtrl>(engine, "EnemyExtraGun")) {
        // Extra guns are expected at three times the setting: a fire rate of 2 must show as 6.
        check("extra gun fire rate", t->fireRate, 3 * d.fireRate);
        check("extra gun aim", t->aimSpeed, aim);
    }
    if (auto* b = OnTemplate<ProjectileMove>(engine, "EnemyBullet")) {
        check("bullet speed", b->speed, d.bulletSpeed);
        check("bullet power", b->damagePower, d.bulletPower);
    }
    if (auto* spawner = engine.FindObjectOfType<EnemySpawn>()) {
        check("spawn rate", spawner->spawnRate, d.spawnRate);
        // The spawner's count is compared with the rounded setting: 7.6 is met by 8.
        check("turrets at once", float(spawner->maxNumber), std::round(d.maxNumber));
    } else {
        // Any text in `out` makes the result false, so a scene without a spawner does not pass.
        out << "no spawner; ";
    }
    if (difference) *difference = out.str();
    return out.str().empty();
}

std::string Describe(const Difficulty& d) {
    std::ostringstream out;
    out << "fire rate " << d.fireRate << "/s (extra guns x3), bullet speed " << d.bulletSpeed
        << ", bullet power " << d.bulletPower << ", aim " << d.aimSpeed << " (turn "
        << settings::AimSpeedMath(d.aimSpeed) << "), spawns " << d.spawnRate << "/s, "
        << d.maxNumber << " turrets at once";
    return out.str();
}

namespace {
std::vector<Target> Targets(Engine& engine) {
    std::vector<Target> targets;
    for (Selectable* c : engine.FindObjectsOfType<Selectable>())
        if (c->interactable)
            targets.push_back(
                {c->GetObject().Name(), Ref<Object>(&c->GetObject()), Ref<Selectable>(c), nullptr});
    // The joystick panels are found by path and carry the name of the touch field that proves a
    // press, in place of a Selectable.
    const std::pair<const char*, const char*> sticks[] = {
        {"/Canvas/Direction Joystick Panel", "directionJoystickTouchID"},
        {"/Canvas/Camera Joystick Panel", "cameraJoystickTouchID"}};
    for (const auto& [path, field] : sticks)
        if (Object* o = engine.FindByPath(path))
            targets.push_back({o->Name(), Ref<Object>(o), Ref<Selectable>(), field});
    return targets;
}

// Reads the finger id that the manager holds in `field` through the type's reflection. Without a
// manager it returns -1, which matches no finger, as the bot's ids start at 1.
int JoystickFinger(Engine& engine, const char* field) {
    auto* b = engine.FindObjectOfType<UIButtonsManager>();
    const TypeInfo* type = engine.Types().Find("UIButtonsManager");
    if (!b || !type) return -1;
    return type->FindField(field)->dump(type->self(*b), DumpContext{}).get<int>();
}

bool Took(Engine& engine, const Target& t, int finger) {
    if (Selectable* c = t.control.Get()) return c->IsPressed();
    return JoystickFinger(engine, t.joystickField) == finger;
}
}  // namespace

// Splits the controls in two: `targets_` may be pressed, while `avoided_` is kept so that Press
// can steer its random touches away from them.
void Bot::Scan(Engine& engine) {
    targets_ = Targets(engine);
    avoided_.clear();
    std::erase_if(targets_, [&](const Target& t) {
        const bool avoid =
            std::find(leaveAlone_.begin(), leaveAlone_.end(), t.name) != leaveAlone_.end();
        if (avoid) avoided_.push_back(t);
        return avoid;
    });
}

// The order matters: targets are refreshed first, then held fingers are checked, moved or lifted,
// and a new finger goes down last, so that it is not aged or checked before the engine has seen
// it.
void Bot::Tick(Engine& engine, std::map<std::string, int>& presses) {
    // A load replaced the controls; fingers held through it stay down, over nothing now.
    if (engine.SceneLoads() != sceneLoads_) {
        sceneLoads_ = engine.SceneLoads();
        ++loads_;
        // Without a target the pending check counts nothing, so a press begun before the load is
        // not credited to a control that is gone.
        for (Finger& f : fingers_) f.target.reset();
        ticksToScan_ = 0;
    }
    // Panels open and close without a load (the manual, the settings, the pause menu): the
    // controls on screen are looked up again a few times a second, and at once when one the bot
    // knows has gone or been hidden.
    const bool stale = std::any_of(targets_.begin(), targets_.end(), [](const Target& t) {
        const Selectable* control = t.control.Get();
        return !t.object || !t.object->ActiveInHierarchy() ||
               (!t.joystickField && (!control || !control->interactable));
    });
    if (--ticksToScan_ <= 0 || stale) {
        Scan(engine);
        ticksToScan_ = 15;
        // An existing count stays; a new name enters at 0, so a control never pressed still shows
        // in the totals. Press relies on the entry too, as its `at` would throw without one.
        for (const Target& t : targets_) presses.emplace(t.name, 0);
    }
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = *it;
        if (!f.checked) {  // the tick after the down: did it reach the control?
            // The check comes before the lift below, so even a finger with one tick to live is
            // checked before its up is queued.
            f.checked = true;
            if (f.target && f.target->object && Took(engine, *f.target, f.id))
                ++presses[f.target->name];
        }
        if (--f.ticksLeft <= 0) {
            // One touch in eight ends as a cancel instead of an up.
            engine.Input().Queue(random_.Range(0, 8) == 0 ? InputEvent::TouchCancel(f.id)
                                                          : InputEvent::TouchUp(f.id));
            it = fingers_.erase(it);
            continue;
        }
        if (f.drag) {
            f.at += Vec2(random_.Range(-40.0f, 40.0f), random_.Range(-40.0f, 40.0f));
            engine.Input().Queue(InputEvent::TouchMove(f.id, f.at.x, f.at.y));
        }
        ++it;
    }
    // At most three fingers are down together, and with room for one, a press is tried in one tick
    // out of eight on average.
    if (fingers_.size() < 3 && random_.Range(0, 8) == 0) Press(engine, presses);
}

void Bot::Press(Engine& engine, const std::map<std::string, int>& presses) {
    Finger f;
    f.id = nextId_++;
    // Ids run from 1 to 1000 and wrap. At most one is used per tick and a finger stays down under
    // 90 ticks, so an id is free long before its turn returns.
    if (nextId_ > 1000) nextId_ = 1;
    const Screen& s = engine.Screen();
    // Nine presses in ten aim at a target, the rest land anywhere on the screen.
    if (!targets_.empty() && random_.Range(0, 10) != 0) {
        // Half the time the control on screen pressed least so far, so that a short run reaches
        // controls deep in a panel too; otherwise any of them.
        size_t pick = size_t(random_.Range(0, int(targets_.size())));
        if (random_.Range(0, 2) == 0)
            for (size_t i = 0; i < targets_.size(); ++i)
                if (presses.at(targets_[i].name) < presses.at(targets_[pick].name)) pick = i;
        f.target = targets_[pick];
        // The object can be dereferenced here because Tick rescans beforehand whenever a target's
        // object has gone.
        f.at = engine.ScreenPointOf(*f.target->object) +
               Vec2(random_.Range(-4.0f, 4.0f), random_.Range(-4.0f, 4.0f));
    } else {
        f.at = Vec2(random_.Range(0.0f, float(s.width)), random_.Range(0.0f, float(s.height)));
        for (const Target& t : avoided_) {
            // An avoided control that is gone counts as very far away. Within 80 of a live one the
            // touch is dropped, with no event queued.
            const Vec2 d = t.object ? engine.ScreenPointOf(*t.object) - f.at : Vec2(1e9f);
            if (std::hypot(d.x, d.y) < 80) return;
        }
    }
    f.drag = random_.Range(0, 2) == 0;
    // The upper bound is exclusive, so a finger lasts 1 to 89 ticks.
    f.ticksLeft = random_.Range(1, 90);
    engine.Input().Queue(InputEvent::TouchDown(f.id, f.at.x, f.at.y));
    fingers_.push_back(f);
}

}  // namespace zorvi::soak
