// The presentation layer: what it shows of the fight, and that it never changes the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "app/Game.h"
#include "app/Runner.h"
#include "combat/ScoreBar.h"
#include "enemies/EnemyCtrl.h"
#include "game/Tags.h"
#include "platform/HostApi.h"
#include "presentation/GameFeedback.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/Replay.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// Counts the pulses the layer asks the motor for.
struct CountingMotor final : Haptics {
    int pulses = 0, long_ = 0;
    void Vibrate(float seconds, float) override {
        ++pulses;
        if (seconds > 0.1f) ++long_;
    }
};

// What the layer showed over a whole run, read after each tick by a presenter of the test's
// own that sits after the game's.
struct Seen {
    int hits = 0, blasts = 0, heartbeats = 0, pulsingMarks = 0, marks = 0, frames = 0;
    int shaken = 0;  // drawn frames whose camera was not the camera object's
    int flashes = 0;
    std::set<uint64_t> herShots;  // every one of her shots seen in play, by id
    bool cameraObjectStill = true;
    std::vector<std::string> points;
};
class Probe final : public Presenter {
public:
    explicit Probe(Seen& seen) : seen_(seen) {}
    void Observe(PresentationLayer& layer, GameContext& game) override {
        const auto* f = layer.Find<present::GameFeedback>();
        if (!f) return;
        seen_.hits = std::max(seen_.hits, int(f->HitMarks().size()));
        seen_.blasts = std::max(seen_.blasts, int(f->Effects().Blasts().size()));
        seen_.heartbeats = f->Heartbeats();
        seen_.flashes = f->MuzzleFlashes();
        for (const Object* o : game.TaggedObjects(tags::kPlayerBullet))
            if (o->ActiveInHierarchy()) seen_.herShots.insert(o->Id());
        for (const auto& r : f->Effects().Risings())
            if (r.age == 0.0f) seen_.points.push_back(r.text);
    }
    void DrawOver(PresentationLayer& layer, GameContext& game, RenderFrame& frame) override {
        ++seen_.frames;
        const auto* f = layer.Find<present::GameFeedback>();
        if (Camera* c = Camera::Main(game)) {
            const float moved = glm::length(frame.camera.position - c->GetObject().Position());
            if (moved > 1e-4f) ++seen_.shaken;
        }
        if (!f) return;
        for (const auto& m : f->EdgeMarks(game, frame.camera)) {
            ++seen_.marks;
            if (m.soon) ++seen_.pulsingMarks;
        }
    }

private:
    Seen& seen_;
};

int TurretPoints() {
    EngineConfig config;
    config.assetsDir = ZORVI_ASSETS_DIR;
    Engine engine(config);
    Game::RegisterTypes(engine.Types(), false);
    engine.Log().SetEcho(false);
    return engine.LoadTemplate("Turret").Value()->GetComponent<EnemyCtrl>()->point;
}

struct Played {
    std::string dump;
    Seen seen;
    CountingMotor motor;
};

// A headless run that draws every tick (without a renderer: the frame is built, presenters
// and all), with the layer on or off.
void Play(Options options, const std::filesystem::path& folder, bool presentation, Played& run,
          const std::string& stored = "") {
    const auto prefs = folder / "prefs.json";
    std::filesystem::remove(prefs);
    if (!stored.empty()) std::ofstream(prefs) << R"({"version": 1, "values": {)" << stored << "}}";
    options.headless = true;
    options.prefsFile = prefs.string();
    options.dumpFile = (folder / "dump.json").string();
    options.presentation = presentation;
    const int code = MakeHeadlessRunner()->Run(
        [&run](const Options& o) {
            auto game = std::make_unique<Game>(o);
            game->GetEngine().Log().SetEcho(false);
            game->GetEngine().SetDrawing(true);
            game->SetHaptics(&run.motor);
            game->Presentation().Add(std::make_unique<Probe>(run.seen));
            return game;
        },
        options);
    ASSERT_EQ(code, 0);
    run.dump = ReadText(options.dumpFile);
}
}  // namespace

// The fight to game over and the title's demo give the same dumps, byte for byte, with the
// layer on and off; on, it showed the fight's hits, kills, markers and heartbeat.
TEST(PresentationLayer, OnAndOffGiveTheSameRun) {
    OwnFolder folder;
    Options fight;
    fight.scene = "GamePlay";
    fight.inputFile = ZORVI_SCRIPTS_DIR "/fight.txt";
    Played on, off;
    Play(fight, folder.path, true, on);
    Play(fight, folder.path, false, off);
    ASSERT_FALSE(on.dump.empty());
    EXPECT_TRUE(on.dump == off.dump) << "the fight's dump differs with the presentation on";

    EXPECT_GT(on.seen.frames, 2000);
    EXPECT_GE(on.seen.hits, 1);
    EXPECT_GT(on.seen.shaken, 0);
    const std::string points = "+" + std::to_string(TurretPoints());
    EXPECT_EQ(on.seen.points, (std::vector<std::string>{points, points, points}));
    EXPECT_GE(on.seen.blasts, 1);
    EXPECT_GT(on.seen.heartbeats, 0);
    // Each of her shots flashed once, however many ticks it flew and whatever went beside it.
    EXPECT_GT(on.seen.flashes, 10);
    EXPECT_EQ(on.seen.flashes, int(on.seen.herShots.size()));
    EXPECT_GT(on.seen.marks, 0);
    EXPECT_GT(on.seen.pulsingMarks, 0);
    EXPECT_EQ(on.motor.long_, 3);   // the three kills
    EXPECT_GT(on.motor.pulses, 2);  // and her hits
    EXPECT_EQ(off.seen.frames, 0);
    EXPECT_EQ(off.motor.pulses, 0);

    Options title;
    title.scene = "StartScreen";
    title.inputFile = ZORVI_SCRIPTS_DIR "/startscreen.txt";
    title.ticks = 1500;
    Played titleOn, titleOff;
    Play(title, folder.path, true, titleOn);
    Play(title, folder.path, false, titleOff);
    ASSERT_FALSE(titleOn.dump.empty());
    EXPECT_TRUE(titleOn.dump == titleOff.dump) << "the title's dump differs with it on";
    EXPECT_GT(titleOn.seen.frames, 1000);
}

// With motion reduced and vibration off (the settings' stored keys) the hits still mark their
// shooter, but the drawn view never shakes and nothing vibrates.
TEST(PresentationLayer, ReducedMotionNeverShakesAndVibrationOffNeverPulses) {
    OwnFolder folder;
    Options fight;
    fight.scene = "GamePlay";
    fight.inputFile = ZORVI_SCRIPTS_DIR "/fight.txt";
    Played calm;
    Play(fight, folder.path, true, calm, R"("ReduceMotion": {"int": 1}, "Vibration": {"int": 0})");
    EXPECT_GE(calm.seen.hits, 1);
    EXPECT_EQ(calm.seen.shaken, 0);
    EXPECT_EQ(calm.motor.pulses, 0);
}

namespace {
struct Presented : PlayFixture {
    // This tick's picture as the draw step builds it, presentation and all.
    RenderFrame Frame() {
        RenderFrame frame;
        GetEngine().GetSubsystem<RenderSystem>()->BuildFrame(GetEngine(), frame);
        return frame;
    }
    static std::vector<UiText> Texts(const RenderFrame& frame) {
        std::vector<UiText> texts;
        for (const UiItem& item : frame.ui)
            if (const UiText* t = std::get_if<UiText>(&item)) texts.push_back(*t);
        return texts;
    }
};
}  // namespace

// The twenty digits stay, the leading zeros dimmed; the number itself pops when it changes and
// settles back to the text's own look.
TEST_F(Presented, TheScoreDimsItsLeadingZerosAndPopsWhenItChanges) {
    Load("GamePlay");
    At("/Score Canvas/Score Bar").GetComponent<ScoreBar>()->SetScore(150);
    Ticks(1);
    auto find = [](const std::vector<UiText>& texts, const std::string& text) {
        const UiText* last = nullptr;
        for (const UiText& t : texts)
            if (t.text == text) last = &t;  // the text over its shadow
        return last ? *last : UiText{};
    };
    const Text& own = *At("/Score Canvas/Score Bar").GetComponent<Text>();
    std::vector<UiText> texts = Texts(Frame());
    const UiText zeros = find(texts, std::string(17, '0')), number = find(texts, "150");
    ASSERT_FALSE(number.text.empty());
    ASSERT_FALSE(zeros.text.empty());
    EXPECT_LT(zeros.colour.a, own.colour.a * 0.5f);
    EXPECT_GT(number.fontSize, zeros.fontSize * 1.2f);  // popping
    EXPECT_TRUE(find(texts, own.text).text.empty()) << "the plain twenty digits are not drawn";
    Ticks(60);
    const UiText settled = find(Texts(Frame()), "150");
    EXPECT_FLOAT_EQ(settled.fontSize, zeros.fontSize);
    EXPECT_EQ(settled.colour, own.colour);
}

// Her shot far off at 800x360 is drawn at least a dozen pixels across, whatever its mesh.
TEST_F(Presented, HerShotsStayReadableFarOffOnASmallScreen) {
    Load("GamePlay");
    GetEngine().SetScreenSize(800, 360);
    Ticks(1);
    const Object& cam = Camera::Main(GetEngine())->GetObject();
    const Vec3 at = cam.Position() + cam.Forward() * 40.0f;
    GetEngine().Instantiate(*GetEngine().LoadTemplate("PlayerBullet").Value(), at, cam.Rotation());
    const RenderFrame frame = Frame();
    float widest = 0;
    for (const ParticleDraw& p : frame.particles)
        if (glm::length(p.position - at) < 0.01f)
            widest =
                std::max(widest, WorldToScreen(frame.camera, at + Vec3(cam.Right()) * p.size).x -
                                     WorldToScreen(frame.camera, at).x);
    EXPECT_GE(widest, 11.0f);
}
