// Each kind of asset that the game's components name, spelled right and misspelled in a scene,
// with the game's own types: a name that names nothing fails the load at its field, naming the
// file, the place and what was expected. Sounds are the exception the game chooses: one that is
// missing is logged and stays silent, so that a lost clip never stops a scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/Game.h"
#include "platform/HostApi.h"
#include "platform/core/SceneBuilder.h"

using namespace zorvi;
namespace fs = std::filesystem;

namespace {

struct AssetNames : testing::Test {
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() / ("zorvi-asset-names-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "textures");
        std::ofstream(root / "textures" / "title.png") << "a picture";
        for (const char* kind : {"animations", "templates", "sounds"})
            fs::create_directory_symlink(fs::path(ZORVI_ASSETS_DIR) / kind, root / kind);
    }
    void TearDown() override { fs::remove_all(root); }

    // Loads a scene of one object with `component`; the fault as "PLACE | EXPECTED", or "".
    std::string Load(Engine& engine, const std::string& component) {
        std::ofstream(root / "scenes" / "S.json", std::ios::trunc)
            << R"({"objects": [{"name": "A", "components": [)" << component << "]}]}";
        const auto built = SceneBuilder(engine).BuildScene("S");
        if (built) return "";
        EXPECT_EQ(fs::path(built.Error().file), root / "scenes" / "S.json");
        return built.Error().place + " | " + built.Error().expected;
    }
};

}  // namespace

TEST_F(AssetNames, AMisspelledAssetOfEachKindIsALoadFault) {
    struct Case {
        const char* kind;
        const char* right;
        const char* misspelled;
        const char* fault;
    };
    const Case cases[] = {
        {"mesh", R"({"type": "MeshRenderer", "mesh": "capsule"})",
         R"({"type": "MeshRenderer", "mesh": "capsul"})",
         "/objects/0/components/0/mesh | a primitive (box, sphere, capsule, cylinder, plane) or a "
         "file of meshes (\"capsul\" names none)"},
        {"picture", R"({"type": "Image", "texture": "title.png"})",
         R"({"type": "Image", "texture": "title.pgn"})",
         "/objects/0/components/0/texture | \"\" or a file of textures (\"title.pgn\" names "
         "none)"},
        {"clip set", R"({"type": "Animator", "clips": "zorvi"})",
         R"({"type": "Animator", "clips": "zorvy"})",
         "/objects/0/components/0/clips | \"\" or a file of animations (\"zorvy\" names none)"},
        {"template", R"({"type": "EnemySpawn", "enemy": "Turret"})",
         R"({"type": "EnemySpawn", "enemy": "Turet"})",
         "/objects/0/components/0/enemy | the name of a template (\"Turet\" names no file in "
         "templates)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Options options;
        options.headless = true;
        options.assetsDir = root.string();
        options.prefsFile = (root / "prefs.json").string();
        Game game(options);
        game.GetEngine().Log().SetEcho(false);
        EXPECT_EQ(Load(game.GetEngine(), c.right), "");
        EXPECT_EQ(Load(game.GetEngine(), c.misspelled), c.fault);
    }
}

TEST_F(AssetNames, AMisspelledSoundIsLoggedAndStaysSilent) {
    Options options;
    options.headless = true;
    options.assetsDir = root.string();
    options.prefsFile = (root / "prefs.json").string();
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    EXPECT_EQ(Load(engine, R"({"type": "AudioSource", "clip": "hitFlash"})"), "");
    const size_t logged = engine.Log().History().size();
    EXPECT_EQ(Load(engine, R"({"type": "AudioSource", "clip": "hitFlsh"})"), "");
    ASSERT_EQ(engine.Log().History().size(), logged + 1);
    const LogMessage& entry = engine.Log().History().back();
    EXPECT_EQ(entry.kind, LogKind::Error);
    EXPECT_NE(entry.message.find("sound \"hitFlsh\" not loaded"), std::string::npos)
        << entry.message;
    EXPECT_NE(entry.message.find("it stays silent"), std::string::npos) << entry.message;
}
