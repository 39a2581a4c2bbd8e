// A scene file as the game loads it: parsed, its objects built, templates instantiated, played.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GameFixture.h"
#include "platform/core/Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvi;
    fuzz::WriteBytes(fuzz::FuzzAssets() + "/scenes/Fuzz.json", fuzz::AsText(data, size));
    auto game = fuzz::MakeGame();
    if (game->GetEngine().LoadSceneNow("Fuzz")) fuzz::Play(*game, 3);
    return 0;
}
