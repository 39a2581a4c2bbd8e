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
#include "platform/graphics/Visuals.h"

using namespace zorvi;

namespace {

Options GameOptions(const char* name) {
    Options options;
    options.headless = true;
    options.assetsDir = ZORVI_ASSETS_DIR;
    options.prefsFile =
        (std::filesystem::temp_directory_path() /
         (std::string("zorvi-") + name + "-" + std::to_string(::getpid()) + ".json"))
            .string();
    return options;
}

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
    const Options options = GameOptions("game-art");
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

// A machine drawn partly as model and partly as the shapes of before reads as two things: every
// primitive of a modelled template is one its model replaces (colliders stay in the data).
TEST(GameArt, AModelledTemplateDrawsNoPrimitiveBesideItsModel) {
    const Options options = GameOptions("template-art");
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    ModelArt& art = engine.GetSubsystem<RenderSystem>()->Art();
    for (const ArtEntry& entry : art.Entries(engine)) {
        if (entry.templateName.empty()) continue;
        SCOPED_TRACE(entry.model);
        const Model* model = art.ModelNamed(engine, entry.model);
        ASSERT_NE(model, nullptr);
        Object* owner = engine.LoadTemplate(entry.templateName).Value();
        const Result<ArtBinding> bound = BindModel(*model, entry, *owner);
        ASSERT_TRUE(bound);
        std::set<const Object*> hidden;
        for (const ObjectRef& h : bound.Value().hidden) hidden.insert(h.Get());
        std::vector<std::string> left;
        UncoveredMeshes(*owner, hidden, false, owner->Name(), left);
        EXPECT_TRUE(left.empty()) << "drawn as primitives beside the model: " << left.front();
    }
    std::filesystem::remove(options.prefsFile);
}
