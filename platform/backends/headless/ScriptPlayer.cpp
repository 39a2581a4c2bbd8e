#include "platform/backends/headless/ScriptPlayer.h"

#include <cstdio>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/StateDump.h"

namespace zorvi {

bool WriteStateDump(Engine& engine, const std::string& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << StateDumpText(engine);
    if (!out) {
        engine.log().Write(LogKind::Error, "cannot write the state dump to " + file);
        return false;
    }
    return true;
}

void ScriptPlayer::Fault(const std::string& message) {
    ++faults_;
    engine_.log().Write(LogKind::Error, "input script: " + message);
}

void ScriptPlayer::BeforeTick(int64_t tick) {
    Input& input = engine_.input();
    if (auto it = liftAt_.find(tick); it != liftAt_.end()) {
        for (int finger : it->second) input.Queue(InputEvent::TouchUp(finger));
        liftAt_.erase(it);
    }
    for (const ScriptCommand& c : script_.commands) {
        if (c.tick != tick) continue;
        switch (c.kind) {
            case ScriptCommand::Kind::Down:
                input.Queue(InputEvent::TouchDown(c.finger, c.x, c.y));
                break;
            case ScriptCommand::Kind::Move:
                input.Queue(InputEvent::TouchMove(c.finger, c.x, c.y));
                break;
            case ScriptCommand::Kind::Up:
                input.Queue(InputEvent::TouchUp(c.finger));
                break;
            case ScriptCommand::Kind::Key:
                input.Queue(c.keyDown ? InputEvent::KeyDown(c.text) : InputEvent::KeyUp(c.text));
                break;
            case ScriptCommand::Kind::Press:
            case ScriptCommand::Kind::Click: {
                Object* target = engine_.FindByPath(c.text);
                if (!target) {
                    Fault("line " + std::to_string(c.line) + ": no object at " + c.text);
                    break;
                }
                const Vec2 p = engine_.ScreenPointOf(*target);
                const int finger = nextFinger_++;
                input.Queue(InputEvent::TouchDown(finger, p.x, p.y));
                if (c.kind == ScriptCommand::Kind::Click)
                    liftAt_[tick + 1].push_back(finger);
                else
                    pressedPaths_[c.text] = finger;
                break;
            }
            case ScriptCommand::Kind::Release: {
                auto it = pressedPaths_.find(c.text);
                if (it == pressedPaths_.end()) {
                    Fault("line " + std::to_string(c.line) + ": nothing pressed at " + c.text);
                    break;
                }
                input.Queue(InputEvent::TouchUp(it->second));
                pressedPaths_.erase(it);
                break;
            }
            default:
                break;
        }
    }
}

bool ScriptPlayer::WantsPicture(int64_t tick) const {
    for (const ScriptCommand& c : script_.commands)
        if (c.tick == tick && c.kind == ScriptCommand::Kind::Picture) return true;
    return false;
}

bool ScriptPlayer::AfterTick(int64_t tick) {
    bool quit = false;
    for (const ScriptCommand& c : script_.commands) {
        if (c.tick != tick) continue;
        if (c.kind == ScriptCommand::Kind::Dump) {
            if (!WriteStateDump(engine_, c.text)) ++faults_;
        } else if (c.kind == ScriptCommand::Kind::Picture) {
            bool captured = false;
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
