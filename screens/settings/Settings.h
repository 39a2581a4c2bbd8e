// The stored settings: their keys and defaults, the guarded reads, and the setters that both
// settings screens (the title screen and the pause menu) host.
#pragma once

#include <string>

#include "audio/AudioManager.h"
#include "game/Rates.h"
#include "platform/GameApi.h"

namespace zorvi {

class Slider;
class Dropdown;

namespace settings {

inline constexpr const char* kFireRate = "FireRate";
inline constexpr const char* kBulletSpeed = "BulletSpeed";
inline constexpr const char* kBulletPower = "BulletPower";
inline constexpr const char* kAimSpeed = "AimSpeed";
inline constexpr const char* kSpawnRate = "SpawnRate";
inline constexpr const char* kMaxNumber = "MaxNumber";
inline constexpr const char* kVolume = "Volume";
inline constexpr const char* kShootType = "ShootType";
inline constexpr const char* kHighScore = "HighScore";

inline constexpr float kDefaultFireRate = 0.5f;
inline constexpr float kDefaultBulletSpeed = 13.0f;
inline constexpr float kDefaultBulletPower = 10.0f;
inline constexpr float kDefaultAimSpeed = 0.7f;
inline constexpr float kDefaultSpawnRate = 0.2f;
inline constexpr float kDefaultMaxNumber = 4.0f;
/// What SystemSetting writes when the store has no volume yet.
inline constexpr float kStartVolume = 0.4f;

/// The game's one reciprocal of a rate (game/Rates.h), which the setters use for intervals.
using ::zorvi::OneDivideBy;
/// The aim-speed slider's value as a turret's turn fraction per frame.
float AimSpeedMath(float x);
/// The shot pattern for a drop-down index: 0 Homing, 1 Spread, 2 Laser, anything else Homing.
const char* ShotTypeName(int index);

/// A stored float, or `fallback` when the stored one is not finite or lies outside the slider's
/// range (a damaged store must not make the game unplayable). Such a value is logged.
float ReadFloat(GameContext& game, const std::string& key, float fallback, const Slider* slider);
/// The same with the range given (either order).
float ReadFloat(GameContext& game, const std::string& key, float fallback, float low, float high);
/// A stored integer, or `fallback` when it is not one of the drop-down's options.
int ReadInt(GameContext& game, const std::string& key, int fallback, const Dropdown* dropdown);

}  // namespace settings

/// The settings user interface shared by the title screen and the pause menu: the four pages,
/// the load step, and the setters bound to the pages' controls. Its own fields and operations
/// are listed once, in its Describe; each host takes them with `t.Inherit<SettingsHost>()`.
class SettingsHost : public Component {
    ZORVI_COMPONENT(SettingsHost)
public:
    virtual void SetEnemyBulletFireRate(float r) = 0;
    virtual void SetEnemyBulletSpeed(float s) = 0;
    virtual void SetEnemyBulletPower(float p) = 0;
    virtual void SetEnemyAimSpeed(float a) = 0;
    virtual void SetSpawnRate(float s) = 0;
    virtual void SetMaxNumber(float n) = 0;
    virtual void SetShootType(int type) = 0;
    virtual void SetVolume(float volume) = 0;

    /// How the game feels (stored for the presentation layer, which reads it): like the volume,
    /// always stored and never a reset of the high score. 0 off, 1 on.
    void SetReduceMotion(int on);
    void SetVibration(int on);
    /// Where the play controls sit and how they look (input/ControlLayout.h): stored, never a
    /// reset of the high score, and laid out at once where play controls are in the scene.
    void SetMirrorControls(int on);
    void SetButtonSize(int step);
    void SetControlOpacity(float opacity);
    /// The picture's render scale: 0 lets the back end choose as the frame rate allows, else a
    /// fixed scale (platform/graphics/RenderScale.h). Read by the back end every frame.
    void SetRenderScale(int choice);

    void OpenEnemySetting();
    void OpenEnemySetting2();
    void OpenPlayerSetting();
    void OpenSystemSetting();

protected:
    /// Puts the stored values on the controls and applies them through the setters.
    void SetToPreferenceValueAtSceneLoad();
    /// Shows one page and hides the other three.
    void ShowPage(const ObjectRef& page);
    void HidePages();
    void PlaySound(const std::string& name);

    ObjectRef enemySetting;
    ObjectRef enemySetting2;
    ObjectRef playerSetting;
    ObjectRef systemSetting;
    /// The hosts' sound registry: each host lists it with its own fields, where its state dump
    /// has always had it.
    Ref<AudioManager> audioManager;
};

}  // namespace zorvi
