// The scripted fight, played by the real headless runner: two turrets shot down, one kicked down,
// then she stands in the turrets' fire until the game-over panel shows.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/Game.h"
#include "app/Runner.h"
#include "enemies/EnemyCtrl.h"
#include "platform/core/Engine.h"
#include "platform/storage/FileStorageBackend.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/tests/TempFolder.h"
#include "player/StateCode.h"
#include "tests/support/Replay.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// Ticks of play (counted from the first tick that moves game time): after the shots' kills with
// the turret to be kicked rising but not yet kicked, and after the kick's kill.
constexpr int kAfterShot = 620;
constexpr int kAfterKick = 700;
constexpr int kEnd = 5000;

const Json* ObjectAt(const Json& dump, const std::string& path) {
    for (const Json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

std::optional<Json> FieldOf(const Json& dump, const std::string& path, const std::string& type,
                            const std::string& field) {
    if (const Json* o = ObjectAt(dump, path))
        for (const Json& c : (*o)["components"])
            if (c["type"] == type) return c["fields"][field];
    return std::nullopt;
}

int Score(const Json& dump) {
    return FieldOf(dump, "/Score Canvas/Score Bar", "ScoreBar", "score").value_or(-1).get<int>();
}

// A turret standing on the ground at (x, z), within the width of its own box.
bool TurretNear(const Json& dump, float x, float z) {
    for (const Json& o : dump["objects"])
        if (o["path"] == "/Turret" &&
            std::hypot(o["position"][0].get<float>() - x, o["position"][2].get<float>() - z) < 0.5f)
            return true;
    return false;
}

Options Headless(const std::filesystem::path& folder, const char* prefs) {
    Options options;
    options.headless = true;
    options.scene = "GamePlay";
    options.seed = 1;
    options.prefsFile = (folder / prefs).string();
    return options;
}

int TurretPoints(const std::filesystem::path& folder) {
    Game game(Headless(folder, "template-prefs.json"));
    game.GetEngine().Log().SetEcho(false);
    const auto* turret = game.GetEngine().LoadTemplate("Turret").Value()->GetComponent<EnemyCtrl>();
    return turret ? turret->point : 0;
}

// The first tick whose time scale is 1, ticked as the headless runner does: the scene's fade-in
// and countdown decide it, and they take no input.
int64_t StartOfPlay(const std::filesystem::path& folder) {
    Game game(Headless(folder, "start-prefs.json"));
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    engine.LoadScene("GamePlay");
    engine.Tick();
    for (int64_t tick = 1; tick <= kEnd; ++tick) {
        engine.Tick();
        if (engine.Time().TimeScale() == 1) return tick;
    }
    return -1;
}

int64_t FirstScriptTick(const std::string& script) {
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') return std::stoll(line);
    return -1;
}
}  // namespace

TEST(FightScript, TwoShotKillsAKickKillThenGameOverInTheTurretsFire) {
    OwnFolder folder;
    const int point = TurretPoints(folder.path);
    ASSERT_GT(point, 0);
    const int64_t start = StartOfPlay(folder.path);
    ASSERT_GT(start, 0);
    const std::string fight = ReadText(ZORVI_SCRIPTS_DIR "/fight.txt");
    // The script acts only once play has begun; a longer countdown shows here first.
    ASSERT_GE(FirstScriptTick(fight), start) << "play now starts at tick " << start;

    // The committed script, with dumps of the score after each phase.
    const auto script = folder.path / "fight.txt";
    const auto afterShot = folder.path / "after-shot.json";
    const auto afterKick = folder.path / "after-kick.json";
    {
        std::ofstream out(script);
        out << fight << start + kAfterShot << " dump " << afterShot.string() << "\n"
            << start + kAfterKick << " dump " << afterKick.string() << "\n";
    }
    Options options = Headless(folder.path, "prefs.json");
    options.inputFile = script.string();
    const Json end = Json::parse(HeadlessDump(options, folder.path));
    const Json shot = Json::parse(ReadText(afterShot));
    const Json kicked = Json::parse(ReadText(afterKick));

    // Before any kick, the score is the two turrets the homing shots destroyed.
    EXPECT_EQ(Score(shot), 2 * point);
    EXPECT_FALSE(TurretNear(shot, 11.5f, -16.6f));
    EXPECT_FALSE(TurretNear(shot, 4.0f, -17.3f));
    EXPECT_TRUE(TurretNear(shot, 5.8f, 2.5f));
    // The jump kick adds the kicked turret, and its fountain of shots scores nothing more.
    EXPECT_EQ(Score(kicked), 3 * point);
    EXPECT_FALSE(TurretNear(kicked, 5.8f, 2.5f));

    EXPECT_EQ(end["tick"], kEnd);
    EXPECT_EQ(Score(end), 3 * point);
    EXPECT_EQ(FieldOf(end, "/Player", "ZorviCtrl", "life"), 0.0f);
    EXPECT_EQ(FieldOf(end, "/Player", "ZorviCtrl", "state"), int(StateCode::Dead));
    const Json* panel = ObjectAt(end, "/Canvas/Game Over");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE((*panel)["active"].get<bool>());
    EXPECT_EQ(end["prefs"]["HighScore"], 3 * point);
}

namespace {
// The store's file, whose first open fails for want of file handles.
class FirstOpenFails final : public StorageBackend {
public:
    explicit FirstOpenFails(const std::string& path) : file_(path) {}
    StorageRead ReadAll(std::size_t maxBytes) override {
        if (opened_++ > 0) return file_.ReadAll(maxBytes);
        NoFreeFileHandles none;
        return file_.ReadAll(maxBytes);
    }
    bool WriteAll(std::string_view bytes, std::string* error) override {
        return file_.WriteAll(bytes, error);
    }
    bool SetAside(std::string* movedTo, std::string* error) override {
        return file_.SetAside(movedTo, error);
    }
    std::string Describe() const override { return file_.Describe(); }
    bool Lock(std::string* error) override { return file_.Lock(error); }
    void Unlock() override { file_.Unlock(); }

private:
    FileStorageBackend file_;
    int opened_ = 0;
};
}  // namespace

// One failed open of a good store when the game starts loses nothing: the fight's score is
// saved at the first write that works, onto the settings stored before.
TEST(FightScript, AStoreThatFailedToOpenAtStartUpStillSavesTheFightsHighScore) {
    OwnFolder folder;
    const int point = TurretPoints(folder.path);
    ASSERT_GT(point, 0);
    const std::string prefs = (folder.path / "prefs.json").string();
    {
        std::ofstream(prefs) << R"({"version": 1, "values": {"HighScore": {"int": 50},)"
                             << R"( "Volume": {"float": 0.8}}})";
    }
    Options options = Headless(folder.path, "prefs.json");
    options.inputFile = ZORVI_SCRIPTS_DIR "/fight.txt";
    options.dumpFile = (folder.path / "dump.json").string();
    std::vector<std::string> said;
    const int code = MakeHeadlessRunner()->Run(
        [&](const Options& o) {
            auto game = std::make_unique<Game>(o, std::make_unique<FirstOpenFails>(prefs));
            game->GetEngine().Log().SetEcho(false);
            for (const LogMessage& m : game->GetEngine().Log().History()) said.push_back(m.message);
            return game;
        },
        options);
    ASSERT_EQ(code, 0);
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said[0].find("Too many open files"), std::string::npos) << said[0];
    const Json end = Json::parse(ReadText(options.dumpFile));
    EXPECT_EQ(Score(end), 3 * point);
    EXPECT_EQ(end["prefs"]["HighScore"], 3 * point);
    PreferenceStore stored(prefs);
    EXPECT_EQ(stored.GetInt("HighScore"), 3 * point);
    EXPECT_EQ(stored.GetFloat("Volume"), 0.8f);
}
