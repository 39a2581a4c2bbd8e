// Writes a live session as an input script (--record): every event a back end hands the
// engine, at the tick whose input phase takes it. Replayed with the same scene, seed, screen
// size and starting preferences, it gives the same run and the same state dump.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "platform/input/InputEvent.h"

namespace zorvi {

class Engine;

class ScriptRecorder {
public:
    /// Opens (and truncates) `file`, writing `note` as a comment line first; null and `error`
    /// when the file cannot be written.
    static std::unique_ptr<ScriptRecorder> Open(const std::string& file, const std::string& note,
                                                std::string* error);

    /// Records an event that the input phase of `tick` takes. Keys' virtual fingers are left
    /// out: the replayed keys make them again.
    void Event(int64_t tick, const InputEvent& event);
    /// Records a change of screen size before `tick`.
    void Size(int64_t tick, int width, int height);
    /// Ends the script with a quit after `lastTick`, the last tick that ran; false (and
    /// `error`) when the file could not be written in full.
    bool Finish(int64_t lastTick, std::string* error);

    const std::string& File() const { return file_; }

private:
    ScriptRecorder(std::string file) : file_(std::move(file)) {}

    std::string file_;
    std::ofstream out_;
    bool finished_ = false;
};

/// Hands a live back end's event to the engine for the tick `nextTick` and, with a recorder,
/// to the recording: the one road by which desktop input enters the game.
void QueueLiveInput(Engine& engine, ScriptRecorder* recorder, int64_t nextTick,
                    const InputEvent& event);

}  // namespace zorvi
