/*
 * Runs the title scene as three panels, title, settings and manual, that the button methods swap.
 * Start finds the objects, leaves only the title panel up and loads the stored settings through
 * the setters, which store a value and apply it where this scene uses it. Update drives the
 * manual's typewriter and the idle timer. The typewriter's state is textToType, typeN and
 * timeOkToType, which OpenManual, SetTextToType and Back prepare or reset. Moves to another scene
 * go through FadeOutTime.
 */
#include "screens/StartScreen.h"

#include <limits>

#include "combat/ProjectileMove.h"
#include "demo/EnemyCtrlStartScreen.h"
#include "demo/ZorviCtrlStartScreen.h"
#include "game/HighScore.h"
#include "game/Tags.h"
#include "platform/GameApi.h"
#include "screens/Fades.h"
#include "screens/TextUnits.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(StartScreen)
void StartScreen::Describe(TypeBuilder<StartScreen>& t) {
    t.Private(ZF(highScoreBar))
        .Private(ZF(audioManager))
        .Private(ZF(playerStartScreen))
        .Private(ZF(fadeIn))
        .Private(ZF(fadeOut))
        .Private(ZF(settingScreen))
        .Inherit<SettingsHost>()
        .Public(ZF(enemyBullet))
        .Private(ZF(timeOKToReload))
        .Private(ZF(startScreen))
        .Private(ZF(manualScreen))
        .Private(ZF(creditText))
        .Private(ZF(instructionText1))
        .Private(ZF(instructionText2))
        .Private(ZF(areaToType))
        .Private(ZF(textToType))
        .Public(ZF(timeTypeOneChar))
        .Private(ZF(timeOkToType))
        .Private(ZF(typeN))
        .Private(ZF(leaving));
    t.Method(ZM(StartGame))
        .Method(ZM(OpenSetting))
        .Method(ZM(OpenManual))
        .Method(ZM(ExitGame))
        .Method(ZM(Back))
        .Method(ZM(SetTextToType));
}

// The ">>" and "<<" that end the instruction pages are read by ManualTyping: they mark a page that
// has a neighbour, and they must stay the last two characters because the blink cuts exactly two.
// The infinite timeOkToType keeps the typewriter still until OpenManual or SetTextToType sets a
// real time.
StartScreen::StartScreen()
    : creditText(
          "Character model: the Zorvi team, shaped by tools/art/make-models.sh;\n"
          "Music: the Zorvi team, written as notation and rendered by our tools;\n"
          "Sound effect: the Zorvi team, synthesised by tools/make-sounds.sh;\n"
          "Voice acting: the Zorvi team, synthesised voices;\n"
          "Programming: the Zorvi team;"),
      instructionText1(
          "TURN: Turn to camera's direction;\nJUMP: Invincible, control jump direction with "
          "joystick;\nKICK B: Invincible, if destroy enemy, spawn bullets in random directions; "
          ">>"),
      instructionText2(
          "KICK C: Invincible, if destroy enemy, spawn bullets in random directions;\nSETTING: "
          "Pause game, show setting menu; <<"),
      timeOkToType(std::numeric_limits<float>::infinity()) {}

using fades::SetShown;
using fades::Shown;

float StartScreen::ThemeLength() const {
    const AudioManager* a = audioManager.Get();
    return a ? a->GetSoundLength("themeSongStartScreen") : 0.0f;
}

void StartScreen::Start() {
    Object& self = GetObject();
    fadeIn = self.Find("SceneFadeInOut/FadeIn");
    fadeOut = self.Find("SceneFadeInOut/FadeOut");
    playerStartScreen = FindWithTag(tags::kPlayerStartScreen);
    startScreen = self.Find("StartScreen");
    manualScreen = self.Find("ManualScreen");
    settingScreen = self.Find("SettingScreen");
    enemySetting = self.Find("SettingScreen/EnemySetting");
    enemySetting2 = self.Find("SettingScreen/EnemySetting2");
    playerSetting = self.Find("SettingScreen/PlayerSetting");
    systemSetting = self.Find("SettingScreen/SystemSetting");
    audioManager = FindObjectOfType<AudioManager>();

    SetShown(startScreen, true);
    SetShown(manualScreen, false);
    // Must be hidden before the preferences load below: the setters called there end in
    // ResetHighScore, which clears the stored score whenever the settings screen is shown.
    SetShown(settingScreen, false);
    HidePages();

    // Needs the setting pages found above, because the sliders and dropdowns are looked up by name
    // under them.
    SetToPreferenceValueAtSceneLoad();
    StartSequence(FadeInTime());
    // The idle deadline falls two seconds before the theme ends: a 60 second theme started at time
    // 0 gives 58.
    timeOKToReload = Time().GameTime() + ThemeLength() - 2;
    if (Object* bar = self.Find("HighScoreBar")) highScoreBar = bar->GetComponent<Text>();
    if (Text* bar = highScoreBar.Get()) bar->text = math::FormatDigits(ReadHighScore(Game()), 20);
    if (Object* m = manualScreen.Get())
        if (Object* area = m->Find("TextWindow/AreaToType"))
            areaToType = area->GetComponent<Text>();
    Game().Log().Info("Start screen...");
}

void StartScreen::Update() {
    ManualTyping();
    const float now = Time().GameTime();
    if (now > timeOKToReload) {
        if (Shown(startScreen)) {
            // The deadline stays in the past while the fade runs, so without this flag each
            // further frame would start another fade and scene load.
            if (!leaving) {
                leaving = true;
                StartSequence(FadeOutTime("AuthorScreen"));
            }
        } else {
            // While another panel is open the deadline moves on by a further theme length less two
            // seconds, so a player reading the manual is not taken away from it.
            timeOKToReload = now + ThemeLength() - 2;
        }
    }
}

// Both waits are in real time, so the fade-in ends 2.5 seconds after it began whatever the time
// scale is. The fade-out is hidden first so that it does not cover the scene.
Sequence StartScreen::FadeInTime() {
    SetShown(fadeOut, false);
    SetShown(fadeIn, true);
    co_await WaitForRealSeconds(0.5);
    fades::EnableAnimations(fadeIn.Get(), false);
    co_await WaitForRealSeconds(2);
    SetShown(fadeIn, false);
}

// The name is taken by value because the sequence outlives the call: its own copy is still there
// after the wait, where a reference to the caller's temporary would not be.
Sequence StartScreen::FadeOutTime(std::string name) {
    SetShown(fadeOut, true);
    co_await WaitForSeconds(0.5);
    Game().LoadScene(name);
}

void StartScreen::StartGame() {
    PlaySound("clickSound");
    StartSequence(FadeOutTime("WaitScreen"));
}

void StartScreen::OpenSetting() {
    SetShown(startScreen, false);
    SetShown(settingScreen, true);
    PlaySound("clickSound");
}

void StartScreen::OpenManual() {
    SetShown(startScreen, false);
    SetShown(manualScreen, true);
    // Half a second passes before the first letter is typed.
    timeOkToType = Time().GameTime() + 0.5f;
    PlaySound("clickSound");
    textToType = instructionText1;
}

void StartScreen::ExitGame() {
    PlaySound("cancelSound");
    Game().Quit();
}

// Choice 0 is the instructions and any other value the credits. Typing restarts at the first
// character, with only the cursor "/" on view until the delay is over.
void StartScreen::SetTextToType(int t) {
    textToType = t == 0 ? instructionText1 : creditText;
    ShowTyped("/");
    timeOkToType = Time().GameTime() + 0.5f;
    PlaySound("clickSound");
    typeN = 1;
}

// Serves both the manual and the settings; whichever is shown decides what is put away.
void StartScreen::Back() {
    SetShown(startScreen, true);
    PlaySound("cancelSound");
    if (Shown(manualScreen)) {
        timeOkToType = std::numeric_limits<float>::infinity();
        // The dropdown goes back to its first entry because OpenManual always starts with the
        // instructions, so list and text agree at the next opening.
        if (Object* d = manualScreen->Find("ManualContentDropDown"))
            if (Dropdown* dropdown = d->GetComponent<Dropdown>()) dropdown->value = 0;
        typeN = 1;
        ShowTyped("/");
        SetShown(manualScreen, false);
    } else {
        SetShown(settingScreen, false);
        HidePages();
    }
}

void StartScreen::ShowTyped(const std::string& s) {
    if (Text* t = areaToType.Get()) t->text = s;
}

// One step of the typewriter, steered by typeN: below the text's length it is the number of
// characters to show next, at the length it completes the text, and above it only its parity
// matters, for the blink. For a text of length 5, steps 1 to 4 type, 5 completes and 6 onwards
// blink.
void StartScreen::ManualTyping() {
    if (!Shown(manualScreen)) return;
    const float now = Time().GameTime();
    const int length = text::Utf16Length(textToType);
    const bool hasNext = textToType.find(">>") != std::string::npos;
    const bool hasPrevious = textToType.find("<<") != std::string::npos;
    if (Game().Input().AnyKey()) {
        // A key completes the text only once typing has begun, so the press that opened the manual
        // does not skip it while typeN is still 1.
        if (typeN != 1 && typeN < length) {
            PlaySound("clickSound");
            typeN = length + 1;
            timeOkToType = now + 0.7f;
            // The page turn needs typeN above length + 1, so at least one blink step must follow
            // the completed text. A key held down after skipping the typing therefore does not
            // turn the page in the very next frame.
            ShowTyped(textToType);
        } else if (typeN > length + 1 && (hasNext || hasPrevious)) {
            ShowTyped("/");
            textToType = hasNext ? instructionText2 : instructionText1;
            timeOkToType = now + 0.5f;
            PlaySound("clickSound");
            typeN = 1;
            return;  // the new page is measured from the next frame
        }
    }
    // With the infinite start value this test never passes, so nothing is typed.
    if (!(now > timeOkToType)) return;
    const bool marked = hasNext || hasPrevious;
    if (typeN < length) {
        timeOkToType = now + timeTypeOneChar;
        ShowTyped(text::Utf16Prefix(textToType, typeN) + "/");
        ++typeN;
        // typeN has already moved on, so the sound comes after the second, fifth and eighth
        // characters and so on, not at each letter.
        if (typeN % 3 == 0) PlaySound("typeSound");
    } else if (typeN == length) {
        timeOkToType = now + timeTypeOneChar;
        ShowTyped(textToType);
        typeN = length + 1;
        PlaySound("typeSound");
    } else if (typeN % 2 == 0) {
        timeOkToType = now + 0.7f;
        ++typeN;
        // Even steps show the resting text and odd steps the blinking part. A marked page loses
        // and regains its two arrow characters; an unmarked one gains and loses the "/" cursor.
        ShowTyped(marked ? text::Utf16Prefix(textToType, length - 2) : textToType);
    } else {
        timeOkToType = now + 0.7f;
        ++typeN;
        ShowTyped(marked ? textToType : textToType + "/");
    }
}

bool StartScreen::SettingsShown() const {
    return Shown(settingScreen);
}

// A changed setting makes old scores incomparable, so the stored score and the bar go to zero, but
// only for changes made on the open settings screen and not for values loaded at the start.
void StartScreen::ResetHighScore() {
    if (!SettingsShown()) return;
    Prefs::Of(Game()).SetInt(settings::kHighScore, 0);
    if (Text* bar = highScoreBar.Get()) bar->text = math::FormatDigits(0, 20);
}

void StartScreen::SetEnemyBulletFireRate(float r) {
    const float now = Time().GameTime();
    for (Object* o : Game().FindAllWithTag(tags::kEnemyStartScreen)) {
        if (auto* turret = o->GetComponent<EnemyCtrlStartScreen>()) {
            turret->fireRate = r;
            // The next shot is timed again from now, so that a turret does not first sit out a
            // wait set under the old rate.
            turret->timeOkToFire = now + settings::OneDivideBy(r);
        }
    }
    Prefs::Of(Game()).SetFloat(settings::kFireRate, r);
    ResetHighScore();
}

void StartScreen::SetEnemyBulletSpeed(float s) {
    // The speed is written to the bullet template, not to bullets already in the scene.
    if (enemyBullet)
        if (ProjectileMove* p = enemyBullet->GetComponent<ProjectileMove>()) p->speed = s;
    Prefs::Of(Game()).SetFloat(settings::kBulletSpeed, s);
    ResetHighScore();
}

// This setter and the next three only store their value; they change nothing in the title scene
// itself.
void StartScreen::SetEnemyBulletPower(float p) {
    Prefs::Of(Game()).SetFloat(settings::kBulletPower, p);
    ResetHighScore();
}

void StartScreen::SetEnemyAimSpeed(float a) {
    Prefs::Of(Game()).SetFloat(settings::kAimSpeed, a);
    ResetHighScore();
}

void StartScreen::SetSpawnRate(float s) {
    Prefs::Of(Game()).SetFloat(settings::kSpawnRate, s);
    ResetHighScore();
}

void StartScreen::SetMaxNumber(float n) {
    Prefs::Of(Game()).SetFloat(settings::kMaxNumber, n);
    ResetHighScore();
}

void StartScreen::SetShootType(int type) {
    if (Object* o = playerStartScreen.Get())
        if (auto* demo = o->GetComponent<ZorviCtrlStartScreen>())
            demo->shootType = settings::ShotTypeName(type);
    Prefs::Of(Game()).SetInt(settings::kShootType, type);
    ResetHighScore();
}

// The one setter here that leaves the high score alone, since loudness does not change the game's
// difficulty.
void StartScreen::SetVolume(float volume) {
    AudioListener::SetVolume(Game(), volume);
    Prefs::Of(Game()).SetFloat(settings::kVolume, volume);
}

}  // namespace zorvi
