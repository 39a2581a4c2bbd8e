// The game's command-line options (the play command passes its own on).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/RenderFrame.h"

namespace zorvi {

struct Replay;

struct Options {
    bool headless = false;
    bool help = false;
    bool testTypes = false;  // toy components of test scenes (portability check, tools)
    std::string scene;       // first scene; the game's own when empty
    uint64_t seed = 1;
    std::optional<int64_t> ticks;  // run that many ticks, then exit 0
    int width = 1280, height = 720;
    std::string prefsFile;   // the preference file; the user's data folder when empty
    std::string inputFile;   // an input script
    std::string dumpFile;    // a state dump written at the end
    std::string recordFile;  // the session's input, written as a script
    std::string assetsDir;   // the game data; the built-in folder when empty
    int msaaSamples = -1;    // samples per pixel in a window; -1: chosen from the screen
    float renderScale = -1;  // fraction of the window's pixels drawn; -1: chosen from the screen
    bool offscreen = false;  // drawn by the real renderer into a surface no one sees
    bool noteFirstFrame = false;  // a line on stdout at the first shown frame, for start-up timing
    bool presentation = true;     // the feedback drawn and heard over the game (never its state)
    bool modelledArt = true;      // the models of assets/models; false: the primitive shapes
    bool lowQuality = false;      // the primitive shapes and blob shadows, for slow devices
    ShadowQuality shadows = ShadowQuality::Automatic;  // a map on a GPU, blobs on a CPU
    std::string replayFile;  // a replay to play (--replay) or verify (--verify)
    bool verify = false;     // replay it headless and print what the fight came to
    /// The replay read from replayFile, once main has read it: the run starts where its fight
    /// began, on a store in memory that holds its settings, and takes its input from it alone.
    std::shared_ptr<const Replay> replay;
};

/// The shadows asked for: --shadows, else blobs at --quality low, else the renderer's choice.
inline ShadowQuality ShadowsFor(const Options& o) {
    if (o.shadows == ShadowQuality::Automatic && o.lowQuality) return ShadowQuality::Blob;
    return o.shadows;
}

/// Parses argv; on a fault returns nothing and sets `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);

/// The usage text.
const char* UsageText();

}  // namespace zorvi
