// Keys and pads on the real scenes: a key bound to a control of the play scene presses that
// control only, and only while it is shown and uncovered; an open menu takes the keys through its
// focus; the pause button resumes as it pauses; Back goes back one level.
#include <set>
#include <string>
#include <vector>

#include "input/UIButtonsManager.h"
#include "platform/HostApi.h"
#include "platform/input/GamepadMap.h"
#include "player/ZorviCtrl.h"
#include "screens/PauseMenu.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
struct ScreenSize {
    int width, height;
};
// The window sizes a new player tried: a small phone, the default window and a large phone.
const ScreenSize kSizes[] = {{800, 360}, {1280, 720}, {2400, 1080}};

const char* kControls = "/Canvas/Controls";
const char* kPauseButton = "/Canvas/Pause Button";

/// Counts, during its per-frame step, the frames in which the play controls read pressed.
class HudWatch : public Component {
    ZORVI_COMPONENT(HudWatch)
public:
    int pauseFrames = 0, pressedFrames = 0;

protected:
    void Update() override {
        const auto* b = FindObjectOfType<UIButtonsManager>();
        pauseFrames += b->pauseMenuButtonPressed;
        pressedFrames += b->shootButtonPressed || b->jumpButtonPressed ||
                         b->smallKickButtonPressed || b->jumpKickButtonPressed ||
                         b->bigJumpKickButtonPressed || b->turnAroundButtonPressed ||
                         b->vertiSimu != 0 || b->horiSimu != 0 || b->cameraJoystickX != 0 ||
                         b->cameraJoystickY != 0;
    }
};
ZORVI_DEFINE_COMPONENT(HudWatch)
void HudWatch::Describe(TypeBuilder<HudWatch>&) {}

struct MenuKeys : PlayFixture {
    void Open(const std::string& scene, ScreenSize size = {1280, 720}) {
        TearDown();
        Load(scene);
        GetEngine().SetScreenSize(size.width, size.height);
        Ticks(2);
    }
    void Hold(const std::vector<std::string>& keys, bool down) {
        for (const std::string& k : keys)
            GetEngine().Input().Queue(down ? InputEvent::KeyDown(k) : InputEvent::KeyUp(k));
    }
    // Held for a few ticks, then let go for a few: as long as a quick tap on a key.
    void Key(const std::vector<std::string>& keys) {
        Hold(keys, true);
        Ticks(3);
        Hold(keys, false);
        Ticks(3);
    }
    void Key(const char* key) { Key(std::vector<std::string>{key}); }
    void Pad(GamepadButton button) { Key(GamepadKeys(button)); }
    // A finger on the centre of a user-interface object, lifted two ticks later.
    void Tap(const std::string& path) {
        Down(1, ScreenPoint(path));
        Ticks(2);
        Up(1);
        Ticks(2);
    }
    bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
    bool Paused() { return GetEngine().Time().TimeScale() == 0 && Shown("/UI/PauseMenu"); }
    std::string Focused() {
        const Json f = Field("/UI", "MenuFocus", "focused");
        return f.is_null() ? "" : f.at("path").get<std::string>();
    }
    PauseMenu& Menu() { return *At("/UI").GetComponent<PauseMenu>(); }
};
}  // namespace

TEST_F(MenuKeys, OnThePauseMenuSpaceOnlyFocusesAndNoPlayKeyPressesTheMenuBelowIt) {
    for (const ScreenSize size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        Open("GamePlay", size);
        const uint64_t player = At("/Player").Id();
        Key("p");
        ASSERT_TRUE(Paused());
        // Space is the JUMP key in play; on the menu it shows the focus on its first control.
        Key("space");
        Ticks(110);
        EXPECT_EQ(At("/Player").Id(), player) << "the run restarted";
        EXPECT_TRUE(Paused());
        EXPECT_EQ(Focused(), "/UI/PauseMenu/Menu/ResumeButton");
        // The other play keys land nowhere while the menu covers their controls.
        for (const char* key : {"q", "k", "j", "u", "i"}) Key(key);
        Ticks(60);
        EXPECT_EQ(GetEngine().ActiveSceneName(), "GamePlay");
        EXPECT_EQ(At("/Player").Id(), player);
        EXPECT_TRUE(Paused());
        // The pad's A presses what has the focus.
        Pad(GamepadButton::A);
        EXPECT_FALSE(Paused());
        EXPECT_EQ(At("/Player").Id(), player);
    }
}

TEST_F(MenuKeys, NoKeyOrPadButtonEverPressesACoveredControl) {
    // Every key a binding names: the menus' own, each pad button's and each play control's.
    std::set<std::vector<std::string>> bindings;
    for (const char* key : {"return", "keypadenter", "space", "escape", "backspace", "up", "down",
                            "left", "right", "w", "a", "s", "d", "p"})
        bindings.insert({key});
    for (int b = int(GamepadButton::A); b <= int(GamepadButton::DpadRight); ++b)
        bindings.insert(GamepadKeys(GamepadButton(b)));
    struct State {
        const char* name;
        void (*enter)(PauseMenu&);
        const char* shown;  // the panel or page on show
    };
    const char* kList = "/UI/PauseMenu/Setting/PlayerSetting/ShootTypeDropdown";
    const State states[] = {
        {"menu", [](PauseMenu&) {}, "/UI/PauseMenu/Menu"},
        {"settings", [](PauseMenu& m) { m.OpenSetting(); }, "/UI/PauseMenu/Setting"},
        {"enemy page", [](PauseMenu& m) { m.OpenSetting(), m.OpenEnemySetting(); },
         "/UI/PauseMenu/Setting/EnemySetting"},
        {"spawn page", [](PauseMenu& m) { m.OpenSetting(), m.OpenEnemySetting2(); },
         "/UI/PauseMenu/Setting/EnemySetting2"},
        {"player page", [](PauseMenu& m) { m.OpenSetting(), m.OpenPlayerSetting(); },
         "/UI/PauseMenu/Setting/PlayerSetting"},
        {"sound page", [](PauseMenu& m) { m.OpenSetting(), m.OpenSystemSetting(); },
         "/UI/PauseMenu/Setting/SystemSetting"},
        {"shot list", [](PauseMenu& m) { m.OpenSetting(), m.OpenPlayerSetting(); }, kList},
        {"game over", nullptr, "/Canvas/Game Over"},
    };

    for (const ScreenSize size : kSizes) {
        Open("GamePlay", size);
        for (const auto& o : GetEngine().Objects())
            if (const KeyTouch* k = o->GetComponent<KeyTouch>())
                for (const std::string& key : k->keys) bindings.insert({key});
        Prefs::Of(GetEngine()).SetInt("HighScore", 777);
        auto* watch = At(kControls).AddComponent<HudWatch>();
        const uint64_t player = At("/Player").Id();
        // The settings as they stand: no key may move one through a covered control.
        std::vector<float> values;
        auto settings = [&] {
            std::vector<float> v;
            for (const auto& o : GetEngine().Objects()) {
                if (o->Path().rfind("/UI/PauseMenu/", 0) != 0) continue;
                if (const Slider* s = o->GetComponent<Slider>()) v.push_back(s->value);
                if (const Dropdown* d = o->GetComponent<Dropdown>()) v.push_back(float(d->value));
            }
            return v;
        };
        values = settings();

        for (const State& state : states) {
            if (!state.enter) {
                Menu().Resume();
                At("/Player").GetComponent<ZorviCtrl>()->TakeDamage(1e6f);
                Ticks(200);
                ASSERT_TRUE(Shown("/Canvas/Game Over"));
            }
            for (const std::vector<std::string>& keys : bindings) {
                SCOPED_TRACE(testing::Message()
                             << size.width << "x" << size.height << ", " << state.name << ", "
                             << keys.front() << (keys.size() > 1 ? " + " + keys[1] : ""));
                if (state.enter) {
                    if (!Paused()) Key("escape");
                    ASSERT_TRUE(Paused());
                    Menu().BackToMenu();
                    state.enter(Menu());
                }
                // A finger on nothing (a dimmed corner) takes the focus away, so each key meets
                // a menu without one.
                Down(1, Vec2(8, float(size.height) - 8));
                Ticks(1);
                Up(1);
                Ticks(1);
                const bool list = state.shown == std::string(kList);
                if (list) At(kList).GetComponent<Dropdown>()->Show();
                Ticks(1);
                ASSERT_TRUE(Shown(state.shown));
                watch->pauseFrames = watch->pressedFrames = 0;

                const bool pauseKey = keys == std::vector<std::string>{"p"};
                // The pause button lies above the dimmed controls, so P works it; an open list
                // or the game-over panel covers it too.
                const bool pauseButtonFree = state.enter && !list;
                for (bool downPhase : {true, false}) {
                    Hold(keys, downPhase);
                    for (int t = 0; t < 3; ++t) {
                        Ticks(1);
                        for (const Selectable* c : GetEngine().FindObjectsOfType<Selectable>()) {
                            if (!c->IsPressed()) continue;
                            EXPECT_TRUE(pauseKey && pauseButtonFree &&
                                        c->GetObject().Path() == kPauseButton)
                                << c->GetObject().Path() << " pressed";
                        }
                    }
                }
                EXPECT_EQ(watch->pressedFrames, 0) << "a play control answered";
                EXPECT_EQ(watch->pauseFrames, pauseKey && pauseButtonFree ? 1 : 0);
                Ticks(40);
                EXPECT_EQ(GetEngine().ActiveSceneName(), "GamePlay");
                EXPECT_EQ(At("/Player").Id(), player) << "the run restarted";
                EXPECT_FALSE(Shown("/UI/SceneFadeInOut/FadeOut")) << "the scene is leaving";
                EXPECT_EQ(Prefs::Of(GetEngine()).GetInt("HighScore", 0), 777)
                    << "a setting changed";
                EXPECT_EQ(settings(), values);

                // What each key did instead: the menus' own steps, one level at a time.
                const bool resumes = state.enter && (keys == std::vector<std::string>{"escape"} ||
                                                     (pauseKey && !list));
                if (!state.enter) {
                    EXPECT_TRUE(Shown("/Canvas/Game Over"));
                } else if (resumes) {
                    EXPECT_FALSE(Paused());
                } else if (std::count(keys.begin(), keys.end(), "backspace") > 0) {
                    EXPECT_TRUE(Paused());
                    if (list) {
                        EXPECT_FALSE(At(kList).GetComponent<Dropdown>()->IsExpanded());
                        EXPECT_TRUE(Shown("/UI/PauseMenu/Setting/PlayerSetting"));
                    } else {
                        EXPECT_TRUE(Shown("/UI/PauseMenu/Menu"));
                    }
                } else {
                    EXPECT_TRUE(Paused());
                    EXPECT_TRUE(Shown(state.shown));
                    EXPECT_EQ(At(kList).GetComponent<Dropdown>()->IsExpanded(), list);
                }
            }
        }
    }
}

TEST_F(MenuKeys, ThePauseButtonAndPResumeAsTheyPause) {
    Open("GamePlay");
    const char* kSetting = "/UI/PauseMenu/Setting";
    Tap(kPauseButton);
    ASSERT_TRUE(Paused());
    Tap(kPauseButton);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(GetEngine().Time().TimeScale(), 1.0f);
    Key("p");
    ASSERT_TRUE(Paused());
    Key("p");
    EXPECT_FALSE(Paused());
    // From the settings too: the root is shown, so the toggle resumes.
    for (bool byKey : {false, true}) {
        Key("p");
        Tap("/UI/PauseMenu/Menu/SettingButton");
        ASSERT_TRUE(Shown(kSetting));
        byKey ? Key("p") : Tap(kPauseButton);
        EXPECT_FALSE(Paused()) << (byKey ? "P" : "II");
        EXPECT_FALSE(Shown(kSetting));
    }
    // During the countdown the pause button does nothing, as Escape does nothing.
    TearDown();
    Load("GamePlay", false);
    Ticks(120);
    Tap(kPauseButton);
    Key("p");
    EXPECT_FALSE(Shown("/UI/PauseMenu"));
}

TEST_F(MenuKeys, BackGoesBackOneLevelInThePauseMenuAndNeverIntoPlay) {
    const char* kList = "/UI/PauseMenu/Setting/PlayerSetting/ShootTypeDropdown";
    // Backspace, and the pad's B (which kicks in play).
    for (const auto& back :
         {std::vector<std::string>{"backspace"}, GamepadKeys(GamepadButton::B)}) {
        SCOPED_TRACE(back.size() > 1 ? "pad B" : "backspace");
        Open("GamePlay");
        Key("p");
        Tap("/UI/PauseMenu/Menu/SettingButton");
        Tap("/UI/PauseMenu/Setting/PlayerTab");
        Tap(kList);
        ASSERT_TRUE(At(kList).GetComponent<Dropdown>()->IsExpanded());
        Key(back);
        EXPECT_FALSE(At(kList).GetComponent<Dropdown>()->IsExpanded());
        EXPECT_TRUE(Shown("/UI/PauseMenu/Setting/PlayerSetting")) << "only the list closes";
        Key(back);
        EXPECT_TRUE(Shown("/UI/PauseMenu/Menu"));
        EXPECT_FALSE(Shown("/UI/PauseMenu/Setting"));
        Key(back);  // the pause menu is the top: Back goes no further
        EXPECT_TRUE(Paused());
        EXPECT_TRUE(Shown("/UI/PauseMenu/Menu"));
        EXPECT_EQ(Field("/Player", "ZorviCtrl", "state"), 0) << "she kicked";
        // Escape resumes from any page.
        Tap("/UI/PauseMenu/Menu/SettingButton");
        Key("escape");
        EXPECT_FALSE(Paused());
    }
}

TEST_F(MenuKeys, OnTheTitleBackClosesTheListThenTheSettingsThenNothing) {
    const char* kList = "/UI/SettingScreen/PlayerSetting/ShootTypeDropdown";
    for (const auto& back : {std::vector<std::string>{"backspace"},
                             std::vector<std::string>{"escape"}, GamepadKeys(GamepadButton::B)}) {
        SCOPED_TRACE(back.back() + (back.size() > 1 ? " (pad B)" : ""));
        Open("StartScreen");
        // Keys alone: the first one only shows the focus, Enter presses.
        Key("down");
        Key("down");
        EXPECT_EQ(Focused(), "/UI/StartScreen/SettingButton");
        Key("return");
        ASSERT_TRUE(Shown("/UI/SettingScreen"));
        Key("down");
        EXPECT_EQ(Focused(), "/UI/SettingScreen/EnemyTab");
        Key("right");
        Key("right");
        Key("return");
        ASSERT_TRUE(Shown("/UI/SettingScreen/PlayerSetting"));
        Key("down");
        EXPECT_EQ(Focused(), kList);
        // Enter opens a drop-down's list as a click does; the arrows then pick from it.
        Dropdown& shots = *At(kList).GetComponent<Dropdown>();
        Key("return");
        ASSERT_TRUE(shots.IsExpanded());
        Key("down");
        EXPECT_EQ(shots.value, 1);
        EXPECT_EQ(Prefs::Of(GetEngine()).GetInt("ShootType", -1), 1);

        Key(back);
        EXPECT_FALSE(shots.IsExpanded());
        EXPECT_TRUE(Shown("/UI/SettingScreen/PlayerSetting")) << "only the list closes";
        EXPECT_EQ(shots.value, 1);
        Key(back);
        EXPECT_TRUE(Shown("/UI/StartScreen"));
        EXPECT_FALSE(Shown("/UI/SettingScreen"));
        const size_t sounds = GetEngine().GetSubsystem<AudioService>()->PlayedSounds().size();
        Key(back);
        EXPECT_TRUE(Shown("/UI/StartScreen"));
        EXPECT_EQ(GetEngine().GetSubsystem<AudioService>()->PlayedSounds().size(), sounds)
            << "Back on the title does nothing";
        EXPECT_EQ(GetEngine().ActiveSceneName(), "StartScreen");
    }
}
