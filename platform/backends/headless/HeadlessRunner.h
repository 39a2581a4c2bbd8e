// Runs the game without a window: fixed ticks as fast as they go, a script, a final dump.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/backends/headless/Script.h"

namespace zorvi {

class Engine;

/// What a headless run does; see docs/headless.md for the command-line form.
struct HeadlessOptions {
    std::string scene;
    std::optional<int64_t> ticks;  // without it: until the game or the script quits
    std::string inputFile;
    std::optional<Script> script;  // input already read (a replay's), in place of inputFile
    std::string dumpFile;
    std::string recordFile;  // the run's input written as a script
    std::string recordNote;  // the first (comment) line of the recording: how to replay it
};

/// Boots `engine` into the first scene and runs it; returns the process exit code
/// (0 done, 1 the game could not run: its first scene or a template it needs is faulty,
/// 2 a fault in the script or its files: unreadable, a dump or picture not written).
int RunHeadless(Engine& engine, const HeadlessOptions& options);

}  // namespace zorvi
