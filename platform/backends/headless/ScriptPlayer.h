// Plays an input script into a running engine, tick by tick: the same touch pipeline as real
// fingers, so a script is also a replay (with the seed).
#pragma once

#include <map>
#include <string>

#include "platform/backends/headless/Script.h"

namespace zorvi {

class Engine;

class ScriptPlayer {
public:
    ScriptPlayer(Engine& engine, Script script) : engine_(engine), script_(std::move(script)) {}

    /// Queues the input of tick `tick` (counted from 1); call before running that tick.
    void BeforeTick(int64_t tick);
    /// Writes the dumps and pictures asked for at `tick`; true when the script says quit.
    bool AfterTick(int64_t tick);
    /// Whether the script asks for a picture at `tick` (so that the tick draws).
    bool WantsPicture(int64_t tick) const;
    /// Faults met while playing (a missing object, an unwritable file), for the exit code.
    int Faults() const { return faults_; }
    const Script& GetScript() const { return script_; }

private:
    void Fault(const std::string& message);

    Engine& engine_;
    Script script_;
    std::map<std::string, int> pressedPaths_;     // path -> synthetic finger holding it
    std::map<int64_t, std::vector<int>> liftAt_;  // clicks lift their finger the next tick
    int nextFinger_ = 1000;  // synthetic fingers stay clear of the script's own ids
    int faults_ = 0;
};

/// Writes the state dump to `file`; false (and a log message) if it cannot.
bool WriteStateDump(Engine& engine, const std::string& file);

}  // namespace zorvi
