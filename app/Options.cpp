#include "app/Options.h"

#include <cstdlib>
#include <string_view>

namespace zorvi {

namespace {
bool ParseWhole(std::string_view text, int64_t min, int64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < min) return false;
    out = v;
    return true;
}
}  // namespace

const char* UsageText() {
    return "usage: zorvi [--headless] [--scene NAME] [--seed N] [--ticks N] [--size WxH]\n"
           "             [--prefs FILE] [--input FILE] [--dump FILE] [--assets DIR] "
           "[--test-types]\n"
           "  --headless     run without a window (fixed ticks, as fast as they go)\n"
           "  --scene NAME   first scene\n"
           "  --seed N       seed of the random generator (default 1)\n"
           "  --ticks N      run N ticks after the boot tick, then exit 0\n"
           "  --size WxH     screen size in pixels (default 1280x720)\n"
           "  --prefs FILE   preference file (default: the user's data folder)\n"
           "  --input FILE   input script (see docs/headless.md)\n"
           "  --dump FILE    write a state dump at the end\n"
           "  --assets DIR   game data folder\n"
           "  --test-types   also the toy test components (fixture scenes, the showcase)\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
    Options o;
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return !out.empty();
        };
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--scene") {
            if (!value(o.scene)) return fail("--scene needs a scene name");
        } else if (arg == "--seed") {
            int64_t n = 0;
            if (!value(v) || !ParseWhole(v, 0, n))
                return fail("--seed needs a whole number of 0 or more");
            o.seed = uint64_t(n);
        } else if (arg == "--ticks") {
            int64_t n = 0;
            if (!value(v) || !ParseWhole(v, 0, n))
                return fail("--ticks needs a whole number of 0 or more");
            o.ticks = n;
        } else if (arg == "--size") {
            const size_t x = value(v) ? v.find('x') : std::string::npos;
            int64_t w = 0, h = 0;
            if (x == std::string::npos || !ParseWhole(std::string_view(v).substr(0, x), 1, w) ||
                !ParseWhole(std::string_view(v).substr(x + 1), 1, h) || w > 16384 || h > 16384)
                return fail("--size needs WIDTHxHEIGHT in pixels, such as 1280x720");
            o.width = int(w);
            o.height = int(h);
        } else if (arg == "--prefs") {
            if (!value(o.prefsFile)) return fail("--prefs needs a file");
        } else if (arg == "--input") {
            if (!value(o.inputFile)) return fail("--input needs a file");
        } else if (arg == "--dump") {
            if (!value(o.dumpFile)) return fail("--dump needs a file");
        } else if (arg == "--test-types") {
            o.testTypes = true;
        } else if (arg == "--assets") {
            if (!value(o.assetsDir)) return fail("--assets needs a folder");
        } else {
            return fail("unknown option " + std::string(arg));
        }
    }
    return o;
}

}  // namespace zorvi
