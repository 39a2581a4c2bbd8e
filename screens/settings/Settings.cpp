/*
 * Reads stored settings with a range check and holds what the settings screens have in common.
 * SettingsHost fills the controls from the store at scene load, passing game values on to the
 * setters its subclasses override. The setters defined here write straight to the store, and those
 * for the touch controls then have the layout applied again. The four pages are shown one at a
 * time through ShowPage. A subclass must have its page references filled before it loads the
 * values.
 */
#include "screens/settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <tuple>

#include "game/FeelSettings.h"
#include "input/ControlLayout.h"
#include "platform/GameApi.h"

namespace zorvi {
namespace settings {

float AimSpeedMath(float x) {
    if (x < 0.6f) return x / 40.0f;
    if (x < 0.95f) return (x - 0.6f) / 10.0f + 0.015f;
    return (x - 0.95f) * 20.0f + 0.05f;
}

// Index 0 and any unknown index give "Homing", which matches the fallback 0 used when the stored
// type is read.
const char* ShotTypeName(int index) {
    switch (index) {
        case 1:
            return "Spread";
        case 2:
            return "Laser";
        default:
            return "Homing";
    }
}

namespace {
// Stream formatting keeps the log short: 0.5 prints as "0.5", where std::to_string would give
// "0.500000".
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
}  // namespace

float ReadFloat(GameContext& game, const std::string& key, float fallback, const Slider* slider) {
    // Without a slider there is no range to check against, so any finite value is accepted.
    if (!slider) {
        const float any = std::numeric_limits<float>::max();
        return ReadFloat(game, key, fallback, -any, any);
    }
    return ReadFloat(game, key, fallback, slider->minValue, slider->maxValue);
}

float ReadFloat(GameContext& game, const std::string& key, float fallback, float low, float high) {
    const float stored = Prefs::Of(game).GetFloat(key, fallback);
    // Limits given in the wrong order still form a range: 10 and 1 accept values from 1 to 10.
    const float lo = std::fmin(low, high), hi = std::fmax(low, high);
    if (std::isfinite(stored) && stored >= lo && stored <= hi) return stored;
    game.Log().Warning("stored setting \"" + key + "\" = " + Number(stored) + " is outside " +
                       Number(lo) + " to " + Number(hi) + "; using " + Number(fallback));
    // The fallback is returned without a range check, and the store is not corrected here; that
    // happens only if the caller writes the value back.
    return fallback;
}

// The number of options sets the limit: three options accept 0 to 2, and a dropdown with no
// options always yields the fallback. Without a dropdown, any value from 0 up to just below the
// largest int passes.
int ReadInt(GameContext& game, const std::string& key, int fallback, const Dropdown* dropdown) {
    const int stored = Prefs::Of(game).GetInt(key, fallback);
    const int count = dropdown ? int(dropdown->options.size()) : std::numeric_limits<int>::max();
    if (stored >= 0 && stored < count) return stored;
    game.Log().Warning("stored setting \"" + key + "\" = " + std::to_string(stored) +
                       " is not one of the choices; using " + std::to_string(fallback));
    return fallback;
}

}  // namespace settings

ZORVI_DEFINE_COMPONENT(SettingsHost)
void SettingsHost::Describe(TypeBuilder<SettingsHost>& t) {
    t.Private(ZF(enemySetting))
        .Private(ZF(enemySetting2))
        .Private(ZF(playerSetting))
        .Private(ZF(systemSetting));
    t.Method(ZM(SetEnemyBulletFireRate))
        .Method(ZM(SetEnemyBulletSpeed))
        .Method(ZM(SetEnemyBulletPower))
        .Method(ZM(SetEnemyAimSpeed))
        .Method(ZM(SetSpawnRate))
        .Method(ZM(SetMaxNumber))
        .Method(ZM(SetShootType))
        .Method(ZM(SetVolume))
        .Method(ZM(SetReduceMotion))
        .Method(ZM(SetVibration))
        .Method(ZM(SetMirrorControls))
        .Method(ZM(SetButtonSize))
        .Method(ZM(SetControlOpacity))
        .Method(ZM(SetRenderScale))
        .Method(ZM(OpenEnemySetting))
        .Method(ZM(OpenEnemySetting2))
        .Method(ZM(OpenPlayerSetting))
        .Method(ZM(OpenSystemSetting));
}

namespace {
// Gives null when the page, the named child or the component is absent, so callers must test the
// result; the stored value is still read in that case.
template <class T>
T* Control(const ObjectRef& page, const char* name) {
    Object* p = page.Get();
    Object* child = p ? p->Find(name) : nullptr;
    return child ? child->GetComponent<T>() : nullptr;
}
}  // namespace

void SettingsHost::SetToPreferenceValueAtSceneLoad() {
    using namespace settings;
    struct Entry {
        const ObjectRef& page;
        const char* slider;
        const char* key;
        float fallback;
        // Calling through this pointer still dispatches virtually, so the subclass's override
        // runs.
        void (SettingsHost::*setter)(float);
    };
    const Entry entries[] = {
        {enemySetting, "FireRateSlider", kFireRate, kDefaultFireRate,
         &SettingsHost::SetEnemyBulletFireRate},
        {enemySetting, "BulletSpeedSlider", kBulletSpeed, kDefaultBulletSpeed,
         &SettingsHost::SetEnemyBulletSpeed},
        {enemySetting, "BulletPowerSlider", kBulletPower, kDefaultBulletPower,
         &SettingsHost::SetEnemyBulletPower},
        {enemySetting, "AimSpeedSlider", kAimSpeed, kDefaultAimSpeed,
         &SettingsHost::SetEnemyAimSpeed},
        {enemySetting2, "SpawnRateSlider", kSpawnRate, kDefaultSpawnRate,
         &SettingsHost::SetSpawnRate},
        {enemySetting2, "MaxNumberSlider", kMaxNumber, kDefaultMaxNumber,
         &SettingsHost::SetMaxNumber},
    };
    // One guarded read per key: a damaged value is logged once and both the control and the
    // setter get the default.
    for (const Entry& e : entries) {
        Slider* slider = Control<Slider>(e.page, e.slider);
        const float value = ReadFloat(Game(), e.key, e.fallback, slider);
        if (slider) slider->value = value;
        (this->*e.setter)(value);
    }
    // The listener volume stays as SystemSetting set it; only the slider shows the value.
    Slider* volume = Control<Slider>(systemSetting, "VolumeSlider");
    // The 0 is used when no volume has been stored yet or when the stored one lies outside the
    // slider's range.
    const float v = ReadFloat(Game(), kVolume, 0.0f, volume);
    if (volume) volume->value = v;

    Dropdown* shot = Control<Dropdown>(playerSetting, "ShootTypeDropdown");
    const int type = ReadInt(Game(), kShootType, 0, shot);
    if (shot) shot->value = type;
    SetShootType(type);

    // Only shown: nothing applies them but the presentation layer, which reads the store, and
    // a store without them keeps them so.
    for (const auto& [name, key, fallback] :
         {std::tuple{"ReduceMotionDropdown", feel::kReduceMotionKey, feel::kDefaultReduceMotion},
          std::tuple{"VibrationDropdown", feel::kVibrationKey, feel::kDefaultVibration}}) {
        Dropdown* choice = Control<Dropdown>(systemSetting, name);
        const int stored = ReadInt(Game(), key, fallback, choice);
        if (choice) choice->value = stored;
    }
    // Likewise the controls' layout (the play scene's ControlLayout reads the store itself) and
    // the picture (the back end reads it).
    for (const auto& [page, name, key, fallback] :
         {std::tuple{&playerSetting, "MirrorControlsDropdown", controls::kMirrorKey,
                     controls::kDefaultMirror},
          std::tuple{&playerSetting, "ButtonSizeDropdown", controls::kButtonSizeKey,
                     controls::kDefaultButtonSize},
          std::tuple{&systemSetting, "RenderScaleDropdown", kRenderScaleKey, kRenderScaleAuto}}) {
        Dropdown* choice = Control<Dropdown>(*page, name);
        const int stored = ReadInt(Game(), key, fallback, choice);
        if (choice) choice->value = stored;
    }
    Slider* opacity = Control<Slider>(playerSetting, "ControlOpacitySlider");
    const float o = ReadFloat(Game(), controls::kOpacityKey, controls::kDefaultOpacity, opacity);
    if (opacity) opacity->value = o;
}

// Only 1 counts as on; any other choice is stored as 0.
void SettingsHost::SetReduceMotion(int on) {
    Prefs::Of(Game()).SetInt(feel::kReduceMotionKey, on == 1 ? 1 : 0);
}

void SettingsHost::SetVibration(int on) {
    Prefs::Of(Game()).SetInt(feel::kVibrationKey, on == 1 ? 1 : 0);
}

namespace {
// The store must be written before this call, as the layout takes its values from there. A scene
// without a ControlLayout just keeps the stored value for later.
void LayOutControls(GameContext& game) {
    if (ControlLayout* layout = game.FindObjectOfType<ControlLayout>()) layout->Apply();
}
}  // namespace

void SettingsHost::SetMirrorControls(int on) {
    Prefs::Of(Game()).SetInt(controls::kMirrorKey, on == 1 ? 1 : 0);
    LayOutControls(Game());
}

void SettingsHost::SetButtonSize(int step) {
    // An unknown step becomes the default size and not the nearest valid one.
    Prefs::Of(Game()).SetInt(controls::kButtonSizeKey, step >= 0 && step < controls::kButtonSizes
                                                           ? step
                                                           : controls::kDefaultButtonSize);
    LayOutControls(Game());
}

void SettingsHost::SetControlOpacity(float opacity) {
    Prefs::Of(Game()).SetFloat(controls::kOpacityKey,
                               std::isfinite(opacity)
                                   ? std::clamp(opacity, controls::kLowestOpacity, 1.0f)
                                   : controls::kDefaultOpacity);
    LayOutControls(Game());
}

void SettingsHost::SetRenderScale(int choice) {
    Prefs::Of(Game()).SetInt(kRenderScaleKey,
                             RenderScaleOfChoice(choice) ? choice : kRenderScaleAuto);
}

// Pages are compared by address, so the argument must be one of the four members themselves; a
// copy of a reference would match none and hide every page.
void SettingsHost::ShowPage(const ObjectRef& page) {
    for (const ObjectRef* p : {&enemySetting, &enemySetting2, &playerSetting, &systemSetting})
        if (Object* o = p->Get()) o->SetActive(p == &page);
    PlaySound("clickSound");
}

// Unlike ShowPage this makes no sound, which suits StartScreen, where it runs at scene start and
// in Back after the cancel sound.
void SettingsHost::HidePages() {
    for (const ObjectRef* p : {&enemySetting, &enemySetting2, &playerSetting, &systemSetting})
        if (Object* o = p->Get()) o->SetActive(false);
}

void SettingsHost::OpenEnemySetting() {
    ShowPage(enemySetting);
}
void SettingsHost::OpenEnemySetting2() {
    ShowPage(enemySetting2);
}
void SettingsHost::OpenPlayerSetting() {
    ShowPage(playerSetting);
}
void SettingsHost::OpenSystemSetting() {
    ShowPage(systemSetting);
}

// Without an audio manager the request is dropped silently.
void SettingsHost::PlaySound(const std::string& name) {
    if (AudioManager* a = audioManager.Get()) a->Play(name);
}

}  // namespace zorvi
