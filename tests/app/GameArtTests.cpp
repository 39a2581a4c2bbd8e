// The game's own art.json against the game's own scenes and templates: every model it names
// reads, every node and joint of it finds its object, and a modelled template leaves none of
// its primitives drawn, so a committed model that no longer fits its owner fails here rather
// than drawing primitives in front of a player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/Game.h"
#include "platform/HostApi.h"
#include "platform/graphics/ModelArt.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/graphics/Visuals.h"

using namespace zorvi;

namespace {

// The primitive meshes below `o` that none of `hidden` covers, as paths.
void UncoveredMeshes(const Object& o, const std::set<const Object*>& hidden, bool covered,
                     const std::string& path, std::vector<std::string>& out) {
    covered = covered || hidden.count(&o) > 0;
    if (!covered && o.GetComponent<MeshRenderer>()) out.push_back(path);
    for (const Object* c : o.Children())
        UncoveredMeshes(*c, hidden, covered, path + "/" + c->Name(), out);
}

}  // namespace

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
            if (!bound || entry.templateName.empty()) continue;
            // A machine drawn partly as model and partly as the shapes of before reads as two
            // things: a modelled template's every primitive is one its model replaces.
            std::set<const Object*> hidden;
            for (const ObjectRef& h : bound.Value().hidden) hidden.insert(h.Get());
            std::vector<std::string> left;
            UncoveredMeshes(*owner, hidden, false, owner->Name(), left);
            EXPECT_TRUE(left.empty()) << "drawn as primitives beside the model: " << left.front();
        }
    }
    std::filesystem::remove(options.prefsFile);
}
