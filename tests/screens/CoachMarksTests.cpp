// The coach marks of the first play, through the real scenes: where they point at each screen
// size, what ends each one, what the store keeps of them, the manual's button that brings them
// back, and that they change nothing but what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Options.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/UiSystem.h"
#include "player/ZorviCtrl.h"
#include "screens/CoachMarks.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/Replay.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// ShownMarks walks this array and returns a list, which the tests compare as a whole. The order
// here is therefore the order their expected lists, kAll included, must use.
const char* kUses[] = {"move", "look", "shoot", "kick"};

struct Size {
    int width, height;
};

// The comparisons are strict, so rectangles that only share an edge do not overlap: one from x 0
// with width 10 and one starting at x 10 give 10 < 10, which is false.
bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

PixelRect RectOf(const ObjectRef& ref) {
    return ref.Get()->GetComponent<UiRect>()->Rect();
}

// Clamping the point to the rectangle gives the nearest point of it, so a point inside has
// distance 0. From (0, 0) to a rectangle whose near corner is (3, 4) the nearest point is that
// corner, and the result is 5.
float DistanceToRect(Vec2 p, const PixelRect& r) {
    const float x = std::clamp(p.x, r.x, r.x + r.width);
    const float y = std::clamp(p.y, r.y, r.y + r.height);
    return std::hypot(p.x - x, p.y - y);
}

struct CoachMarksTest : PlayFixture {
    PreferenceStore& Store() { return GetEngine().GetSubsystem<Preferences>()->Store(); }
    // Looked up afresh on each call, because the tests load scenes midway and a component kept
    // from the scene before would be stale.
    const CoachMarks& Marks() { return *At("/Canvas/Coach Marks").GetComponent<CoachMarks>(); }
    // Returns a reference, so there is no empty answer to give for an unknown use. It throws
    // instead, which fails the test with the name that was asked for.
    const CoachMark& Mark(const std::string& use) {
        for (const CoachMark& m : Marks().marks)
            if (m.use == use) return m;
        throw std::runtime_error("no coach mark for " + use);
    }
    // Whether every part of the mark is on screen, or every part hidden; anything between
    // fails the test.
    bool Shown(const std::string& use) {
        const CoachMark& m = Mark(use);
        std::vector<const ObjectRef*> parts = {&m.caption, &m.arrow};
        for (const ObjectRef& h : m.halos) parts.push_back(&h);
        // The finger is optional and joins the count only when it is set; otherwise a mark without
        // one could never reach the full number of parts. A mark with one halo and no finger has
        // three parts, one with three halos has five.
        if (m.finger.Get()) parts.push_back(&m.finger);
        size_t shown = 0;
        for (const ObjectRef* p : parts) shown += p->Get()->ActiveInHierarchy();
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. A mark
        // shown in part is reported here and then counts as hidden.
        EXPECT_TRUE(shown == 0 || shown == parts.size()) << use << ": " << shown << " parts";
        return shown == parts.size();
    }
    std::vector<std::string> ShownMarks() {
        std::vector<std::string> out;
        for (const char* use : kUses)
            if (Shown(use)) out.push_back(use);
        return out;
    }
    void Key(const char* name, bool down) {
        GetEngine().Input().Queue(down ? InputEvent::KeyDown(name) : InputEvent::KeyUp(name));
    }
    // The tick between press and release lets the scene see the finger down before it lifts.
    // Finger 7 keeps clear of fingers 1 and 2, which work the sticks.
    void Click(const std::string& path) {
        Down(7, ScreenPoint(path));
        Ticks(1);
        Up(7);
        Ticks(1);
    }
    // Ticks until the countdown counts, once the fade-in has gone.
    void ToTheCountdown() {
        // The bound of 600 ticks keeps a fade that never ends from hanging the test; the ASSERT
        // below then reports it. An ASSERT in a helper leaves only the helper, so the calling test
        // still runs on.
        for (int i = 0; i < 600 && At("/UI/SceneFadeInOut/FadeIn").ActiveInHierarchy(); ++i)
            Ticks(1);
        Ticks(30);
        ASSERT_TRUE(At("/UI/Countdown").ActiveInHierarchy());
        ASSERT_EQ(GetEngine().Clock().timeScale, 0.0f) << "still counting down";
    }
};

const std::vector<std::string> kAll = {"move", "look", "shoot", "kick"};
}  // namespace

TEST_F(CoachMarksTest, FromTheCountdownTheyPointAtTheRealControlsOnEveryScreen) {
    Load("GamePlay", false);
    ToTheCountdown();
    EXPECT_EQ(ShownMarks(), kAll);
    const std::vector<std::string> controls = {
        "/Canvas/Shoot Button",     "/Canvas/Jump Button",          "/Canvas/Small Kick Button",
        "/Canvas/Jump Kick Button", "/Canvas/Big Jump Kick Button", "/Canvas/Turn Around Button",
        "/Canvas/Pause Button"};
    const std::vector<std::string> sticks = {"/Canvas/Direction Joystick Panel",
                                             "/Canvas/Camera Joystick Panel"};
    // The shapes run from 4:3 at 1024x768 to about 2.37:1 at 2560x1080, so placement has to hold
    // as the proportions change and not just the scale.
    for (const Size s :
         {Size{800, 360}, Size{1280, 720}, Size{2560, 1080}, Size{1024, 768}, Size{2532, 1170}}) {
        GetEngine().SetScreenSize(s.width, s.height);
        Ticks(1);
        for (const CoachMark& m : Marks().marks) {
            SCOPED_TRACE(m.use + " at " + std::to_string(s.width) + "x" + std::to_string(s.height));
            // The target the arrow points at: the nearest to the caption's side.
            std::vector<PixelRect> targets;
            for (const ObjectRef& t : m.targets) targets.push_back(RectOf(t));
            ASSERT_FALSE(targets.empty());
            const bool right = m.side == "right";
            // Screen y grows upwards, so without a right-hand side the greatest y + height wins,
            // the control that reaches highest. With tops at 100, 180 and 140 the arrow is
            // expected above the one at 180.
            const PixelRect t = *std::max_element(
                targets.begin(), targets.end(), [&](const PixelRect& a, const PixelRect& b) {
                    return right ? a.x + a.width < b.x + b.width : a.y + a.height < b.y + b.height;
                });
            const PixelRect a = RectOf(m.arrow), c = RectOf(m.caption);
            // This is the centre of the arrow's rectangle. Only its coordinate across the pointing
            // direction is used below: y for a mark on the right, x for one above.
            const Vec2 tip(a.x + a.width / 2, a.y + a.height / 2);
            // Half the arrow's height in pixels, so the tolerance grows with the size the arrow is
            // drawn at: an arrow 60 pixels high allows 30.
            const float near = 20 * a.height / 40;  // a few canvas units
            if (right) {
                EXPECT_TRUE(tip.y > t.y && tip.y < t.y + t.height) << "level with it";
                EXPECT_NEAR(a.x, t.x + t.width, near) << "just right of it";
                EXPECT_NEAR(c.x, a.x + a.width, 1) << "the words right of the arrow";
                EXPECT_TRUE(tip.y > c.y && tip.y < c.y + c.height) << "and level with it";
            } else {
                EXPECT_TRUE(tip.x > t.x && tip.x < t.x + t.width) << "straight above it";
                EXPECT_NEAR(a.y, t.y + t.height, near) << "just above it";
                EXPECT_NEAR(c.y, a.y + a.height, 1) << "the words above the arrow";
                EXPECT_TRUE(tip.x > c.x && tip.x < c.x + c.width) << "and over it";
            }
            // Each glow round its control.
            ASSERT_EQ(m.halos.size(), m.use == "kick" ? 3u : m.use == "shoot" ? 1u : 0u);
            for (size_t i = 0; i < m.halos.size(); ++i) {
                // Halo i is compared with target i, so a mark must list its halos in the order of
                // its targets and have at least as many targets as halos.
                const PixelRect h = RectOf(m.halos[i]), r = targets[i];
                EXPECT_NEAR(h.x + h.width / 2, r.x + r.width / 2, 0.5f);
                EXPECT_NEAR(h.y + h.height / 2, r.y + r.height / 2, 0.5f);
                EXPECT_GT(h.width, r.width);
            }
            // A stick's finger strokes from its centre.
            if (m.finger.Get()) {
                const PixelRect f = RectOf(m.finger), stick = targets[0];
                const float scale = m.finger.Get()->GetComponent<UiRect>()->Scale();
                // The drag is multiplied by the scale to compare it with pixels. A drag of (30,
                // 40) at scale 1.5 lets the finger's centre lie up to 75.5 pixels from the
                // stick's, the last half being for rounding.
                EXPECT_LE(std::hypot(f.x + f.width / 2 - (stick.x + stick.width / 2),
                                     f.y + f.height / 2 - (stick.y + stick.height / 2)),
                          std::hypot(m.drag.x, m.drag.y) * scale + 0.5f);
            }
            // The words and the arrow: on screen, covering no control and no stick.
            for (const PixelRect& part : {a, c}) {
                EXPECT_TRUE(part.x >= 0 && part.y >= 0 && part.x + part.width <= s.width &&
                            part.y + part.height <= s.height)
                    << "on screen";
                for (const std::string& control : controls)
                    EXPECT_FALSE(Overlap(part, At(control).GetComponent<UiRect>()->Rect()))
                        << "covers " << control;
                for (const std::string& stick : sticks) {
                    const PixelRect r = At(stick).GetComponent<UiRect>()->Rect();
                    // A stick counts as a circle within its square panel, so words may reach into
                    // a corner of the panel. With a radius of 100, a part whose nearest corner is
                    // 80 right and 80 up is about 113 away and passes.
                    EXPECT_GE(DistanceToRect(Vec2(r.x + r.width / 2, r.y + r.height / 2), part),
                              r.width / 2)
                        << "covers " << stick;
                }
            }
        }
    }
    // They give way to the game-over card.
    for (int i = 0; i < 600 && GetEngine().Clock().timeScale == 0; ++i) Ticks(1);
    At("/Player").GetComponent<ZorviCtrl>()->TakeDamage(1e6f);
    // Far fewer ticks than the marks last in play, so they can't have run out by themselves: it is
    // the card that hides them.
    Ticks(181);
    ASSERT_TRUE(At("/Canvas/Game Over").ActiveInHierarchy());
    EXPECT_TRUE(ShownMarks().empty());
}

TEST_F(CoachMarksTest, EachGoesOnceItsControlIsUsedAndNeverComesBackNorTouchesTheHighScore) {
    Load("GamePlay");
    Store().SetInt("HighScore", 700);
    Ticks(1);
    EXPECT_EQ(ShownMarks(), kAll);
    // The move stick, dragged up.
    const Vec2 move = ScreenPoint("/Canvas/Direction Joystick Panel");
    Down(1, move);
    Ticks(1);
    Move(1, move + Vec2(0, 80));
    Ticks(2);
    EXPECT_EQ(ShownMarks(), (std::vector<std::string>{"look", "shoot", "kick"}));
    // Read while the finger is still down, so the mark has to be stored when it ends and not on
    // release. The default of -1 tells a key never written from a stored 0.
    EXPECT_EQ(Store().GetInt(coach::kKey, -1), coach::kMove);
    Up(1);
    // SHOOT by its key, then a kick: any of the three ends the kick's mark.
    Key("k", true);
    Ticks(3);
    Key("k", false);
    Key("i", true);
    Ticks(3);
    Key("i", false);
    EXPECT_EQ(ShownMarks(), (std::vector<std::string>{"look"}));
    const Vec2 look = ScreenPoint("/Canvas/Camera Joystick Panel");
    Down(2, look);
    Ticks(1);
    Move(2, look + Vec2(-80, 0));
    Ticks(2);
    Up(2);
    Ticks(1);
    EXPECT_TRUE(ShownMarks().empty());
    EXPECT_EQ(Store().GetInt(coach::kKey, -1), coach::kAll);
    EXPECT_EQ(Store().GetInt("HighScore", -1), 700);
    // The next play shows none, from its first frame on.
    GetEngine().LoadScene("GamePlay");
    // Checked at every tick, because a mark that flashed up for a single frame would slip past one
    // check at the end.
    for (int i = 0; i < 500; ++i) {
        Ticks(1);
        ASSERT_TRUE(ShownMarks().empty()) << "tick " << i;
    }
}

TEST_F(CoachMarksTest, TenSecondsOfPlayEndThemAllWhileTheCountdownAndThePauseDoNotCount) {
    Load("GamePlay", false);
    int countdown = 0;
    for (; countdown < 1200 && GetEngine().Clock().timeScale == 0; ++countdown) Ticks(1);
    ASSERT_GT(countdown, 300) << "the countdown runs for seconds";
    EXPECT_EQ(ShownMarks(), kAll);
    // This stops just short of ten seconds of play, and the 20 ticks after the pause carry it
    // past. The 700 paused ticks would be enough by themselves, so a timer that ran on through the
    // pause would fail the checks made there.
    Ticks(590);
    EXPECT_EQ(ShownMarks(), kAll);
    // Paused for longer than the marks last: they stay.
    Key("escape", true);
    Ticks(1);
    Key("escape", false);
    Ticks(700);
    ASSERT_EQ(GetEngine().Clock().timeScale, 0.0f);
    EXPECT_EQ(Store().GetInt(coach::kKey, -1), -1);
    Key("escape", true);
    Ticks(1);
    Key("escape", false);
    Ticks(20);
    EXPECT_TRUE(ShownMarks().empty());
    EXPECT_EQ(Store().GetInt(coach::kKey, -1), coach::kAll);
}

TEST_F(CoachMarksTest, ADamagedStoreShowsThemAllAndAStoredSetOnlyTheOnesNotSeen) {
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> store;
        std::vector<std::string> shown;
        bool warned;
    };
    // A number with bits outside the known marks counts as none seen and is warned about, while a
    // value of the wrong type also shows them all but without a warning. Move and shoot stored
    // together leave look and kick.
    const std::vector<Case> cases = {
        {"none seen", [](PreferenceStore&) {}, kAll, false},
        {"move and shoot seen",
         [](PreferenceStore& s) { s.SetInt(coach::kKey, coach::kMove | coach::kShoot); },
         {"look", "kick"},
         false},
        {"all seen", [](PreferenceStore& s) { s.SetInt(coach::kKey, coach::kAll); }, {}, false},
        {"a bit no mark has", [](PreferenceStore& s) { s.SetInt(coach::kKey, 16); }, kAll, true},
        {"negative", [](PreferenceStore& s) { s.SetInt(coach::kKey, -3); }, kAll, true},
        {"a float", [](PreferenceStore& s) { s.SetFloat(coach::kKey, 15.0f); }, kAll, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh start: the last expects no warning although the two before it
        // do, so their messages must not still be in the log.
        Load("GamePlay", false);
        c.store(Store());
        GetEngine().LoadScene("GamePlay");  // read as the scene loads
        Ticks(2);
        EXPECT_EQ(ShownMarks(), c.shown);
        const auto& log = GetEngine().Log().History();
        // The warning is recognised by these words in its text, so rewording the message means
        // changing this search too.
        const bool warned = std::any_of(log.begin(), log.end(), [](const LogMessage& e) {
            return e.message.find("coach marks") != std::string::npos;
        });
        EXPECT_EQ(warned, c.warned);
    }
}

TEST_F(CoachMarksTest, TheManualsButtonShowsThemAgainOnTheNextPlayAndKeepsTheHighScore) {
    Load("StartScreen");
    Store().SetInt(coach::kKey, coach::kAll);
    Store().SetInt("HighScore", 900);
    Ticks(130);  // past the fade-in
    Click("/UI/StartScreen/ManualButton");
    ASSERT_TRUE(At("/UI/ManualScreen").ActiveInHierarchy());
    Text& label = *At("/UI/ManualScreen/HintsButton/Label").GetComponent<Text>();
    EXPECT_EQ(label.text, "SHOW HINTS");
    // A button of its own: the drop-down still holds the manual and the credits alone.
    EXPECT_EQ(At("/UI/ManualScreen/ManualContentDropDown").GetComponent<Dropdown>()->options,
              (std::vector<std::string>{"Manual", "Credits"}));
    // Counted after the click that opened the manual, so a sound added later can only come from
    // the hints button.
    const size_t before = GetEngine().GetSubsystem<AudioService>()->PlayedSounds().size();
    Click("/UI/ManualScreen/HintsButton");
    // The button writes 0 instead of removing the key, which would read back as -1 here.
    EXPECT_EQ(Store().GetInt(coach::kKey, -1), 0);
    EXPECT_EQ(label.text, "HINTS: NEXT PLAY");
    const auto& sounds = GetEngine().GetSubsystem<AudioService>()->PlayedSounds();
    ASSERT_GT(sounds.size(), before);
    EXPECT_EQ(sounds.back().name, "clickSound");
    EXPECT_EQ(Store().GetInt("HighScore", -1), 900);
    // The title that opens with them waiting says so on the manual.
    GetEngine().LoadScene("StartScreen");
    Ticks(130);
    Click("/UI/StartScreen/ManualButton");
    EXPECT_EQ(At("/UI/ManualScreen/HintsButton/Label").GetComponent<Text>()->text,
              "HINTS: NEXT PLAY");

    GetEngine().LoadScene("GamePlay");
    Ticks(2);
    EXPECT_EQ(ShownMarks(), kAll);
}

TEST(CoachMarksFight, TheFightPlaysTheSameWithTheMarksAsWithoutThem) {
    OwnFolder folder;
    Options options;
    options.scene = "GamePlay";
    options.seed = 1;
    options.inputFile = ZORVI_SCRIPTS_DIR "/fight.txt";
    const Json with = Json::parse(HeadlessDump(options, folder.path));
    // The same seed and script as the first run, with a store that already has all four marks
    // seen: 15 is 1 + 2 + 4 + 8, one bit for each.
    const Json without = Json::parse(HeadlessDump(
        options, folder.path, R"({"values": {"CoachMarks": {"int": 15}}, "version": 1})"));
    // Everything but the user interface and the marks' own key.
    auto game = [](const Json& dump) {
        Json out = dump;
        Json kept = Json::array();
        for (const Json& o : dump["objects"]) {
            const std::string path = o["path"];
            // The search starts at 1 to skip the leading slash, so "/Canvas/Pause Button" gives
            // "/Canvas". A path with no second slash, such as "/Player", finds none and is kept
            // whole.
            const std::string root = path.substr(0, path.find('/', 1));
            if (root != "/Canvas" && root != "/Score Canvas" && root != "/UI") kept.push_back(o);
        }
        out["objects"] = kept;
        out["prefs"].erase(coach::kKey);
        return out;
    };
    // Without these two checks the comparison could pass for nothing: the first shows that the
    // marks did run and were stored, the second that the filter left objects to compare, as two
    // empty lists are equal.
    EXPECT_TRUE(with["prefs"].contains(coach::kKey));
    EXPECT_GT(game(with)["objects"].size(), 100u);
    EXPECT_EQ(game(with), game(without));
}
