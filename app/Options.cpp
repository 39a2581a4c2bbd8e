/*
 * Turns the command line into an Options value, or into a single message that says why it was
 * refused. The argument loop checks each value as soon as it is met: whole numbers go through
 * ParseWhole, and the file options listed in a table share one branch. Rules that relate two
 * options wait until the loop has ended, because the options may come in either order. The first
 * fault ends the parse, so the caller gets either a complete Options or nothing.
 */
#include "app/Options.h"

#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/backends/headless/RunFiles.h"

namespace zorvi {

namespace {
// About 500 years of ticks at 60 a second; far enough that the run's counters never overflow.
constexpr uint64_t kMaxTicks = 1'000'000'000'000;

// Plain decimal digits only, refused past `max` (so nothing ever wraps around).
bool ParseWhole(std::string_view text, uint64_t min, uint64_t max, uint64_t& out) {
    // Without this an empty text would skip the loop and pass as 0 wherever min is 0.
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = uint64_t(c - '0');
        // Tests v * 10 + digit against max before computing it, so v cannot overflow even when max
        // is the largest uint64_t. With max 16384, "16385" arrives here with v 1638 and digit 5:
        // (16384 - 5) / 10 is 1637, so it is refused, while a last digit of 4 gives 1638 and
        // passes. The subtraction needs max to be at least 9, or it would wrap below zero.
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    // The minimum can be judged only once every digit is in, since v grows towards it. `out` is
    // written after this, so a refused text leaves it as it was.
    if (v < min) return false;
    out = v;
    return true;
}

// Every option that names a file the run reads or writes, checked by the same rules before
// anything runs: a FIFO, a device or a folder would hang the run or fill its memory, and a file
// to be written that cannot be would be found out only at the end. A new such option (a replay
// file) is one more line here.
enum class FileUse { Read, Write };
struct FileOption {
    std::string_view name;
    // A pointer to the member of Options that receives the path, which lets one branch of
    // ParseOptions fill whichever field the row names.
    std::string Options::*file;
    FileUse use;
};
constexpr FileOption kFileOptions[] = {
    {"--input", &Options::inputFile, FileUse::Read},
    {"--record", &Options::recordFile, FileUse::Write},
    {"--dump", &Options::dumpFile, FileUse::Write},
};

// Null means that the argument is not in the table, and ParseOptions then goes on to its remaining
// branches.
const FileOption* FindFileOption(std::string_view arg) {
    for (const FileOption& f : kFileOptions)
        if (f.name == arg) return &f;
    return nullptr;
}
}  // namespace

// One string literal, so the caller has nothing to free. The defaults and limits in it are written
// out by hand: a change to Options, kMaxTicks or the checks in ParseOptions has to be repeated
// here.
const char* UsageText() {
    return "usage: zorvi [--headless] [--scene NAME] [--seed N] [--ticks N] [--size WxH]\n"
           "             [--prefs FILE] [--input FILE] [--record FILE] [--dump FILE]\n"
           "             [--assets DIR] [--test-types] [--msaa N] [--render-scale S]\n"
           "             [--offscreen] [--note-first-frame] [--no-presentation]\n"
           "             [--art model|primitive] [--quality high|low] [--shadows map|blob]\n"
           "             [--replay FILE]\n"
           "       zorvi --verify FILE [--assets DIR] [--dump FILE]\n"
           "  --headless     run without a window (fixed ticks, as fast as they go)\n"
           "  --scene NAME   first scene\n"
           "  --seed N       seed of the random generator, 0 to 2^64-1 (default 1)\n"
           "  --ticks N      run N ticks after the boot tick (at most 10^12), then exit 0\n"
           "  --size WxH     screen size in pixels (default 1280x720)\n"
           "  --prefs FILE   preference file (default: the user's data folder)\n"
           "  --input FILE   input script (see docs/headless.md)\n"
           "  --record FILE  write the session's input as a script that replays it\n"
           "  --dump FILE    write a state dump at the end\n"
           "  --assets DIR   game data folder\n"
           "  --test-types   also the toy test components (fixture scenes, the showcase)\n"
           "  --msaa N       samples per pixel in the window: 0, 1, 2, 4 or 8 (default: 4, or\n"
           "                 off on high-density screens and on software OpenGL)\n"
           "  --render-scale S  draw S (0.25 to 1) of the window's pixels each way and stretch\n"
           "                 them (default: 1, or 1.5 pixels a point on high-density screens)\n"
           "  --offscreen    draw with the real renderer into an offscreen surface, no window\n"
           "  --note-first-frame  print \"zorvi: first frame\" once the window shows one\n"
           "  --no-presentation  without the feedback drawn and heard over the game (shake,\n"
           "                 markers, explosions, heartbeat, vibration); the run is the same\n"
           "  --art A        model (default: the models of assets/models) or primitive (the\n"
           "                 engine's own shapes); only what is drawn changes\n"
           "  --quality Q    high (default) or low: the primitive shapes and blob shadows\n"
           "  --shadows S    map (the sun's shadow map) or blob (a soft disc under each\n"
           "                 caster); default: a map on a GPU, blobs on software OpenGL\n"
           "  --replay FILE  play a kept fight again (its scene, seed, screen size, settings and\n"
           "                 input come from the file; see docs/data-formats.md); FILE may be\n"
           "                 a shared link's text (...#replay=...) instead\n"
           "  --verify FILE  replay a fight headless and print one JSON line: score, kills,\n"
           "                 ticks, how it ended, its settings and data hash (exit 2: refused)\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
    Options o;
    // The seed and size have defaults that a user may also type, so their values cannot show
    // whether they were given. These flags record it for the replay check at the end.
    bool seedGiven = false, sizeGiven = false;
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read it as an
        // option. It takes the text whatever it looks like: "--scene --headless" names a scene
        // "--headless". False means that the value is missing or empty, and each caller then
        // refuses the command line.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return !out.empty();
        };
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad option later on the line is still reported as
            // an error.
            o.help = true;
        } else if (arg == "--scene") {
            if (!value(o.scene)) return fail("--scene needs a scene name");
        } else if (arg == "--test-types") {
            o.testTypes = true;
        } else if (arg == "--seed") {
            seedGiven = true;
            uint64_t n = 0;
            if (!value(v) || !ParseWhole(v, 0, std::numeric_limits<uint64_t>::max(), n))
                return fail("--seed needs a whole number from 0 to 18446744073709551615");
            o.seed = n;
        } else if (arg == "--ticks") {
            uint64_t n = 0;
            if (!value(v) || !ParseWhole(v, 0, kMaxTicks, n))
                return fail("--ticks needs a whole number from 0 to 1000000000000");
            // The cast cannot change the value, as kMaxTicks is far below the largest int64_t.
            o.ticks = int64_t(n);
        } else if (arg == "--size") {
            sizeGiven = true;
            // Splits at the first x: "1280x720" gives x = 4, then "1280" and "720". A missing
            // value counts as no x. The checks below refuse the rest: "1280x" leaves an empty
            // height, and "1x2x3" leaves "2x3", which is not all digits.
            const size_t x = value(v) ? v.find('x') : std::string::npos;
            uint64_t w = 0, h = 0;
            if (x == std::string::npos ||
                !ParseWhole(std::string_view(v).substr(0, x), 1, 16384, w) ||
                !ParseWhole(std::string_view(v).substr(x + 1), 1, 16384, h))
                return fail(
                    "--size needs WIDTHxHEIGHT in pixels, each 1 to 16384, such as 1280x720");
            o.width = int(w);
            o.height = int(h);
        } else if (arg == "--prefs") {
            if (!value(o.prefsFile)) return fail("--prefs needs a file");
        } else if (const FileOption* f = FindFileOption(arg)) {
            std::string& file = o.*(f->file);
            if (!value(file)) return fail(std::string(arg) + " needs a file");
            std::string why;
            // The path is checked here for the use its row names, and `why` carries the reason
            // into the message.
            if (f->use == FileUse::Read ? !CheckFileToRead(file, &why)
                                        : !CheckFileToWrite(file, &why))
                return fail(std::string(arg) + ": " + why);
        } else if (arg == "--msaa") {
            if (!value(v) || (v != "0" && v != "1" && v != "2" && v != "4" && v != "8"))
                return fail("--msaa needs 0, 1, 2, 4 or 8 samples per pixel");
            // std::stoi throws on text that is no number, but only the five strings tested above
            // get this far.
            o.msaaSamples = std::stoi(v);
        } else if (arg == "--render-scale") {
            char* end = nullptr;
            const float scale = value(v) ? std::strtof(v.c_str(), &end) : 0.0f;
            // `end` stays null when no value was given, and points at leftover text for a value
            // such as "0.5x". The range is written as a negated test so that "nan", which strtof
            // accepts, is refused too: every comparison with it is false.
            if (!end || *end || !(scale >= 0.25f && scale <= 1.0f))
                return fail("--render-scale needs a fraction from 0.25 to 1, such as 0.75");
            o.renderScale = scale;
        } else if (arg == "--assets") {
            if (!value(o.assetsDir)) return fail("--assets needs a folder");
        } else if (arg == "--offscreen") {
            o.offscreen = true;
        } else if (arg == "--note-first-frame") {
            o.noteFirstFrame = true;
        } else if (arg == "--no-presentation") {
            o.presentation = false;
        } else if (arg == "--art") {
            if (!value(v) || (v != "model" && v != "primitive"))
                return fail("--art needs model or primitive");
            o.modelledArt = v == "model";
        } else if (arg == "--quality") {
            if (!value(v) || (v != "high" && v != "low"))
                return fail("--quality needs high or low");
            o.lowQuality = v == "low";
        } else if (arg == "--shadows") {
            if (!value(v) || (v != "map" && v != "blob"))
                return fail("--shadows needs map or blob");
            o.shadows = v == "map" ? ShadowQuality::Map : ShadowQuality::Blob;
        } else if (arg == "--replay" || arg == "--verify") {
            // Both options share replayFile, so a second one of either kind would silently replace
            // the first. Most other options may be repeated, and the last one counts.
            if (!o.replayFile.empty()) return fail("only one of --replay and --verify, once");
            if (!value(o.replayFile)) return fail(std::string(arg) + " needs a replay file");
            o.verify = arg == "--verify";
        } else {
            return fail("unknown option " + std::string(arg));
        }
    }
    // Writing over the script being played would lose it at the end of the run.
    for (const auto& [name, written] :
         {std::pair{"--record", &o.recordFile}, std::pair{"--dump", &o.dumpFile}})
        if (!o.inputFile.empty() && !written->empty() && SameFile(o.inputFile, *written))
            return fail(std::string(name) + ": " + *written + " is the --input script");
    if (!o.replayFile.empty()) {
        // A replay brings what these would set; the input comes from it alone.
        const char* mode = o.verify ? "--verify" : "--replay";
        // Pairs whether an option was given with its name for the message. --ticks clashes with
        // --verify only, so a plain --replay may still be cut short by it. --dump is absent from
        // the list and goes with both.
        const std::pair<bool, const char*> clashes[] = {
            {!o.scene.empty(), "--scene"},
            {seedGiven, "--seed"},
            {sizeGiven, "--size"},
            {!o.prefsFile.empty(), "--prefs"},
            {!o.inputFile.empty(), "--input"},
            {!o.recordFile.empty(), "--record"},
            {o.verify && o.ticks.has_value(), "--ticks"},
        };
        for (const auto& [given, option] : clashes)
            if (given)
                return fail(std::string(option) + " cannot go with " + mode +
                            ": the replay sets its scene, seed, screen size, settings and input");
        // Set after the loop, so --verify runs headless without --headless on the command line.
        if (o.verify) o.headless = true;
    }
    return o;
}

}  // namespace zorvi
