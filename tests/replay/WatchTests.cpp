// The game-over card's WATCH and SHARE: the fight plays again in a game of its own that hears
// only its file, at the speed chosen, and leaves the player's store and kept fights as they
// were; its link carries the same fight.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/CardActions.h"
#include "app/FightViewer.h"
#include "app/Game.h"
#include "app/replay/FightRecorder.h"
#include "app/replay/Verify.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/core/Engine.h"
#include "platform/replay/ReplayFile.h"
#include "platform/storage/PreferenceStore.h"
#include "tests/support/Replay.h"

using namespace zorvi;
using namespace zorvi::test;
namespace fs = std::filesystem;

namespace {
// The window of a viewer: a clock the test moves, nothing drawn.
class TestWindow final : public LiveHost {
public:
    double now = 0;
    double Now() override { return now; }
    bool Poll(LiveLoop&) override { return true; }
    bool CanDraw() override { return false; }
    void Swap() override {}
};

// The fight script played in the play scene to its game-over card, with the card's actions.
struct CardFixture {
    explicit CardFixture(const fs::path& folder) {
        options.headless = true;
        options.prefsFile = (folder / "prefs.json").string();
        game = std::make_unique<Game>(options);
        card.emplace(*game, [this](const std::string& fragment, std::string* said) {
            shared = fragment;
            *said = "on the test's clipboard";
            return true;
        });
        Engine& engine = game->GetEngine();
        engine.Log().SetEcho(false);
        ScriptPlayer player(engine, LoadScript(ZORVI_SCRIPTS_DIR "/fight.txt").Value());
        engine.LoadScene("GamePlay");
        engine.Tick();
        for (int64_t tick = 1; tick < 20000 && !ended(); ++tick) {
            player.BeforeTick(tick);
            engine.Tick();
        }
    }
    bool ended() const {
        const auto& fights = game->Fights();
        return !fights.InFight() && fights.Fight().ended == FightEnd::GameOver;
    }
    // A finger on the card's button `name`, down and up.
    void Tap(const std::string& name) {
        Engine& engine = game->GetEngine();
        Object* button = engine.FindByPath("/Canvas/Game Over/" + name);
        ASSERT_TRUE(button && button->ActiveInHierarchy()) << name;
        const Vec2 p = engine.ScreenPointOf(*button);
        engine.Input().Queue(InputEvent::TouchDown(1, p.x, p.y));
        engine.Tick();
        engine.Input().Queue(InputEvent::TouchUp(1));
        engine.Tick();
    }
    std::unique_ptr<FightViewer> Watch(TestWindow& window) {
        std::shared_ptr<const Replay> replay;
        if (!card->TakeWatch(&replay)) return nullptr;
        Options watch = options;
        watch.replay = replay;
        auto watched = std::make_unique<Game>(watch);
        watched->GetEngine().Log().SetEcho(false);
        return std::make_unique<FightViewer>(std::move(watched), nullptr, replay, window, nullptr,
                                             FightViewer::AtEnd::Back);
    }

    Options options;
    std::unique_ptr<Game> game;
    std::optional<CardActions> card;
    std::string shared;
};

std::vector<std::string> KeptNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder / "replays", ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST(Watch, TheCardsFightPlaysAgainHearingOnlyItsFileAndChangesNothingOfThePlayers) {
    OwnFolder folder;
    CardFixture fight(folder.path);
    ASSERT_TRUE(fight.ended());
    const FightRecorder::Tally played = fight.game->Fights().Fight();
    ASSERT_GT(played.score, 0);
    const std::string prefs = ReadText(folder.path / "prefs.json");
    const auto kept = KeptNames(folder.path);
    ASSERT_EQ(kept.size(), 1u);

    fight.Tap("WatchButton");
    TestWindow window;
    auto viewer = fight.Watch(window);
    ASSERT_TRUE(viewer);
    viewer->SetSpeed(4);
    float x = 0, y = 0;
    ASSERT_TRUE(viewer->CentreOf("BACK", &x, &y));
    const Engine& watched = viewer->GetGame().GetEngine();
    int frames = 0;
    while (viewer->Frame() && frames < 20000) {
        // What a viewer does with the window must never reach the fight: a finger where her
        // controls are, the pause key, a key of hers, a speed pressed and taken back.
        viewer->Handle(InputEvent::TouchDown(2, 100, 100));
        viewer->Handle(InputEvent::KeyDown("p"));
        viewer->Handle(InputEvent::KeyDown("k"));
        viewer->Handle(InputEvent::KeyDown("2"));
        viewer->Handle(InputEvent::KeyDown("4"));
        window.now += 1.0 / 60;
        ++frames;
    }
    EXPECT_TRUE(viewer->FightOver());
    const FightRecorder::Tally& again = viewer->GetGame().Fights().Fight();
    EXPECT_EQ(again.score, played.score);
    EXPECT_EQ(again.kills, played.kills);
    EXPECT_EQ(again.ticks, played.ticks);
    EXPECT_EQ(again.ended, FightEnd::GameOver);
    // Four ticks a frame at 4x.
    EXPECT_LE(frames, int(played.ticks / 4) + 2);
    EXPECT_GE(watched.Clock().tick, played.ticks);
    viewer.reset();

    EXPECT_EQ(ReadText(folder.path / "prefs.json"), prefs);
    EXPECT_EQ(KeptNames(folder.path), kept);
    EXPECT_EQ(fight.game->Store().GetInt("HighScore", -1), played.score);

    // Watched again, BACK (or Escape) ends it at once, and any key or finger off the
    // controls does not.
    fight.Tap("WatchButton");
    viewer = fight.Watch(window);
    ASSERT_TRUE(viewer);
    for (int i = 0; i < 30; ++i, window.now += 1.0 / 60) ASSERT_TRUE(viewer->Frame());
    viewer->Handle(InputEvent::TouchDown(3, 5, 5));
    viewer->Handle(InputEvent::KeyDown("space"));
    EXPECT_TRUE(viewer->Frame());
    viewer->Handle(InputEvent::TouchDown(4, x, y));
    EXPECT_FALSE(viewer->Frame());
    EXPECT_FALSE(viewer->FightOver());
}

TEST(Watch, ShareGivesALinkOfTheSameFightAndSaysWhyWhenThereIsNone) {
    OwnFolder folder;
    // Before any fight has ended there is nothing to share or watch, and the card says so.
    fs::create_directories(folder.path / "none");
    Options options;
    options.headless = true;
    options.prefsFile = (folder.path / "none" / "prefs.json").string();
    Game fresh(options);
    fresh.GetEngine().Log().SetEcho(false);
    CardActions idle(fresh, nullptr);
    fresh.GetEngine().AskHost("share");
    EXPECT_NE(idle.LastNotice().find("SHARE is off"), std::string::npos) << idle.LastNotice();
    fresh.GetEngine().AskHost("watch");
    EXPECT_NE(idle.LastNotice().find("WATCH is off"), std::string::npos) << idle.LastNotice();
    std::shared_ptr<const Replay> none;
    EXPECT_FALSE(idle.TakeWatch(&none));

    CardFixture fight(folder.path);
    ASSERT_TRUE(fight.ended());
    fight.Tap("ShareButton");
    ASSERT_EQ(fight.shared.rfind("#replay=", 0), 0u) << fight.shared.substr(0, 40);
    EXPECT_EQ(fight.card->LastNotice(), "on the test's clipboard");
    Options link;
    link.replayFile = "https://example.org/zorvi/" + fight.shared + "\n";
    std::string error;
    const auto replay = LoadReplay(link, &error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->summary.score, fight.game->Fights().Fight().score);
    EXPECT_EQ(replay->summary.ended, FightEnd::GameOver);
    EXPECT_EQ(replay->Ticks(), fight.game->Fights().Fight().ticks);

    // A damaged link is refused by the same reader, saying it is the link.
    link.replayFile = "#replay=" + fight.shared.substr(9, 200);
    EXPECT_FALSE(LoadReplay(link, &error));
    EXPECT_EQ(error.rfind("the link: ", 0), 0u) << error;
}
