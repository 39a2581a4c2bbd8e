// Plays an input script into a running engine, tick by tick: the same touch pipeline as real
// fingers, so a script is also a replay (with the seed).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/backends/headless/Script.h"

namespace zorvi {

class Engine;
class ScriptRecorder;

class ScriptPlayer {
public:
    ScriptPlayer(Engine& engine, Script script);

    /// Records what the script feeds the engine from now on (null for none).
    void SetRecorder(ScriptRecorder* recorder) { recorder_ = recorder; }
    /// Queues the input of tick `tick` (counted from 1); call before running that tick. Ticks
    /// come in rising order; the script is walked once, never searched.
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
    void Queue(int64_t tick, const InputEvent& event);
    // Moves [begin_, end_) onto the commands of `tick`.
    void Seek(int64_t tick);

    Engine& engine_;
    Script script_;
    ScriptRecorder* recorder_ = nullptr;
    std::size_t begin_ = 0, end_ = 0;             // this tick's commands
    int64_t at_ = 0;                              // the tick [begin_, end_) belongs to (none is 0)
    std::map<std::string, int> pressedPaths_;     // path -> synthetic finger holding it
    std::map<int64_t, std::vector<int>> liftAt_;  // clicks lift their finger the next tick
    int nextFinger_ = 1000;  // synthetic fingers stay clear of the script's own ids
    int faults_ = 0;
};

/// Writes the state dump to `file`; false (and a log message) if it cannot.
bool WriteStateDump(Engine& engine, const std::string& file);

}  // namespace zorvi
