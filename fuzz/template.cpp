// A template file as the game uses one: loaded on first use, copied into the scene, played.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GameFixture.h"
#include "platform/core/Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvi;
    static const bool ready = [] {
        fuzz::WriteBytes(fuzz::FuzzAssets() + "/scenes/Host.json", "{\"objects\": []}");
        return true;
    }();
    (void)ready;
    fuzz::WriteBytes(fuzz::FuzzAssets() + "/templates/FuzzTemplate.json", fuzz::AsText(data, size));
    auto game = fuzz::MakeGame();
    Engine& engine = game->GetEngine();
    if (!engine.LoadSceneNow("Host")) return 0;
    if (Object* original = engine.GetTemplate("FuzzTemplate")) {
        engine.Instantiate(*original);
        engine.Instantiate(*original, Vec3{1, 0, 2}, Quat{1, 0, 0, 0});
        fuzz::Play(*game, 3);
    }
    return 0;
}
