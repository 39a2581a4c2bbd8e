// The play scene's screen controller: freezes the game for the fade-in and the countdown,
// pauses on Escape or the pause button, hosts the settings, and leaves by retry or quit.
#pragma once

#include "input/UIButtonsManager.h"
#include "screens/settings/Settings.h"

namespace zorvi {

class PauseMenu : public SettingsHost {
    ZORVI_COMPONENT(PauseMenu)
public:
    TemplateRef enemyBullet;
    TemplateRef enemy;
    TemplateRef enemyExtraGun;
    ObjectRef spawnEnemyGround;

    void Resume();
    void OpenSetting();
    void BackToMenu();
    void Retry();
    void QuitGame();

    void SetEnemyBulletFireRate(float r) override;
    void SetEnemyBulletSpeed(float s) override;
    void SetEnemyBulletPower(float p) override;
    void SetEnemyAimSpeed(float a) override;
    void SetSpawnRate(float s) override;
    void SetMaxNumber(float n) override;
    void SetShootType(int type) override;
    void SetVolume(float volume) override;

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    void Pause();
    void LoadEverything();
    Sequence FadeInTime();
    Sequence FadeOutTime(std::string name);
    bool PauseMenuShown() const;
    /// Stores a slider's value only while the menu is shown, and resets the high score then.
    void AfterChange(const char* key, float value);
    float PlayerLife() const;

    ObjectRef pauseMenu;
    ObjectRef menu;
    ObjectRef setting;
    ObjectRef player;
    ObjectRef fadeIn;
    ObjectRef fadeOut;
    Ref<UIButtonsManager> uIButtonsManager;
};

}  // namespace zorvi
