// An image file as an on-screen Image reads its texture.
#include "fuzz/FuzzSupport.h"
#include "platform/log/Log.h"
#include "platform/ui/TextureCache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvi;
    static const std::string folder = fuzz::Scratch();
    fuzz::WriteBytes(folder + "/fuzz.png", fuzz::AsText(data, size));
    Log log;
    log.SetEcho(false);
    // New for each input: the file name never changes, so a kept entry could hide the new bytes.
    TextureCache cache;
    const UiTexture& t = cache.Get(folder, "fuzz.png", log);
    // Four bytes per pixel: a loaded 3 by 2 texture must hold exactly 24.
    if (t.loaded && t.rgba.size() != static_cast<std::size_t>(t.width) * t.height * 4)
        __builtin_trap();
    return 0;
}
