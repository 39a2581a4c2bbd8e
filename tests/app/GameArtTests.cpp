// The game's own art.json against the game's own scenes and templates: every model it names
// reads, and every node and joint of it finds its object, so a committed model that no longer
// fits its owner fails here rather than drawing primitives in front of a player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/Game.h"
#include "platform/HostApi.h"
#include "platform/graphics/ModelArt.h"
#include "platform/graphics/RenderSystem.h"

using namespace zorvi;

TEST(GameArt, EveryModelReadsAndBindsToItsOwners) {
    Options options;
    options.headless = true;
    options.assetsDir = ZORVI_ASSETS_DIR;
    options.prefsFile = (std::filesystem::temp_directory_path() /
                         ("zorvi-game-art-" + std::to_string(::getpid()) + ".json"))
                            .string();
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    ModelArt& art = engine.GetSubsystem<RenderSystem>()->Art();
    const std::vector<ArtEntry>& entries = art.Entries(engine);
    if (entries.empty()) GTEST_SKIP() << "the game has no assets/models/art.json yet";
    for (const ArtEntry& entry : entries) {
        SCOPED_TRACE(entry.model);
        const Model* model = art.ModelNamed(engine, entry.model);
        ASSERT_NE(model, nullptr) << engine.Log().History().back().message;
        std::vector<Object*> owners;
        if (!entry.scene.empty()) {
            ASSERT_TRUE(engine.LoadSceneNow(entry.scene));
            for (const std::string& path : entry.objects) {
                Object* o = engine.FindByPath(path);
                EXPECT_NE(o, nullptr) << entry.scene << " has no " << path;
                if (o) owners.push_back(o);
            }
        } else {
            owners.push_back(engine.LoadTemplate(entry.templateName).Value());
        }
        for (Object* owner : owners) {
            const Result<ArtBinding> bound = BindModel(*model, entry, *owner);
            EXPECT_TRUE(bound) << (bound ? "" : bound.Error().message);
        }
    }
    std::filesystem::remove(options.prefsFile);
}
