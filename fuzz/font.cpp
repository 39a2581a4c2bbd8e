// A font file: read, measured and rasterised as text on screen uses it.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvi;
    Font font;
    if (!font.LoadMemory(std::vector<unsigned char>(data, data + size))) return 0;
    (void)font.Metrics(24.0f);
    GlyphAtlas atlas(font, 24);
    for (char32_t cp : {U'A', U'g', U'0', U' ', U'\u00e9', U'\u4e2d', U'\U0001F600'}) {
        (void)font.Advance(cp, 24.0f);
        (void)font.Kerning(cp, U'V', 24.0f);
        (void)atlas.Get(cp);
    }
    return 0;
}
