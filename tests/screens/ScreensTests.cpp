// The screens through the real scenes, headless: the flow from the title to the play scene and
// back, the stored settings and their two hosts, the countdown, the pause menu, the typewriter,
// the idle timeout and the log overlay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "audio/AudioManager.h"
#include "combat/ProjectileMove.h"
#include "combat/ScoreBar.h"
#include "demo/EnemyCtrlStartScreen.h"
#include "demo/ZorviCtrlStartScreen.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "input/ControlLayout.h"
#include "input/IdleOpacity.h"
#include "input/UIButtonsManager.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "player/ZorviCtrl.h"
#include "screens/DebugMessage.h"
#include "screens/PauseMenu.h"
#include "screens/StartScreen.h"
#include "screens/settings/Settings.h"

using namespace zorvi;
namespace fs = std::filesystem;

namespace {

// A game on a folder of its own: the real assets, with the title menu's fixture standing in for
// a title scene that is not there, and a preference file that outlives restarts.
class Screens : public testing::Test {
protected:
    // Builds an assets folder out of symbolic links, so a test can add a title scene without
    // writing into the real assets. The process id and a counter keep folders apart, both between
    // tests of one process and between processes running side by side.
    void SetUp() override {
        static int count = 0;
        folder_ = fs::temp_directory_path() /
                  ("zorvi-screens-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        const fs::path assets = fs::path(ZORVI_ASSETS_DIR);
        // The scenes folder is a real directory whose files are linked one by one, while the other
        // asset entries are linked whole. If scenes were linked whole, the title link made below
        // would land in the real assets folder.
        fs::create_directories(folder_ / "assets" / "scenes");
        for (const auto& entry : fs::directory_iterator(assets))
            if (entry.path().filename() != "scenes")
                fs::create_directory_symlink(entry.path(),
                                             folder_ / "assets" / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(assets / "scenes"))
            fs::create_symlink(entry.path(),
                               folder_ / "assets" / "scenes" / entry.path().filename());
        const fs::path title = folder_ / "assets" / "scenes" / "StartScreen.json";
        // Since exists() follows links, a real title scene linked just above counts as present and
        // wins. The fixture is linked only when the assets have none.
        if (!fs::exists(title))
            fs::create_symlink(fs::path(ZORVI_SCREENS_FIXTURES) / "scenes" / "StartScreen.json",
                               title);
    }
    // The game goes first, so nothing still uses the folder when it is deleted. remove_all deletes
    // the links themselves and not what they point to, so the real assets stay. The error code
    // overload keeps a failed removal from throwing out of TearDown.
    void TearDown() override {
        game_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Writes the preference file a run will start from.
    void Store(const std::string& json) {
        // The argument is the inside of the values object, so an empty string gives a valid file
        // with no settings. The temporary stream closes at the end of the statement, which puts
        // the whole file on disk before Start reads it. An earlier file is replaced.
        std::ofstream(folder_ / "prefs.json") << R"({"version": 1, "values": {)" << json << "}}";
    }
    // Destroys the running game before it builds the next, so a second Start in one test acts as a
    // restart on the same preference file. References taken from the old game dangle afterwards.
    // One tick has already run when it returns, which counts in tests that measure ticks. The
    // ASSERT leaves this helper only, not the calling test.
    void Start(const std::string& scene) {
        game_.reset();
        Options options;
        options.headless = true;
        options.prefsFile = (folder_ / "prefs.json").string();
        options.assetsDir = (folder_ / "assets").string();
        game_ = std::make_unique<Game>(options);
        GetEngine().Log().SetEcho(false);
        GetEngine().LoadScene(scene);
        GetEngine().Tick();
        ASSERT_EQ(GetEngine().ActiveSceneName(), scene);
    }
    Engine& GetEngine() { return game_->GetEngine(); }
    void Ticks(int n = 1) {
        for (int i = 0; i < n; ++i) GetEngine().Tick();
    }
    // Ticks until the scene is `name` (at most `limit` ticks); the ticks it took, or -1.
    int Until(const std::string& name, int limit) {
        // It ticks before it looks, so a scene that is already active is reported after 1 tick,
        // not 0. Callers test for a result above 0 when the scene must come, and for -1 when it
        // must not come within the limit.
        for (int i = 1; i <= limit; ++i) {
            Ticks();
            if (GetEngine().ActiveSceneName() == name) return i;
        }
        return -1;
    }
    // A missing path throws, which GoogleTest reports as a failure of the running test, so callers
    // can use the reference without a check. Code that must cope with a missing object asks
    // FindByPath first.
    Object& At(const std::string& path) {
        Object* o = GetEngine().FindByPath(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    // Looks at the whole chain of parents: an object that is active itself still counts as hidden
    // below an inactive parent. The path has to exist even when the object is hidden, because At
    // throws otherwise.
    bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
    std::string TextAt(const std::string& path) { return At(path).GetComponent<Text>()->text; }
    // A finger on the control's centre this tick, lifted the next.
    void Click(const std::string& path) {
        // The point is worked out anew for each click, so controls that were moved or resized are
        // hit where they now stand. Press and release are queued on separate ticks, which makes a
        // click cost two ticks.
        const Vec2 p = GetEngine().ScreenPointOf(At(path));
        GetEngine().Input().Queue(InputEvent::TouchDown(7, p.x, p.y));
        Ticks();
        GetEngine().Input().Queue(InputEvent::TouchUp(7));
        Ticks();
    }
    // Like a click, a key press takes two ticks, one for down and one for up. Tests that count
    // ticks exactly have to include them.
    void Key(const char* name) {
        GetEngine().Input().Queue(InputEvent::KeyDown(name));
        Ticks();
        GetEngine().Input().Queue(InputEvent::KeyUp(name));
        Ticks();
    }
    // Names of the sounds played since `from` sounds had been played.
    std::vector<std::string> SoundsSince(size_t from) {
        std::vector<std::string> out;
        const auto& all = GetEngine().GetSubsystem<AudioService>()->PlayedSounds();
        for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].name);
        return out;
    }
    size_t SoundCount() { return GetEngine().GetSubsystem<AudioService>()->PlayedSounds().size(); }
    PreferenceStore& Prefs() { return GetEngine().GetSubsystem<Preferences>()->Store(); }
    PauseMenu& Pause() { return *At("/UI").GetComponent<PauseMenu>(); }
    int Count(const std::vector<std::string>& sounds, const std::string& name) {
        return int(std::count(sounds.begin(), sounds.end(), name));
    }
    // Whether the user interface draws this text in the present frame.
    bool Drawn(const std::string& text) {
        RenderFrame frame;
        GetEngine().GetSubsystem<UiSystem>()->AppendDrawList(GetEngine(), frame);
        return std::any_of(frame.ui.begin(), frame.ui.end(), [&](const UiItem& item) {
            const UiText* t = std::get_if<UiText>(&item);
            return t && t->text == text;
        });
    }
    Vec4 ColourAt(const std::string& path) { return At(path).GetComponent<Image>()->colour; }
    // Runs the play scene's intro; the countdown's texts in the order shown.
    std::vector<std::string> RunIntro() {
        std::vector<std::string> shown;
        for (int i = 0; i < 800 && GetEngine().Time().TimeScale() == 0; ++i) {
            // The text object is looked up without At, because At would throw on any tick where it
            // is not there.
            if (GetEngine().FindByPath("/UI/Countdown/CountText")) {
                const std::string t = TextAt("/UI/Countdown/CountText");
                // A number stays up for many ticks, so it is noted only when it differs from the
                // last one noted. Six numbers give six entries, however long each is shown.
                if (shown.empty() || shown.back() != t) shown.push_back(t);
            }
            Ticks();
        }
        return shown;
    }

    std::unique_ptr<Game> game_;
    fs::path folder_;
};

// The texts RunIntro should collect from a full intro. The last one is "00", so there are six
// numbers and six count sounds.
const std::vector<std::string> kCountdown = {"05", "04", "03", "02", "01", "00"};

}  // namespace

// One run through the scenes in the order a player meets them, where later checks rest on earlier
// steps: the spawn rate changed in the pause menu clears the stored 1234, and the title at the end
// must show that.
TEST_F(Screens, TheWholeFlowFromTheTitleThroughPlayAndBack) {
    Store(R"("HighScore": {"int": 1234})");
    Start("StartScreen");
    Ticks();
    // The bar pads the score to 20 digits: 1234 has four, so 16 zeros stand before it.
    EXPECT_EQ(TextAt("/UI/HighScoreBar"), "00000000000000001234");

    Click("/UI/StartScreen/StartButton");
    // Each wait has its own limit, so a failure tells which change of scene went missing: 60 ticks
    // to the waiting scene, then 600 to the play scene.
    ASSERT_GT(Until("WaitScreen", 60), 0);
    ASSERT_GT(Until("GamePlay", 60 * 10), 0);
    // The play scene begins with time stopped and its fade-in showing. RunIntro depends on that
    // zero time scale to know that the intro is still running.
    EXPECT_EQ(GetEngine().Time().TimeScale(), 0.0f);
    EXPECT_TRUE(Shown("/UI/SceneFadeInOut/FadeIn"));
    size_t before = SoundCount();
    EXPECT_EQ(RunIntro(), kCountdown);
    std::vector<std::string> intro = SoundsSince(before);
    // One count sound for each of the six numbers, and the start voice after them as the last
    // sound of the intro.
    EXPECT_EQ(Count(intro, "countSound"), 6);
    EXPECT_EQ(intro.back(), "startVoice");
    EXPECT_FALSE(Shown("/UI/SceneFadeInOut/FadeIn"));

    Key("escape");
    EXPECT_EQ(GetEngine().Time().TimeScale(), 0.0f);
    ASSERT_TRUE(Shown("/UI/PauseMenu/Menu"));
    Click("/UI/PauseMenu/Menu/SettingButton");
    Click("/UI/PauseMenu/Setting/SpawnTab");
    ASSERT_TRUE(Shown("/UI/PauseMenu/Setting/EnemySetting2"));
    // The value is set on the component and not by touch, so it is exactly 0.5 and does not depend
    // on where a finger would land on the track.
    At("/UI/PauseMenu/Setting/EnemySetting2/SpawnRateSlider")
        .GetComponent<Slider>()
        ->SetValue(0.5f);
    // With -1 as the fallback, a result of 0 shows that a zero was really written over the 1234; a
    // missing key would give -1.
    EXPECT_EQ(Prefs().GetInt("HighScore", -1), 0);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("SpawnRate"), 0.5f);

    Click("/UI/PauseMenu/Setting/Back");
    Click("/UI/PauseMenu/Menu/RetryButton");
    // The retry waits in real time although the game is paused, and loads the scene afresh.
    Ticks(30);
    EXPECT_TRUE(Shown("/UI/SceneFadeInOut/FadeIn"));
    EXPECT_EQ(RunIntro(), kCountdown);
    // The spawner in the freshly loaded scene has the changed rate, so the setting outlived the
    // scene in which it was made.
    EXPECT_FLOAT_EQ(At("/Enemy Spawner").GetComponent<EnemySpawn>()->spawnRate, 0.5f);

    Key("escape");
    before = SoundCount();
    Click("/UI/PauseMenu/Menu/QuitButton");
    EXPECT_EQ(SoundsSince(before), std::vector<std::string>{"cancelSound"});
    ASSERT_GT(Until("AuthorScreen", 40), 0);
    // Quitting leaves from a paused game, so the time scale has to be put back to 1 for the scenes
    // that follow.
    EXPECT_EQ(GetEngine().Time().TimeScale(), 1.0f);
    // The limit of 1800 ticks is 30 seconds at 60 ticks a second, for the credits to run through
    // and return to the title by themselves.
    ASSERT_GT(Until("StartScreen", 60 * 30), 0);
    Ticks();
    EXPECT_EQ(TextAt("/UI/HighScoreBar"), std::string(20, '0'));
    EXPECT_TRUE(Shown("/UI/StartScreen"));
}

// Store is not called, so the game starts with no preference file. The defaults are checked on the
// objects that use them and not just in the settings.
TEST_F(Screens, AnEmptyStorePlaysWithTheDefaults) {
    Start("GamePlay");
    RunIntro();
    // The fallback of -1 proves that the default volume really stands in the store, since a
    // missing key would give -1 and not 0.4.
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Volume", -1), 0.4f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(GetEngine()), 0.4f);
    // The checks read the templates and not enemies in the scene, so they do not depend on what
    // happens to have spawned by now.
    Object& turret = *GetEngine().LoadTemplate("Turret").Value();
    Object& extra = *GetEngine().LoadTemplate("EnemyExtraGun").Value();
    Object& bullet = *GetEngine().LoadTemplate("EnemyBullet").Value();
    EXPECT_FLOAT_EQ(turret.GetComponent<EnemyCtrl>()->fireRate, 0.5f);
    EXPECT_FLOAT_EQ(extra.GetComponent<EnemyCtrl>()->fireRate, 1.5f);
    EXPECT_FLOAT_EQ(turret.GetComponent<EnemyCtrl>()->aimSpeed, 0.025f);
    EXPECT_FLOAT_EQ(bullet.GetComponent<ProjectileMove>()->speed, 13.0f);
    EXPECT_FLOAT_EQ(bullet.GetComponent<ProjectileMove>()->damagePower, 10.0f);
    const EnemySpawn& spawn = *At("/Enemy Spawner").GetComponent<EnemySpawn>();
    EXPECT_FLOAT_EQ(spawn.spawnRate, 0.2f);
    EXPECT_EQ(spawn.maxNumber, 4);
    EXPECT_EQ(At("/Player").GetComponent<ZorviCtrl>()->shootType, "Homing");
    // The load step neither stores the sliders nor resets anything.
    EXPECT_FALSE(Prefs().HasKey("FireRate"));
    EXPECT_FALSE(Prefs().HasKey("HighScore"));
}

// Shows that the slider, the sound that plays and the stored value agree on 0.4 from the first
// launch, and that touching the knob without dragging it leaves them there.
TEST_F(Screens, AFirstLaunchShowsTheVolumeThatPlaysAndATouchOnItsKnobKeepsIt) {
    Start("StartScreen");
    Ticks();
    EXPECT_FLOAT_EQ(AudioListener::Volume(GetEngine()), 0.4f);
    Click("/UI/StartScreen/SettingButton");
    Click("/UI/SettingScreen/SoundTab");
    const Slider& slider =
        *At("/UI/SettingScreen/SystemSetting/VolumeSlider").GetComponent<Slider>();
    EXPECT_FLOAT_EQ(slider.value, 0.4f);
    const PixelRect track = slider.TrackRect();
    // Click would press the middle of the control and so change the value. The knob's place is
    // worked out from the track instead: at a normalized value of 0.4 on a track 200 wide, it lies
    // 80 from the left edge.
    const Vec2 knob(track.x + track.width * slider.NormalizedValue(),
                    track.y + track.height * 0.5f);
    GetEngine().Input().Queue(InputEvent::TouchDown(7, knob.x, knob.y));
    Ticks();
    GetEngine().Input().Queue(InputEvent::TouchUp(7));
    Ticks();
    // The value now comes from a screen position, so it need not be exactly 0.4 again; a
    // difference of 0.01 is allowed.
    EXPECT_NEAR(AudioListener::Volume(GetEngine()), 0.4f, 0.01f);
    EXPECT_NEAR(Prefs().GetFloat("Volume"), 0.4f, 0.01f);
}

// Five of the seven values are bad, by being out of range or of the wrong kind. BulletSpeed and
// HighScore are good and must come through unchanged, which shows that one bad entry does not cost
// the others.
TEST_F(Screens, ADamagedStoreReadsEachBadValueAsItsDefaultAndKeepsTheRest) {
    Store(R"("SpawnRate": {"float": 1e30}, "MaxNumber": {"float": 1e9},
             "FireRate": {"float": -3}, "ShootType": {"int": 7}, "Volume": {"float": 50},
             "BulletSpeed": {"float": 20}, "HighScore": {"int": 900})");
    Start("GamePlay");
    RunIntro();
    const EnemySpawn& spawn = *At("/Enemy Spawner").GetComponent<EnemySpawn>();
    EXPECT_FLOAT_EQ(spawn.spawnRate, 0.2f);
    EXPECT_EQ(spawn.maxNumber, 4);
    EXPECT_FLOAT_EQ(GetEngine().LoadTemplate("Turret").Value()->GetComponent<EnemyCtrl>()->fireRate,
                    0.5f);
    // The stored 20 is used in place of the default 13, so this good value was not thrown out with
    // its bad neighbours.
    EXPECT_FLOAT_EQ(
        GetEngine().LoadTemplate("EnemyBullet").Value()->GetComponent<ProjectileMove>()->speed,
        20.0f);
    EXPECT_EQ(At("/Player").GetComponent<ZorviCtrl>()->shootType, "Homing");
    EXPECT_FLOAT_EQ(AudioListener::Volume(GetEngine()), 0.4f);
    EXPECT_EQ(Prefs().GetInt("HighScore"), 900);
    int warnings = 0;
    // Counts the log lines that mention a stored setting. Five are expected, for SpawnRate,
    // MaxNumber, FireRate, ShootType and Volume.
    for (const LogMessage& m : GetEngine().Log().History())
        warnings += m.message.find("stored setting") != std::string::npos;
    // Each once: the start-up volume puts the default volume back for the menu to read.
    EXPECT_EQ(warnings, 5);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Volume"), 0.4f);
    Ticks(600);  // and the game plays on
    // The count keeps to the default limit of 4 after ten more seconds, so the stored 1e9 did not
    // reach the spawner.
    EXPECT_LE(GetEngine().CountWithTag("Enemy"), 4u);
}

TEST_F(Screens, ADamagedHighScoreShowsAsZeroIsLoggedOnceAndTheFirstPointsReplaceIt) {
    // Two kinds of damage take the same path: a number of the wrong type, and a whole number below
    // zero.
    for (const char* damaged : {R"({"float": 50.5})", R"({"int": -5})"}) {
        SCOPED_TRACE(damaged);
        Store(std::string(R"("HighScore": )") + damaged);
        // The engine is fetched on every call, so the count follows the current game. Each Start
        // makes a new game with its own log, and the count then begins again at 0.
        const auto warnings = [&] {
            int n = 0;
            for (const LogMessage& m : GetEngine().Log().History())
                n += m.message.find("stored setting \"HighScore\"") != std::string::npos;
            return n;
        };
        Start("StartScreen");
        Ticks();
        EXPECT_EQ(TextAt("/UI/HighScoreBar"), std::string(20, '0'));
        EXPECT_EQ(warnings(), 1);

        Start("GamePlay");
        RunIntro();
        auto* bar = At("/Score Canvas/Score Bar").GetComponent<ScoreBar>();
        bar->SetScore(0);  // nothing to store, and nothing said
        EXPECT_EQ(warnings(), 0);
        // SetScore adds to the score rather than replacing it: 150 and then 100 make the 250
        // expected below. The damaged value is met when points first have to be stored, and the
        // second call adds no further warning.
        bar->SetScore(150);
        bar->SetScore(100);
        EXPECT_EQ(warnings(), 1);
        EXPECT_EQ(Prefs().GetInt("HighScore", -1), 250);

        Start("StartScreen");
        Ticks();
        // The restart reads the 250 that replaced the damaged value, and with nothing left to
        // complain about the log stays quiet.
        EXPECT_EQ(TextAt("/UI/HighScoreBar"), "00000000000000000250");
        EXPECT_EQ(warnings(), 0);
    }
}

// Calls the menu's operations directly, first in play and then paused, because the same call is
// treated differently. The high score of 500 serves as the marker: a change of difficulty while
// paused sets it to 0, other changes leave it.
TEST_F(Screens, ThePauseSideStoresSlidersOnlyWhilePausedAndTheRestAlways) {
    Store(R"("HighScore": {"int": 500})");
    Start("GamePlay");
    RunIntro();
    PauseMenu& menu = Pause();
    menu.SetSpawnRate(0.7f);
    menu.SetShootType(2);
    menu.SetVolume(0.9f);
    // The game is running here, so the slider's call must not write its key. The shoot type and
    // the volume, set in the same state, are stored.
    EXPECT_FALSE(Prefs().HasKey("SpawnRate"));
    EXPECT_EQ(Prefs().GetInt("ShootType"), 2);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Volume"), 0.9f);
    EXPECT_EQ(Prefs().GetInt("HighScore"), 500);
    EXPECT_EQ(At("/Player").GetComponent<ZorviCtrl>()->shootType, "Laser");

    Key("escape");
    menu.SetVolume(0.3f);
    EXPECT_EQ(Prefs().GetInt("HighScore"), 500) << "the volume never resets the high score";
    EXPECT_FLOAT_EQ(AudioListener::Volume(GetEngine()), 0.3f);
    // This is the first difficulty slider moved while paused, and it clears the high score. The
    // stored value stays 3.5 as given, although the spawner can only use a whole number.
    menu.SetMaxNumber(3.5f);
    EXPECT_EQ(Prefs().GetInt("HighScore"), 0);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("MaxNumber"), 3.5f);
    const EnemySpawn& spawn = *At("/Enemy Spawner").GetComponent<EnemySpawn>();
    // Halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and 0.5 becomes 0, while 4.4
    // simply goes down to 4. Rounding halves upward would give 3 and 1 for the first and the last.
    for (auto [n, expected] : {std::pair{2.5f, 2}, {3.5f, 4}, {4.4f, 4}, {0.5f, 0}}) {
        menu.SetMaxNumber(n);
        EXPECT_EQ(spawn.maxNumber, expected) << n;
    }
    // A fire-rate change re-arms every turret for one full new interval.
    Object* turret = GetEngine().Instantiate(*GetEngine().LoadTemplate("Turret").Value(),
                                             Vec3(5, 0, 5), Quat(1, 0, 0, 0));
    // The interval is one divided by the rate, so 0.25 gives 4 seconds, and the turret's next shot
    // is due at the present game time plus 4.
    menu.SetEnemyBulletFireRate(0.25f);
    EXPECT_FLOAT_EQ(turret->GetComponent<EnemyCtrl>()->timeOkToFire,
                    GetEngine().Time().GameTime() + 4);
}

// The title writes the demo's own fields through the demo's types, as the pause side writes the
// play scene's: a renamed field does not build, and a lost write fails here.
TEST_F(Screens, TheTitlesSettingsReachTheDemoTurretsAndCharacterThroughTheirControls) {
    Start("StartScreen");
    Ticks();
    const auto turrets = GetEngine().FindObjectsOfType<EnemyCtrlStartScreen>();
    // Asserted before the loop below, which would pass without checking anything if no turret were
    // found.
    ASSERT_EQ(turrets.size(), 4u);
    At("/UI/SettingScreen/EnemySetting/FireRateSlider").GetComponent<Slider>()->SetValue(0.25f);
    for (const EnemyCtrlStartScreen* turret : turrets) {
        // A single slider change has to reach all four turrets. Each gets the rate itself and a
        // new firing time: 1 / 0.25 is 4 seconds from now.
        EXPECT_FLOAT_EQ(turret->fireRate, 0.25f);
        EXPECT_FLOAT_EQ(turret->timeOkToFire, GetEngine().Time().GameTime() + 4)
            << "re-armed for 4 s";
    }
    EXPECT_FLOAT_EQ(Prefs().GetFloat("FireRate"), 0.25f);
    At("/UI/SettingScreen/PlayerSetting/ShootTypeDropdown").GetComponent<Dropdown>()->SetValue(2);
    // The dropdown gives an index and the character holds a name: index 2 becomes "Laser", as it
    // does on the pause side.
    EXPECT_EQ(At("/Player Pivot/Zorvi").GetComponent<ZorviCtrlStartScreen>()->shootType, "Laser");
    EXPECT_EQ(Prefs().GetInt("ShootType"), 2);

    // Both hosts bind the operations of the one list.
    const auto& operations = SettingsHost::StaticType().methods;
    // The count is pinned, so an operation added to or removed from the list fails here until the
    // number is changed too. The loop below then looks up each operation by name on both hosts.
    EXPECT_EQ(operations.size(), 18u);
    for (const TypeInfo* host : {&StartScreen::StaticType(), &PauseMenu::StaticType()})
        for (const MethodInfo& m : operations)
            EXPECT_NE(host->FindMethod(m.name), nullptr) << host->name << "." << m.name;
}

// Two games in one process, as tests make them: each has its own sound registry (the first of
// its own run stays), its own store, clock and log, whatever the other does.
TEST_F(Screens, TwoGamesInOneProcessKeepTheirOwnRegistryStoreAndClock) {
    Start("StartScreen");
    Options options;
    options.headless = true;
    options.prefsFile = (folder_ / "other-prefs.json").string();
    options.assetsDir = (folder_ / "assets").string();
    auto other = std::make_unique<Game>(options);
    Engine& second = other->GetEngine();
    second.Log().SetEcho(false);
    second.LoadScene("GamePlay");
    // Only the second game is ticked, so that a shared clock or registry would be seen to move in
    // the first.
    for (int i = 0; i < 100; ++i) second.Tick();

    AudioManager* mine = AudioManager::Instance(GetEngine());
    AudioManager* theirs = AudioManager::Instance(second);
    ASSERT_TRUE(mine && theirs);
    EXPECT_NE(mine, theirs);
    // Checks the owner as well as the address: the instance found for the first game must hang on
    // an object of that same game.
    EXPECT_EQ(&mine->GetObject().Game(), &GetEngine());
    EXPECT_TRUE(mine->Find("themeSongStartScreen")->source->IsPlaying());
    EXPECT_TRUE(theirs->Find("themeSong")->source->IsPlaying());
    // The first game has run just the one tick inside Start, and its clock reads 0 after it. The
    // second game's 100 ticks must not be added.
    EXPECT_EQ(GetEngine().Clock().tick, 0);

    Prefs::Of(second).SetInt("HighScore", 9);
    EXPECT_FALSE(Prefs::Of(GetEngine()).HasKey("HighScore"));
    // The first game's volume is noted before the second one changes its own, so the check does
    // not depend on what the default is.
    const float volume = AudioListener::Volume(GetEngine());
    AudioListener::SetVolume(second, 0.25f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(second), 0.25f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(GetEngine()), volume);
    const size_t logged = GetEngine().Log().History().size();
    second.Log().Warning("only there");
    EXPECT_EQ(GetEngine().Log().History().size(), logged);

    // Destroying the second game must not clear the first one's instance, which still has to be
    // found after another tick.
    other.reset();
    Ticks();
    EXPECT_EQ(AudioManager::Instance(GetEngine()), mine);
}

// Checks the mapping on each border and one float step below it, so two neighbouring pieces that
// do not meet would fail on one of the two sides.
TEST_F(Screens, TheAimSpeedMappingHasNoJumpsAtItsBorders) {
    for (auto [x, expected] :
         {std::pair{0.0f, 0.0f}, {0.6f, 0.015f}, {0.7f, 0.025f}, {0.95f, 0.05f}, {1.0f, 1.05f}}) {
        EXPECT_NEAR(settings::AimSpeedMath(x), expected, 1e-6f) << x;
        // nextafter towards 0 gives the nearest smaller float, and leaves 0 as it is. From 0.95 to
        // 1 the result climbs from 0.05 to 1.05, 20 to 1 on average, so a single float step can
        // move it by about 0.000001; the wider bound of 1e-5 leaves room for that.
        EXPECT_NEAR(settings::AimSpeedMath(std::nextafter(x, 0.0f)), expected, 1e-5f) << x;
    }
    EXPECT_EQ(settings::OneDivideBy(0), std::numeric_limits<float>::infinity());
    EXPECT_STREQ(settings::ShotTypeName(3), "Homing");
}

TEST_F(Screens, EscapeDoesNothingDuringTheCountdownThenPausesAndResumes) {
    Start("GamePlay");
    Ticks(120);  // fade-in over, counting
    Key("escape");
    // The key was pressed while the countdown held the time scale at 0. It must neither open the
    // menu nor stop the countdown, which RunIntro goes on to finish.
    EXPECT_FALSE(Shown("/UI/PauseMenu"));
    RunIntro();
    Key("escape");
    EXPECT_TRUE(Shown("/UI/PauseMenu/Menu"));
    EXPECT_EQ(GetEngine().Time().TimeScale(), 0.0f);
    // This is the volume of the playing source, which pausing changes to 0.7. The registry entry
    // keeps its own volume, and the check after resuming compares the two.
    const AudioSource* theme = AudioManager::Instance(GetEngine())->Find("themeSong")->source.Get();
    EXPECT_FLOAT_EQ(theme->volume, 0.7f);
    Click("/UI/PauseMenu/Menu/SettingButton");
    Click("/UI/PauseMenu/Setting/SoundTab");
    Key("escape");
    // Escape goes straight from a settings page back into play, in one press. The back gesture
    // differs: it goes up one level and stays paused.
    EXPECT_FALSE(Shown("/UI/PauseMenu"));
    EXPECT_EQ(GetEngine().Time().TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(theme->volume, AudioManager::Instance(GetEngine())->Find("themeSong")->volume);
    // A new pause always opens on the main menu.
    Key("escape");
    EXPECT_TRUE(Shown("/UI/PauseMenu/Menu"));
    // The last pause was left on the sound page, so this fails if the menu remembers where it was
    // closed.
    EXPECT_FALSE(Shown("/UI/PauseMenu/Setting"));
}

// A phone's back gesture: a pause in play, one level back in a menu, and never a way out of the
// pause menu into play or out of the title.
TEST_F(Screens, TheBackGesturePausesPlayAndStepsBackThroughMenusNeverFurther) {
    Start("GamePlay");
    Ticks(120);
    Key("back");
    // Back is ignored during the intro just as Escape is.
    EXPECT_FALSE(Shown("/UI/PauseMenu")) << "the countdown goes on";
    RunIntro();
    Key("back");
    EXPECT_TRUE(Shown("/UI/PauseMenu/Menu"));
    Click("/UI/PauseMenu/Menu/SettingButton");
    Click("/UI/PauseMenu/Setting/PlayerTab");
    Key("back");
    EXPECT_TRUE(Shown("/UI/PauseMenu/Menu")) << "the settings, back to the menu";
    Key("back");
    // Pressed twice on the main menu on purpose: if back worked as a switch, one of the two
    // presses would resume the game.
    Key("back");
    EXPECT_TRUE(Shown("/UI/PauseMenu/Menu")) << "and no further: never into play";
    EXPECT_EQ(GetEngine().Time().TimeScale(), 0.0f);

    Start("StartScreen");
    // The title is given 130 ticks to finish its fade-in before it is clicked.
    Ticks(130);
    Click("/UI/StartScreen/SettingButton");
    Key("back");
    EXPECT_TRUE(Shown("/UI/StartScreen"));
    Key("back");
    // At the top of the title a further back does nothing: the scene stays loaded and its first
    // screen stays up.
    EXPECT_TRUE(Shown("/UI/StartScreen"));
    EXPECT_EQ(GetEngine().ActiveSceneName(), "StartScreen");
}

// Either hand: the layout settings in the pause menu lay the controls out at once, the sticks
// keep their sizes and take fingers where they now are, and the high score stays.
TEST_F(Screens, TheLayoutSettingsMirrorAndSizeTheControlsAtOnceAndKeepTheHighScore) {
    Start("GamePlay");
    RunIntro();
    const char* move = "/Canvas/Direction Joystick Panel";
    const char* look = "/Canvas/Camera Joystick Panel";
    const char* shoot = "/Canvas/Shoot Button";
    const auto rect = [&](const char* path) { return At(path).GetComponent<UiRect>()->Rect(); };
    // The rectangles are noted before any setting is touched, and serve as the reference both for
    // the mirrored layout and for the return to the scene's own layout at the end.
    const PixelRect moveWas = rect(move), lookWas = rect(look), shootWas = rect(shoot);
    const float width = float(GetEngine().Screen().width);
    EXPECT_FLOAT_EQ(At("/Canvas/Controls").GetComponent<IdleOpacity>()->idleOpacity, 0.5f);
    // A score to lose: it is put in the store before the settings change, so a layout setting that
    // cleared it as a difficulty change does would be noticed.
    Prefs().SetInt("HighScore", 500);

    Key("escape");
    Click("/UI/PauseMenu/Menu/SettingButton");
    Click("/UI/PauseMenu/Setting/PlayerTab");
    const std::string page = "/UI/PauseMenu/Setting/PlayerSetting/";
    EXPECT_EQ(At(page + "ButtonSizeDropdown").GetComponent<Dropdown>()->value, 1) << "normal";
    // No tick runs between this change and the checks on the rectangles, so the new layout has to
    // be in place when SetValue returns.
    At(page + "MirrorControlsDropdown").GetComponent<Dropdown>()->SetValue(1);
    // Reflected across the screen, the sticks' sizes as they were.
    for (const auto& [path, was] : {std::pair{move, moveWas}, {look, lookWas}, {shoot, shootWas}}) {
        const PixelRect now = rect(path);
        // The gap on one side becomes the gap on the other. On a screen 1000 wide, a control at
        // 100 with width 200 moves to 1000 - 100 - 200 = 700, which leaves 100 free on its right.
        EXPECT_NEAR(now.x, width - was.x - was.width, 0.01f) << path;
        EXPECT_FLOAT_EQ(now.width, was.width) << path;
        EXPECT_FLOAT_EQ(now.y, was.y) << path;
    }
    // The first play's marks turn round with them: SHOOT's caption now on its left.
    Ticks();
    const PixelRect caption = rect("/Canvas/Coach Marks/Shoot Caption");
    // The caption's right edge lies left of the button's left edge, so the two do not overlap, and
    // the arrow between them points right, towards the button.
    EXPECT_LT(caption.x + caption.width, rect(shoot).x);
    EXPECT_EQ(TextAt("/Canvas/Coach Marks/Shoot Arrow"), "\u25B6");
    At(page + "ButtonSizeDropdown").GetComponent<Dropdown>()->SetValue(2);
    const PixelRect big = rect(shoot);
    // The button is now at its mirrored place, where its outer edge is the left one. It keeps that
    // x and its y and grows inward and upward, so a larger size does not push it off the screen.
    EXPECT_NEAR(big.width, shootWas.width * controls::kButtonScales[2], 0.01f);
    EXPECT_NEAR(big.x, width - shootWas.x - shootWas.width, 0.01f) << "grown from its outer edge";
    EXPECT_FLOAT_EQ(big.y, shootWas.y) << "and its lower one";
    EXPECT_FLOAT_EQ(rect(move).width, moveWas.width) << "the sticks keep their size";
    At(page + "ControlOpacitySlider").GetComponent<Slider>()->SetValue(0.8f);
    EXPECT_FLOAT_EQ(At("/Canvas/Controls").GetComponent<IdleOpacity>()->idleOpacity, 0.8f);
    EXPECT_EQ(Prefs().GetInt("MirrorControls"), 1);
    EXPECT_EQ(Prefs().GetInt("ButtonSize"), 2);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("ControlOpacity"), 0.8f);
    EXPECT_EQ(Prefs().GetInt("HighScore"), 500) << "how the controls sit is no difficulty";

    // Back in play, a finger on the right-hand stick moves her.
    Key("escape");
    const Vec2 c = GetEngine().ScreenPointOf(At(move));
    // Confirms that the stick really is in the right half, so the touch below tests the mirrored
    // place and not the old one.
    ASSERT_GT(c.x, width / 2);
    GetEngine().Input().Queue(InputEvent::TouchDown(3, c.x, c.y));
    Ticks();
    GetEngine().Input().Queue(InputEvent::TouchMove(3, c.x, c.y + 60));
    Ticks();
    const auto* buttons = At("/Canvas/Controls").GetComponent<UIButtonsManager>();
    // An upward drag of 60 gives full forward input, and the camera stick stays at 0. So the
    // finger was taken by the stick now under it, not by the one that stood there before
    // mirroring.
    EXPECT_EQ(buttons->vertiSimu, 1.0f);
    EXPECT_EQ(buttons->cameraJoystickY, 0.0f);
    GetEngine().Input().Queue(InputEvent::TouchUp(3));
    Ticks();

    // The next play starts laid out as stored; a damaged store lays out as the scene does.
    Start("GamePlay");
    Ticks();
    // The layout comes back through the preference file, since Start destroyed the game in which
    // it was set.
    EXPECT_NEAR(rect(shoot).width, shootWas.width * controls::kButtonScales[2], 0.01f);
    EXPECT_GT(rect(move).x, width / 2);
    // Three values outside their ranges are stored on purpose. The next Start must treat each as
    // its default: not mirrored, normal size and an opacity of 0.5.
    Prefs().SetInt("MirrorControls", 7);
    Prefs().SetInt("ButtonSize", -3);
    Prefs().SetFloat("ControlOpacity", 5.0f);
    Start("GamePlay");
    Ticks();
    for (const auto& [path, was] : {std::pair{move, moveWas}, {look, lookWas}, {shoot, shootWas}}) {
        const PixelRect now = rect(path);
        // Compared exactly and not within a tolerance: with the defaults, the controls must stand
        // precisely where the scene puts them.
        EXPECT_TRUE(now.x == was.x && now.y == was.y && now.width == was.width) << path;
    }
    EXPECT_FLOAT_EQ(At("/Canvas/Controls").GetComponent<IdleOpacity>()->idleOpacity, 0.5f);
}

TEST_F(Screens, BackFromAwayRunningPlayWaitsInThePauseMenuAndAllElseGoesOnAsItWas) {
    // One way of being away: how to reach the state in which the player leaves, and whether the
    // pause menu should be up on return.
    struct Case {
        const char* name;
        const char* scene;
        std::function<void()> before;  // where the player leaves
        bool paused;                   // the pause menu shown on return
    };
    const Case cases[] = {
        {"running", "GamePlay", [&] { RunIntro(); }, true},
        {"already paused", "GamePlay", [&] { RunIntro(), Key("escape"); }, true},
        {"fading in", "GamePlay", [&] { Ticks(20); }, false},
        {"counting down", "GamePlay", [&] { Ticks(200); }, false},
        {"dead", "GamePlay",
         [&] { RunIntro(), At("/Player").GetComponent<ZorviCtrl>()->TakeDamage(1e6f), Ticks(); },
         false},
        {"title", "StartScreen", [&] { Ticks(60); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.scene);
        c.before();
        const float scale = GetEngine().Time().TimeScale();
        // The path is looked up before Shown is asked, because At would throw in a scene without a
        // pause menu.
        const bool menu = GetEngine().FindByPath("/UI/PauseMenu") && Shown("/UI/PauseMenu");
        const size_t sounds = SoundCount();
        // Leaving and returning happen with no tick between them, so the result must be there as
        // soon as the calls return.
        GetEngine().SetApplicationPaused(true);
        GetEngine().SetApplicationPaused(false);
        if (c.scene == std::string("StartScreen")) {
            EXPECT_TRUE(Shown("/UI/StartScreen"));
            EXPECT_EQ(GetEngine().Time().TimeScale(), scale);
            // The title ends its case here, as the pause menu checks below would throw on a path
            // that scene need not have.
            continue;
        }
        EXPECT_EQ(Shown("/UI/PauseMenu/Menu"), c.paused);
        // The intro cases keep their scale of 0 and the dead player keeps the running scale. A
        // zero scale alone therefore does not mean paused, which is why the menu is checked
        // separately.
        EXPECT_EQ(GetEngine().Time().TimeScale(), c.paused ? 0.0f : scale);
        // The opening sound belongs to a menu that has just opened. A menu that was already up
        // stays up and must play nothing.
        const bool opened = c.paused && !menu;
        EXPECT_EQ(SoundsSince(sounds),
                  opened ? std::vector<std::string>{"openMenuSound"} : std::vector<std::string>{});
    }
    // The countdown and the game over go on from where they were.
    Start("GamePlay");
    Ticks(200);
    GetEngine().SetApplicationPaused(true);
    GetEngine().SetApplicationPaused(false);
    // RunIntro joins the countdown partway, so its list is not the full six. The last number and
    // the running time scale show that the countdown went on to its end.
    EXPECT_EQ(RunIntro().back(), "00");
    EXPECT_EQ(GetEngine().Time().TimeScale(), 1.0f);
    At("/Player").GetComponent<ZorviCtrl>()->TakeDamage(1e6f);
    Ticks(60);
    GetEngine().SetApplicationPaused(true);
    GetEngine().SetApplicationPaused(false);
    // Makes 180 ticks since her death, 60 before leaving and 120 after. The panel is due at that
    // point, so an absence must not restart or stretch the wait.
    Ticks(180 - 60);
    EXPECT_TRUE(Shown("/Canvas/Game Over"));
    EXPECT_FALSE(Shown("/UI/PauseMenu"));
}

// Runs the same checks on both hosts of the settings, the title and the pause menu, which differ
// in their paths and in how the settings are opened.
TEST_F(Screens, SettingsOpenOnTheirTabsWithAHintAndMarkTheTabWhosePageIsShown) {
    struct Host {
        const char* scene;
        const char* opens;  // the button that shows the settings
        std::string panel;
    };
    const Host hosts[] = {
        {"StartScreen", "/UI/StartScreen/SettingButton", "/UI/SettingScreen"},
        {"GamePlay", "/UI/PauseMenu/Menu/SettingButton", "/UI/PauseMenu/Setting"}};
    // The two arrays go together by index: tabs[i] opens pages[i]. A new page needs an entry in
    // both and a higher bound in the loops.
    const char* tabs[] = {"EnemyTab", "SpawnTab", "PlayerTab", "SoundTab"};
    const char* pages[] = {"EnemySetting", "EnemySetting2", "PlayerSetting", "SystemSetting"};
    for (const Host& h : hosts) {
        SCOPED_TRACE(h.scene);
        Start(h.scene);
        if (h.scene == std::string("GamePlay")) {
            RunIntro();
            Key("escape");
        } else {
            Ticks(130);  // past the fade-in
        }
        const std::string body = h.panel + "/Body";
        // The first round ends with the last tab chosen. The second shows that Back cleared the
        // choice, so no page is shown, the hint is drawn and no tab is marked.
        for (int round = 0; round < 2; ++round) {  // and again after Back
            Click(h.opens);
            ASSERT_TRUE(Shown(h.panel));
            for (const char* page : pages) EXPECT_FALSE(Shown(h.panel + "/" + page)) << page;
            EXPECT_TRUE(Drawn("choose a page"));
            for (const char* tab : tabs)
                EXPECT_NE(ColourAt(h.panel + "/" + tab), ColourAt(body)) << tab << " is marked";
            for (int i = 0; i < 4; ++i) {
                Click(h.panel + "/" + tabs[i]);
                ASSERT_TRUE(Shown(h.panel + "/" + pages[i]));
                EXPECT_FALSE(Drawn("choose a page")) << pages[i];
                for (int j = 0; j < 4; ++j) {
                    const std::string tab = h.panel + "/" + tabs[j];
                    // The marked tab takes the colour of the page below it, as one piece.
                    EXPECT_EQ(ColourAt(tab) == ColourAt(body), i == j) << tabs[j];
                    // Each stands on the body's top edge, its lower corners tucked under it.
                    const PixelRect t = At(tab).GetComponent<UiRect>()->Rect();
                    const PixelRect b = At(body).GetComponent<UiRect>()->Rect();
                    // With y growing upward, the body's top edge must fall inside the tab. With
                    // that edge at 500, a tab from 490 to 550 passes, while one that starts at 500
                    // only touches the body and fails.
                    EXPECT_TRUE(t.y < b.y + b.height && t.y + t.height > b.y + b.height) << tab;
                }
            }
            Click(h.panel + "/Back");
            EXPECT_FALSE(Shown(h.panel));
        }
    }
}

// One button is worked by keys and the other by touch, so both kinds of input are tried on the
// panel. It also fixes the time at which the panel appears to the tick.
TEST_F(Screens, AfterDeathTheGameOverPanelRetriesOrQuitsThroughThePauseMenu) {
    struct Case {
        const char* button;
        bool byKeys;  // arrows and Enter, as a desktop player would
        const char* scene;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {{"RetryButton", true, "GamePlay", {}},
                          {"QuitButton", false, "AuthorScreen", {"quitGameVoice"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Start("GamePlay");
        RunIntro();
        const float full = At("/Player").GetComponent<ZorviCtrl>()->life;
        // The damage is meant to be far more than her life, so a single hit ends the run.
        At("/Player").GetComponent<ZorviCtrl>()->TakeDamage(1e6f);
        Ticks(60);
        Key("escape");  // the pause control is ignored while she lies dead
        EXPECT_FALSE(Shown("/UI/PauseMenu"));
        EXPECT_EQ(GetEngine().Time().TimeScale(), 1.0f);
        // The 60 ticks and the two taken by the key make 62, so this brings the count since her
        // death to 179. The panel must still be hidden then and appear on the tick after, the
        // 180th, which is 3 seconds.
        Ticks(179 - 62);
        EXPECT_FALSE(Shown("/Canvas/Game Over"));
        Ticks();
        ASSERT_TRUE(Shown("/Canvas/Game Over"));
        // The newest sound in the record, so the second death voice comes along with the panel.
        EXPECT_EQ(SoundsSince(SoundCount() - 1), std::vector<std::string>{"dieVoice2"});

        const size_t before = SoundCount();
        const std::string button = std::string("/Canvas/Game Over/") + c.button;
        if (c.byKeys) {
            Key("down");  // the first key only shows the focus
            // Right and left cancel each other out, so Enter acts on the button that had the focus
            // first. That must be retry, as this case expects the play scene.
            Key("right");
            Key("left");
            Key("return");
        } else {
            Click(button);
        }
        EXPECT_EQ(SoundsSince(before), c.sounds);
        Ticks(31);  // the fade-out's half second
        EXPECT_EQ(GetEngine().ActiveSceneName(), c.scene);
        // The play scene starts stopped for its intro, so 0 is right after a retry, while the
        // credits run at 1.
        EXPECT_EQ(GetEngine().Time().TimeScale(), c.scene == std::string("GamePlay") ? 0.0f : 1.0f);
        if (c.scene != std::string("GamePlay")) continue;
        // A fresh play scene: full life, no panel, the countdown again.
        EXPECT_FLOAT_EQ(At("/Player").GetComponent<ZorviCtrl>()->life, full);
        EXPECT_FALSE(Shown("/Canvas/Game Over"));
        EXPECT_EQ(RunIntro(), kCountdown);
    }
}

TEST_F(Screens, TheGameOverCardShowsTheRunTheBestAndANewBestOnlyPastTheBestAtLoad) {
    // The value stored before the run, the points scored in it, and what the card should then
    // show. Equal scores are not a new best: 200 against a stored 200 shows no mark, while 200
    // against 150 does. A damaged -5 counts as 0, and scoring 0 does not beat it.
    struct Case {
        const char* stored;
        int points;
        const char* best;
        bool newBest;
    };
    const Case cases[] = {{"", 200, "200", true},
                          {R"("HighScore": {"int": 1000})", 200, "1000", false},
                          {R"("HighScore": {"int": 200})", 200, "200", false},
                          {R"("HighScore": {"int": 150})", 200, "200", true},
                          {R"("HighScore": {"int": 150})", 0, "150", false},
                          {R"("HighScore": {"int": -5})", 0, "0", false}};
    // Plays one run from the intro to the card. An ASSERT in here ends only the lambda, so the
    // caller's checks still run after a failure.
    auto dieAfterScoring = [&](int points) {
        RunIntro();
        // As the kills of a run add them.
        if (points) At("/Score Canvas/Score Bar").GetComponent<ScoreBar>()->SetScore(points);
        At("/Player").GetComponent<ZorviCtrl>()->TakeDamage(1e6f);
        // Waits for the panel instead of counting exactly. It is due 180 ticks after her death, so
        // 240 leave some room without letting a missing panel hang the test.
        for (int i = 0; i < 240 && !Shown("/Canvas/Game Over"); ++i) Ticks();
        ASSERT_TRUE(Shown("/Canvas/Game Over"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " then " + std::to_string(c.points));
        Store(c.stored);
        Start("GamePlay");
        dieAfterScoring(c.points);
        EXPECT_EQ(TextAt("/Canvas/Game Over/Score"), std::to_string(c.points));
        EXPECT_EQ(TextAt("/Canvas/Game Over/Best"), c.best);
        EXPECT_EQ(Shown("/Canvas/Game Over/NewBest"), c.newBest);
        // Active and drawn are checked separately, since an active label could still be missing
        // from the draw list, or its text be drawn by something else.
        EXPECT_EQ(Drawn("NEW BEST"), c.newBest);
        EXPECT_TRUE(Drawn(c.best));
    }
    // A retry starts from the best the last run stored: the same score again beats nothing.
    Store("");
    Start("GamePlay");
    dieAfterScoring(200);
    ASSERT_TRUE(Shown("/Canvas/Game Over/NewBest"));
    Click("/Canvas/Game Over/RetryButton");
    Ticks(31);
    ASSERT_FALSE(Shown("/Canvas/Game Over")) << "a fresh play scene";
    dieAfterScoring(200);
    EXPECT_EQ(TextAt("/Canvas/Game Over/Best"), "200");
    // The first run stored 200, and the retry takes that as the best to beat. A best still taken
    // from the empty store would mark this equal score as new.
    EXPECT_FALSE(Shown("/Canvas/Game Over/NewBest"));
}

TEST_F(Screens, TheManualTypesWithSoundsSkipsOnAKeyAndTurnsItsPages) {
    Start("StartScreen");
    Ticks();
    Click("/UI/StartScreen/ManualButton");
    const std::string area = "/UI/ManualScreen/TextWindow/AreaToType";
    // Ticks until the text meets the condition and returns the number of ticks, or -1 at the
    // limit. The counts let the checks below set a lower bound as well as an upper one.
    auto until = [&](auto done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Ticks();
            if (done(TextAt(area))) return i;
        }
        return -1;
    };
    auto endsWith = [](const std::string& t, const std::string& end) {
        return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
    };
    // The slash is the cursor after the typed text, so a lone slash is an empty page.
    Ticks(29);
    EXPECT_EQ(TextAt(area), "/") << "nothing for half a second";
    const size_t before = SoundCount();
    ASSERT_GT(until([](const std::string& t) { return t == "T/"; }, 3), 0);
    // "TURN: Tur" is nine characters, eight more than the "T" already there, so the limit allows
    // at most seven ticks for each.
    ASSERT_GT(until([](const std::string& t) { return t == "TURN: Tur/"; }, 8 * 7), 0);
    EXPECT_EQ(Count(SoundsSince(before), "typeSound"), 3);  // after the 2nd, 5th and 8th

    // Held: the page shows whole at once, then turns after its first blink.
    GetEngine().Input().Queue(InputEvent::KeyDown("x"));
    Ticks();
    EXPECT_TRUE(endsWith(TextAt(area), "; >>")) << TextAt(area);
    // The turn empties the page to the bare cursor. The bounds put it at 41 to 45 ticks, so a page
    // turned at once fails just like one that is never turned.
    EXPECT_GT(until([](const std::string& t) { return t == "/"; }, 45), 40);
    // Page 2 starts half a second later and, with the key still held, shows whole at once.
    EXPECT_GT(until([&](const std::string& t) { return endsWith(t, "<<"); }, 40), 29);
    // rfind with a start of 0 can only match at the beginning, so this asks whether the text
    // starts with these words.
    EXPECT_EQ(TextAt(area).rfind("KICK C", 0), 0u);
    GetEngine().Input().Queue(InputEvent::KeyUp("x"));

    // The credits: chosen, typed, skipped, and never turned.
    At("/UI/ManualScreen/ManualContentDropDown").GetComponent<Dropdown>()->SetValue(1);
    Ticks(60);
    GetEngine().Input().Queue(InputEvent::KeyDown("x"));
    // The key is held for 200 ticks, far longer than the first page needed to turn, and the same
    // credits must still be there.
    Ticks(200);
    EXPECT_EQ(TextAt(area).rfind("Character model:", 0), 0u);
    GetEngine().Input().Queue(InputEvent::KeyUp("x"));
    Click("/UI/ManualScreen/Back");
    // Leaving the manual puts the choice back to entry 0, so it opens on the instructions again
    // and not on the credits.
    EXPECT_EQ(At("/UI/ManualScreen/ManualContentDropDown").GetComponent<Dropdown>()->value, 0);
    EXPECT_TRUE(Shown("/UI/StartScreen"));
}

TEST_F(Screens, TheTitleGivesWayToTheCreditsWhenLeftIdleForItsTheme) {
    Start("StartScreen");
    const float theme = AudioManager::Instance(GetEngine())->GetSoundLength("themeSongStartScreen");
    ASSERT_GT(theme, 2.0f);
    // The title should leave 2 seconds before its theme ends, counted in ticks: a theme of 30
    // seconds would give 28 * 60 = 1680. The checks allow for small differences, with no change up
    // to 10 ticks before that and a change within the next 60.
    const int due = int((theme - 2) * 60);
    EXPECT_EQ(Until("AuthorScreen", due - 10), -1);
    EXPECT_GT(Until("AuthorScreen", 60), 0);
}

TEST_F(Screens, WithoutATitleThemeTheTitleLeavesAtOnce) {
    Start("StartScreen");
    // The loop holds references, so the rename changes the registry itself. The title then finds
    // no theme by that name, and its idle wait must end at once rather than never.
    for (Sound& s : AudioManager::Instance(GetEngine())->sounds)
        if (s.name == "themeSongStartScreen") s.name = "gone";
    EXPECT_GT(Until("AuthorScreen", 40), 0);
}

TEST_F(Screens, TheTitlesExitEndsTheRunUnlessTheHostSaysWhatQuittingMeans) {
    Start("StartScreen");
    Ticks();
    size_t before = SoundCount();
    Click("/UI/StartScreen/ExitButton");
    EXPECT_TRUE(GetEngine().QuitRequested());
    EXPECT_EQ(SoundsSince(before), std::vector<std::string>{"cancelSound"});

    // A page, which cannot close itself, has quitting start the title afresh.
    Start("StartScreen");
    Ticks();
    int quits = 0;
    // With a handler set, the exit button calls it instead of ending the run, so QuitRequested
    // stays false and the handler decides what happens.
    GetEngine().SetQuitHandler([&] {
        ++quits;
        GetEngine().LoadScene("StartScreen");
    });
    const int64_t loads = GetEngine().SceneLoads();
    before = SoundCount();
    Click("/UI/StartScreen/ExitButton");
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(GetEngine().QuitRequested());
    // Exactly one more load: the handler ran once and the title itself added no change of scene of
    // its own.
    EXPECT_EQ(GetEngine().SceneLoads(), loads + 1);
    EXPECT_EQ(GetEngine().ActiveSceneName(), "StartScreen");
    // Counts just the cancel sound, because the reloaded title may have played sounds of its own
    // since.
    EXPECT_EQ(Count(SoundsSince(before), "cancelSound"), 1);
    // The host's own quit ends the run whatever the handler says.
    GetEngine().EndRun();
    EXPECT_TRUE(GetEngine().QuitRequested());
    // The count is still 1, so EndRun did not go through the handler.
    EXPECT_EQ(quits, 1);
}

TEST_F(Screens, TheLogOverlayStartsAFreshPageOnlyPast300Characters) {
    Start("WaitScreen");
    Ticks();
    Text& shown = *At("/Log Overlay/DebugMessage").GetComponent<Text>();
    for (auto [length, kept] : {std::pair{300, true}, {301, false}}) {
        // The text is set directly to a chosen length to test both sides of the border. At 300
        // characters the message is added after the old text; at 301 the old text goes and the
        // message stands alone. The limit is tested before adding, so the text may grow past 300.
        shown.text = std::string(size_t(length), 'x');
        GetEngine().Log().Warning("next");
        EXPECT_EQ(shown.text, kept ? std::string(size_t(length), 'x') + "next\n" : "next\n")
            << length;
    }
    // The messages were logged as warnings, but the overlay shows just their text, without the
    // level.
    EXPECT_EQ(shown.text.find("Warning"), std::string::npos);
}

// A damaged store that cannot be set aside is kept as it is: the title plays from the defaults,
// and the on-screen log says once that nothing is saved until the file is moved.
TEST_F(Screens, ADamagedStoreThatCannotBeSetAsideIsKeptAndTheLogSaysSo) {
    const fs::path prefs = folder_ / "prefs.json";
    // Takes the names prefs.json.corrupt-1 to prefs.json.corrupt-10000 with empty files, which
    // leaves the game no free name under which to set the damaged store aside.
    for (int n = 1; n <= 10000; ++n)
        std::ofstream(prefs.string() + ".corrupt-" + std::to_string(n));
    const std::string damaged = R"({"version": 1, "values": {"HighScore": {"int": 900)";
    // Written directly, because Store would add the closing braces. All three objects are left
    // open here, so the file is not valid JSON.
    std::ofstream(prefs) << damaged;
    Start("StartScreen");
    Ticks(60);
    EXPECT_EQ(TextAt("/UI/HighScoreBar"), std::string(20, '0'));
    EXPECT_FLOAT_EQ(AudioListener::Volume(GetEngine()), 0.4f);
    Prefs().SetFloat("Volume", 0.7f);  // what a slider would store
    Ticks(60);
    const std::string line = "nothing is saved until it is moved away";
    int said = 0;
    for (const LogMessage& m : GetEngine().Log().History())
        said += m.message.find(line) != std::string::npos;
    // Exactly one message, although a setting was changed and another 60 ticks passed after the
    // store was read.
    EXPECT_EQ(said, 1);
    EXPECT_NE(TextAt("/Log Overlay/DebugMessage").find(line), std::string::npos)
        << TextAt("/Log Overlay/DebugMessage");
    std::ifstream file(prefs, std::ios::binary);
    // The file is read as raw bytes and must equal what was written, so the changed volume did not
    // reach it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), damaged);
    // The new volume still counts within this run: the store holds it in memory although the file
    // is left alone.
    EXPECT_EQ(Prefs().GetFloat("Volume"), 0.7f);
}

// Beside the volume: calmer motion and flashes, and vibration. Stored under their own keys by
// every change on either side, never a reset of the high score; a store without them shows
// their defaults, and a damaged one reads as the default.
TEST_F(Screens, TheFeelSettingsBesideTheVolumeStoreAlwaysAndNeverResetTheHighScore) {
    Store(R"("HighScore": {"int": 500}, "Vibration": {"int": 7})");
    Start("StartScreen");
    Ticks();
    Click("/UI/StartScreen/SettingButton");
    Click("/UI/SettingScreen/SoundTab");
    const std::string page = "/UI/SettingScreen/SystemSetting/";
    Dropdown& calm = *At(page + "ReduceMotionDropdown").GetComponent<Dropdown>();
    Dropdown& vibration = *At(page + "VibrationDropdown").GetComponent<Dropdown>();
    EXPECT_EQ(calm.value, 0);
    // The stored 7 is no valid choice, so the dropdown shows the default of 1. ReduceMotion has no
    // key at all and shows 0, and showing it must not write one.
    EXPECT_EQ(vibration.value, 1);
    EXPECT_FALSE(Prefs().HasKey("ReduceMotion"));
    calm.SetValue(1);
    vibration.SetValue(0);
    EXPECT_EQ(Prefs().GetInt("ReduceMotion", -1), 1);
    EXPECT_EQ(Prefs().GetInt("Vibration", -1), 0);
    EXPECT_EQ(Prefs().GetInt("HighScore"), 500);
    EXPECT_EQ(TextAt("/UI/HighScoreBar"), "00000000000000000500");

    Start("GamePlay");
    RunIntro();
    const std::string pause = "/UI/PauseMenu/Setting/SystemSetting/";
    // The pause menu's dropdowns show what the title stored, although the menu has not been opened
    // yet in this scene.
    EXPECT_EQ(At(pause + "ReduceMotionDropdown").GetComponent<Dropdown>()->value, 1);
    EXPECT_EQ(At(pause + "VibrationDropdown").GetComponent<Dropdown>()->value, 0);
    Key("escape");
    // Both are changed while paused, the state in which a difficulty slider clears the high score,
    // so the 500 below shows that these two settings are not treated as difficulty.
    Pause().SetReduceMotion(0);
    Pause().SetVibration(1);
    EXPECT_EQ(Prefs().GetInt("ReduceMotion", -1), 0);
    EXPECT_EQ(Prefs().GetInt("Vibration", -1), 1);
    EXPECT_EQ(Prefs().GetInt("HighScore"), 500);
}
