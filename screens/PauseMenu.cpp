/*
 * Runs the fades, the pause menu and the settings that act on a game in progress. The time scale
 * and the visibility of the pause panel together form the state: Awake stops the clock, Pause
 * stops it with the panel up, and Resume starts it again. The fade-in ends by looking up the
 * panels, hiding them and applying the stored preferences. Each setter changes the objects at
 * once, and most then go through AfterChange, which stores the value only while the panel is
 * shown.
 */
#include "screens/PauseMenu.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "combat/ProjectileMove.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "game/Tags.h"
#include "platform/GameApi.h"
#include "player/ZorviCtrl.h"
#include "screens/Fades.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(PauseMenu)
void PauseMenu::Describe(TypeBuilder<PauseMenu>& t) {
    t.Private(ZF(pauseMenu))
        .Private(ZF(menu))
        .Private(ZF(setting))
        .Inherit<SettingsHost>()
        .Private(ZF(audioManager))
        .Private(ZF(player))
        .Private(ZF(fadeIn))
        .Private(ZF(fadeOut))
        .Public(ZF(enemyBullet))
        .Public(ZF(enemy))
        .Public(ZF(enemyExtraGun))
        .Public(ZF(spawnEnemyGround))
        .Private(ZF(uIButtonsManager));
    t.Method(ZM(Resume))
        .Method(ZM(OpenSetting))
        .Method(ZM(BackToMenu))
        .Method(ZM(Retry))
        .Method(ZM(QuitGame));
}

using fades::SetShown;
using fades::Shown;

void PauseMenu::Awake() {
    // Nothing moves during the fade-in and the countdown.
    Time().SetTimeScale(0);
    fadeIn = GetObject().Find("SceneFadeInOut/FadeIn");
    fadeOut = GetObject().Find("SceneFadeInOut/FadeOut");
    pauseMenu = GetObject().Find("PauseMenu");
    player = FindWithTag(tags::kPlayer);
    StartSequence(FadeInTime());
    uIButtonsManager = FindObjectOfType<UIButtonsManager>();
}

Sequence PauseMenu::FadeInTime() {
    SetShown(fadeOut, false);
    SetShown(fadeIn, true);
    // Real seconds are needed: the time scale is 0 here, so a wait in game time would not end.
    co_await WaitForRealSeconds(1);
    fades::EnableAnimations(fadeIn.Get(), false);
    co_await WaitForRealSeconds(0.5);
    SetShown(fadeIn, false);
    LoadEverything();
}

Sequence PauseMenu::FadeOutTime(std::string name) {
    SetShown(fadeOut, true);
    co_await WaitForRealSeconds(0.5);
    // Pause may have left the clock at 0, so it is restarted before the next scene loads.
    Time().SetTimeScale(1);
    Game().LoadScene(name);
}

void PauseMenu::LoadEverything() {
    Object& self = GetObject();
    menu = self.Find("PauseMenu/Menu");
    setting = self.Find("PauseMenu/Setting");
    enemySetting = self.Find("PauseMenu/Setting/EnemySetting");
    enemySetting2 = self.Find("PauseMenu/Setting/EnemySetting2");
    playerSetting = self.Find("PauseMenu/Setting/PlayerSetting");
    systemSetting = self.Find("PauseMenu/Setting/SystemSetting");
    audioManager = FindObjectOfType<AudioManager>();
    for (const ObjectRef* o : {&menu, &setting, &enemySetting, &enemySetting2, &playerSetting,
                               &systemSetting, &pauseMenu})
        SetShown(*o, false);
    // Must follow the hiding above: with the panel hidden AfterChange returns at once, so a setter
    // called during this load neither rewrites its preference nor clears the high score through
    // it.
    SetToPreferenceValueAtSceneLoad();
}

float PauseMenu::PlayerLife() const {
    const Object* p = player.Get();
    const ZorviCtrl* z = p ? p->GetComponent<ZorviCtrl>() : nullptr;
    // Without a character there is no death to wait for.
    return z ? z->life : 1.0f;
}

bool PauseMenu::PauseMenuShown() const {
    return Shown(pauseMenu);
}

void PauseMenu::Update() {
    // At zero life neither the keys nor the button can open or close the menu.
    if (PlayerLife() == 0) return;
    const Input& input = Game().Input();
    // A phone's back gesture pauses play; in the menu it goes back a level (MenuFocus), never
    // into play.
    if (input.GetKeyDown("back") && Time().TimeScale() != 0 && !PauseMenuShown()) {
        Pause();
        return;
    }
    const bool escape = input.GetKeyDown("escape");
    const UIButtonsManager* buttons = uIButtonsManager.Get();
    const bool button = buttons && buttons->pauseMenuButtonPressed;
    if (!escape && !button) return;
    // With the clock stopped but the panel hidden neither branch runs, so a press then cannot
    // start play early.
    if (Time().TimeScale() == 0 && PauseMenuShown())
        Resume();
    else if (Time().TimeScale() != 0 && !PauseMenuShown())
        Pause();
}

// Back from another app or tab: play that was running waits in the menu; the countdown, the
// fades and a death go on as they were.
void PauseMenu::OnApplicationPause(bool paused) {
    if (paused || PlayerLife() == 0) return;
    if (Time().TimeScale() != 0 && !PauseMenuShown()) Pause();
}

void PauseMenu::Pause() {
    SetShown(pauseMenu, true);
    SetShown(menu, true);
    Time().SetTimeScale(0);
    // Resume pairs this with AdjustSoundVolumeBack, so a return to play has to go through it.
    if (AudioManager* a = audioManager.Get()) a->AdjustSoundVolume("themeSong", 0.7f);
    PlaySound("openMenuSound");
}

void PauseMenu::Resume() {
    // The pages are hidden one by one, not just their parent: each keeps its own active flag, and
    // a page left on would come back beside the menu at the next Pause.
    for (const ObjectRef* o : {&menu, &setting, &enemySetting, &enemySetting2, &playerSetting,
                               &systemSetting, &pauseMenu})
        SetShown(*o, false);
    PlaySound("cancelSound");
    Time().SetTimeScale(1);
    if (AudioManager* a = audioManager.Get()) a->AdjustSoundVolumeBack("themeSong");
}

void PauseMenu::OpenSetting() {
    SetShown(menu, false);
    SetShown(setting, true);
    PlaySound("clickSound");
}

void PauseMenu::BackToMenu() {
    SetShown(menu, true);
    SetShown(setting, false);
    HidePages();
    PlaySound("cancelSound");
}

void PauseMenu::Retry() {
    // Restarting is a reload of the scene in use, so Awake runs again with a new fade-in.
    StartSequence(FadeOutTime(Game().ActiveSceneName()));
}

void PauseMenu::QuitGame() {
    PlaySound(PlayerLife() != 0 ? "cancelSound" : "quitGameVoice");
    StartSequence(FadeOutTime("AuthorScreen"));
}

namespace {
// Both overloads give null for an empty reference or a missing component, so the setters skip what
// the scene lacks.
template <class T>
T* On(const TemplateRef& t) {
    return t ? t->GetComponent<T>() : nullptr;
}
template <class T>
T* On(const ObjectRef& o) {
    return o ? o->GetComponent<T>() : nullptr;
}
}  // namespace

void PauseMenu::AfterChange(const char* key, float value) {
    if (!PauseMenuShown()) return;
    Prefs::Of(Game()).SetFloat(key, value);
    // The best score belongs to the settings it was made under, so a change from the open menu
    // clears it.
    Prefs::Of(Game()).SetInt(settings::kHighScore, 0);
}

void PauseMenu::SetEnemyBulletFireRate(float r) {
    using settings::OneDivideBy;
    const float now = Time().GameTime();
    if (EnemyCtrl* e = On<EnemyCtrl>(enemy)) {
        // The wait is counted anew from the current game time; otherwise a long wait from the old
        // rate would still have to run out.
        e->timeOkToFire = now + OneDivideBy(r);
        e->fireRate = r;
    }
    if (EnemyCtrl* e = On<EnemyCtrl>(enemyExtraGun)) {
        e->timeOkToFire = now + OneDivideBy(3 * r);
        e->fireRate = 3 * r;
    }
    for (Object* o : Game().FindAllWithTag(tags::kEnemy)) {
        EnemyCtrl* e = o->GetComponent<EnemyCtrl>();
        if (!e) continue;
        // A substring match, so text around "EnemyExtraGun" in the name does no harm. With r = 2
        // these enemies get 6 and the others 2.
        const float rate = o->Name().find("EnemyExtraGun") != std::string::npos ? 3 * r : r;
        e->fireRate = rate;
        e->timeOkToFire = now + OneDivideBy(rate);
    }
    // The plain rate is stored, not the tripled one, so passing it back in triples it only once.
    AfterChange(settings::kFireRate, r);
}

void PauseMenu::SetEnemyBulletSpeed(float s) {
    // Bullets already in the scene are not visited and keep their speed, whereas
    // SetEnemyBulletPower changes those too.
    if (ProjectileMove* p = On<ProjectileMove>(enemyBullet)) p->speed = s;
    AfterChange(settings::kBulletSpeed, s);
}

void PauseMenu::SetEnemyBulletPower(float p) {
    if (ProjectileMove* b = On<ProjectileMove>(enemyBullet)) b->damagePower = p;
    for (Object* o : Game().FindAllWithTag(tags::kEnemyBullet))
        if (ProjectileMove* b = o->GetComponent<ProjectileMove>()) b->damagePower = p;
    AfterChange(settings::kBulletPower, p);
}

void PauseMenu::SetEnemyAimSpeed(float a) {
    const float m = settings::AimSpeedMath(a);
    if (EnemyCtrl* e = On<EnemyCtrl>(enemy)) e->aimSpeed = m;
    if (EnemyCtrl* e = On<EnemyCtrl>(enemyExtraGun)) e->aimSpeed = m;
    for (Object* o : Game().FindAllWithTag(tags::kEnemy))
        if (EnemyCtrl* e = o->GetComponent<EnemyCtrl>()) e->aimSpeed = m;
    // The unconverted value is stored; storing m would convert it twice when it is passed in
    // again.
    AfterChange(settings::kAimSpeed, a);
}

void PauseMenu::SetSpawnRate(float s) {
    if (EnemySpawn* spawn = On<EnemySpawn>(spawnEnemyGround)) {
        spawn->spawnRate = s;
        // As with the fire rate, the next spawn is timed afresh from now.
        spawn->timeOkToSpawn = Time().GameTime() + settings::OneDivideBy(s);
    }
    AfterChange(settings::kSpawnRate, s);
}

void PauseMenu::SetMaxNumber(float n) {
    if (EnemySpawn* spawn = On<EnemySpawn>(spawnEnemyGround)) {
        // Kept inside the integer's range, so no stored value can overflow it.
        const double v = std::isfinite(n) ? std::clamp(double(n), 0.0, double(INT_MAX)) : 0.0;
        // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The clamp works in double
        // because INT_MAX has no exact float and would round up to 2147483648, past the range.
        // Negative and non-finite input becomes 0.
        const double rounded = math::RoundHalfEven(v);
        spawn->maxNumber = int(rounded);
    }
    AfterChange(settings::kMaxNumber, n);
}

void PauseMenu::SetShootType(int type) {
    if (ZorviCtrl* z = On<ZorviCtrl>(player)) z->shootType = settings::ShotTypeName(type);
    // Unlike AfterChange, this stores the choice even while the menu is hidden; only the high
    // score reset depends on the panel.
    Prefs::Of(Game()).SetInt(settings::kShootType, type);
    if (PauseMenuShown()) Prefs::Of(Game()).SetInt(settings::kHighScore, 0);
}

void PauseMenu::SetVolume(float volume) {
    AudioListener::SetVolume(Game(), volume);
    // Volume bypasses AfterChange: it is stored at any time and leaves the high score alone.
    Prefs::Of(Game()).SetFloat(settings::kVolume, volume);
}

}  // namespace zorvi
