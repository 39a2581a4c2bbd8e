// The title scene's controller: high score, the title panel, settings pages and the manual with
// its typewriter, the start of a game, quitting, and the idle move on to the closing credits.
#pragma once

#include <string>

#include "platform/GameApi.h"
#include "screens/settings/Settings.h"

namespace zorvi {

class StartScreen : public SettingsHost {
    ZORVI_COMPONENT(StartScreen)
public:
    StartScreen();

    TemplateRef enemyBullet;
    float timeTypeOneChar = 0.1f;

    void StartGame();
    void OpenSetting();
    void OpenManual();
    void ExitGame();
    void Back();
    void SetTextToType(int t);

    void SetEnemyBulletFireRate(float r) override;
    void SetEnemyBulletSpeed(float s) override;
    void SetEnemyBulletPower(float p) override;
    void SetEnemyAimSpeed(float a) override;
    void SetSpawnRate(float s) override;
    void SetMaxNumber(float n) override;
    void SetShootType(int type) override;
    void SetVolume(float volume) override;

protected:
    void Start() override;
    void Update() override;

private:
    void ManualTyping();
    Sequence FadeInTime();
    Sequence FadeOutTime(std::string name);
    void ShowTyped(const std::string& s);
    void ResetHighScore();
    bool SettingsShown() const;
    float ThemeLength() const;

    Ref<Text> highScoreBar;
    ObjectRef playerStartScreen;
    ObjectRef fadeIn;
    ObjectRef fadeOut;
    ObjectRef settingScreen;
    float timeOKToReload = 0;
    ObjectRef startScreen;
    ObjectRef manualScreen;
    std::string creditText;
    std::string instructionText1;
    std::string instructionText2;
    Ref<Text> areaToType;
    std::string textToType;
    float timeOkToType;
    int typeN = 1;
    bool leaving = false;
};

}  // namespace zorvi
