/*
 * Feeds a parsed script to the engine around each tick. BeforeTick queues touches and keys and
 * sets the screen, the caller runs the tick, and AfterTick writes dumps and pictures and reports a
 * quit. Both work on one window of commands that Seek moves forward. Presses and clicks become
 * touches with finger ids made here. Faults are logged and counted, and play goes on.
 */
#include "platform/backends/headless/ScriptPlayer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/backends/headless/RunFiles.h"
#include "platform/backends/headless/ScriptRecorder.h"
#include "platform/core/Engine.h"
#include "platform/core/StateDump.h"

namespace zorvi {

bool WriteStateDump(Engine& engine, const std::string& file) {
    std::string why;
    if (!CheckFileToWrite(file, &why)) {
        engine.Log().Write(LogKind::Error, "cannot write the state dump: " + why);
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // After a failed open the dump text is not even built, and the next test reports the failure.
    if (out) out << StateDumpText(engine);
    if (!out) {
        engine.Log().Write(LogKind::Error, "cannot write the state dump to " + file);
        return false;
    }
    return true;
}

ScriptPlayer::ScriptPlayer(Engine& engine, Script script)
    : engine_(engine), script_(std::move(script)) {
    // Asks the member, as the parameter has been moved from. A script whose largest id is 7 starts
    // at 1000, one that uses 1000 starts at 1001.
    nextFinger_ = std::max(1000, script_.LargestFinger() + 1);
}

void ScriptPlayer::Fault(const std::string& message) {
    ++faults_;
    engine_.Log().Write(LogKind::Error, "input script: " + message);
}

// Every event the player makes passes here, so a recording holds the finished touches instead of
// the presses and clicks behind them.
void ScriptPlayer::Queue(int64_t tick, const InputEvent& event) {
    engine_.Input().Queue(event);
    if (recorder_) recorder_->Event(tick, event);
}

// Never moves back. With commands at ticks 3, 3 and 5, tick 3 gives [0, 2), tick 4 the empty [2,
// 2) and tick 5 [2, 3). A second call for the same tick changes nothing, so AfterTick sees the
// window BeforeTick used.
void ScriptPlayer::Seek(int64_t tick) {
    if (tick == at_) return;
    const auto& commands = script_.commands;
    begin_ = std::max(begin_, end_);
    while (begin_ < commands.size() && commands[begin_].tick < tick) ++begin_;
    end_ = begin_;
    while (end_ < commands.size() && commands[end_].tick == tick) ++end_;
    at_ = tick;
}

void ScriptPlayer::BeforeTick(int64_t tick) {
    Seek(tick);
    // Lifts come before the tick's own commands, so a click's finger is up before a new one goes
    // down. They are looked up by exact tick, so ticks must not be skipped.
    if (auto it = liftAt_.find(tick); it != liftAt_.end()) {
        for (int finger : it->second) Queue(tick, InputEvent::TouchUp(finger));
        liftAt_.erase(it);
    }
    for (std::size_t i = begin_; i < end_; ++i) {
        const ScriptCommand& c = script_.commands[i];
        switch (c.kind) {
            case ScriptCommand::Kind::Event:
                Queue(tick, c.event);
                break;
            case ScriptCommand::Kind::Size:
                engine_.SetScreenSize(c.width, c.height);
                if (recorder_) recorder_->Size(tick, c.width, c.height);
                break;
            case ScriptCommand::Kind::Insets:
                engine_.SetSafeInsets({c.insets[0], c.insets[1], c.insets[2], c.insets[3]});
                break;
            case ScriptCommand::Kind::Press:
            case ScriptCommand::Kind::Click: {
                // Looked up when the tick is played, so the object may have been made during the
                // run. If a press fails here, its release counts as a second fault.
                Object* target = engine_.FindByPath(c.text);
                if (!target) {
                    Fault("line " + std::to_string(c.line) + ": no object at " + c.text);
                    break;
                }
                // Never two fingers on one pressed path (the script refuses it; this is the
                // player's own guard).
                const bool press = c.kind == ScriptCommand::Kind::Press;
                if (press && pressedPaths_.count(c.text)) break;
                const Vec2 p = engine_.ScreenPointOf(*target);
                const int finger = nextFinger_++;
                Queue(tick, InputEvent::TouchDown(finger, p.x, p.y));
                // A press keeps its finger until the release names the same path; a click at tick
                // 20 is lifted at 21.
                if (press)
                    pressedPaths_[c.text] = finger;
                else
                    liftAt_[tick + 1].push_back(finger);
                break;
            }
            case ScriptCommand::Kind::Release: {
                auto it = pressedPaths_.find(c.text);
                if (it == pressedPaths_.end()) {
                    Fault("line " + std::to_string(c.line) + ": nothing pressed at " + c.text);
                    break;
                }
                Queue(tick, InputEvent::TouchUp(it->second));
                pressedPaths_.erase(it);
                break;
            }
            // Dump, Picture and Quit wait for AfterTick.
            default:
                break;
        }
    }
}

// Cannot move the window itself, so it answers false until BeforeTick has been called for this
// tick.
bool ScriptPlayer::WantsPicture(int64_t tick) const {
    if (tick != at_) return false;
    for (std::size_t i = begin_; i < end_; ++i)
        if (script_.commands[i].kind == ScriptCommand::Kind::Picture) return true;
    return false;
}

bool ScriptPlayer::AfterTick(int64_t tick) {
    Seek(tick);
    bool quit = false;
    // A quit does not cut the loop short: a dump listed after it in the same tick is still
    // written.
    for (std::size_t i = begin_; i < end_; ++i) {
        const ScriptCommand& c = script_.commands[i];
        if (c.kind == ScriptCommand::Kind::Dump) {
            if (!WriteStateDump(engine_, c.text)) ++faults_;
        } else if (c.kind == ScriptCommand::Kind::Picture) {
            bool captured = false;
            // Subsystems are asked in turn until one takes the picture; the rest are not called.
            for (Subsystem* s : engine_.Subsystems())
                if (!captured && s->CapturePicture(engine_, c.text)) captured = true;
            if (!captured)
                Fault("line " + std::to_string(c.line) + ": no renderer to take " + c.text);
        } else if (c.kind == ScriptCommand::Kind::Quit) {
            quit = true;
        }
    }
    return quit;
}

}  // namespace zorvi
