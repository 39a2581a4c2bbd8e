/*
 * Writes input as script lines while a run goes on. Open checks the path and starts the file,
 * Event and Size add a line each in the order they are called, and Finish adds the quit and
 * closes. Once finished, it takes no more lines.
 */
#include "platform/backends/headless/ScriptRecorder.h"

#include "platform/backends/headless/RunFiles.h"
#include "platform/core/Engine.h"
#include "platform/input/KeyNames.h"

namespace zorvi {

std::unique_ptr<ScriptRecorder> ScriptRecorder::Open(const std::string& file,
                                                     const std::string& note, std::string* error) {
    std::string why;
    if (!CheckFileToWrite(file, &why)) {
        if (error) *error = "cannot write the recording: " + why;
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<ScriptRecorder> recorder(new ScriptRecorder(file));
    recorder->out_.open(file, std::ios::binary | std::ios::trunc);
    if (recorder->out_) recorder->out_ << "# " << note << '\n';
    if (!recorder->out_) {
        if (error) *error = file + ": cannot write the recording";
        return nullptr;
    }
    return recorder;
}

void ScriptRecorder::Event(int64_t tick, const InputEvent& event) {
    if (event.keyFinger || finished_) return;
    // What a script could not read back is what the input refuses anyway.
    const std::string text = FormatInputEvent(event);
    const auto back = ParseInputEvent(text);
    // Events without a key have an empty name and skip the name test.
    if (!back || (!back->key.empty() && !IsKnownKeyName(back->key))) return;
    out_ << tick << ' ' << text << '\n';
}

void ScriptRecorder::Size(int64_t tick, int width, int height) {
    if (finished_) return;
    out_ << tick << " size " << width << ' ' << height << '\n';
}

bool ScriptRecorder::Finish(int64_t lastTick, std::string* error) {
    // A second call writes nothing and only reports the result again.
    if (!finished_) {
        finished_ = true;
        // Tick 0 is the boot tick: a run that ended there replays as the shortest one.
        out_ << (lastTick < 1 ? 1 : lastTick) << " quit\n";
        out_.close();
    }
    // The stream keeps its failed state, so this also catches an earlier line that was lost;
    // closing first brings out errors in what was still buffered.
    if (out_.fail()) {
        if (error) *error = file_ + ": cannot write the recording in full";
        return false;
    }
    return true;
}

void QueueLiveInput(Engine& engine, ScriptRecorder* recorder, int64_t nextTick,
                    const InputEvent& event) {
    engine.Input().Queue(event);
    if (recorder) recorder->Event(nextTick, event);
}

}  // namespace zorvi
