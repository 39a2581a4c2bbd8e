/*
 * Builds headless games over a scratch assets folder that links to the real data. FuzzAssets
 * prepares the folder once per process, MakeGame creates a new game on it, and Play advances that
 * game tick by tick.
 */
#include "fuzz/GameFixture.h"

#include <filesystem>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Engine.h"

namespace zorvi::fuzz {

namespace fs = std::filesystem;

const std::string& FuzzAssets() {
    static const std::string folder = [] {
        const std::string at = Scratch() + "/assets";
        fs::create_directories(at + "/scenes");
        fs::create_directories(at + "/templates");
        for (const char* kind : {"animations", "sounds", "textures"}) {
            fs::path real = fs::path(GameAssets()) / kind;
            if (fs::exists(real)) fs::create_directory_symlink(real, fs::path(at) / kind);
        }
        // Linked one by one into a real folder, so files a target adds there stay out of the
        // source tree. Removing the scratch folder deletes the links, not what they point to.
        for (const auto& entry : fs::directory_iterator(fs::path(GameAssets()) / "templates"))
            fs::create_symlink(entry.path(), fs::path(at) / "templates" / entry.path().filename());
        return at;
    }();
    return folder;
}

std::unique_ptr<Game> MakeGame() {
    Options options;
    options.headless = true;
    options.testTypes = true;  // the toy components too: more of the loader to reach
    options.assetsDir = FuzzAssets();
    options.prefsFile = Scratch() + "/prefs.json";
    auto game = std::make_unique<Game>(options);
    game->GetEngine().Log().SetEcho(false);
    return game;
}

void Play(Game& game, int ticks) {
    for (int i = 0; i < ticks; ++i) game.GetEngine().Tick();
}

}  // namespace zorvi::fuzz
