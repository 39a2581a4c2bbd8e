/*
 * Describes the test components' fields and methods to the engine, and runs four coroutines, each
 * around a different wait. A coroutine notes a begin step, suspends, and notes an end step once
 * resumed, so a test can read the length of a wait from the two ticks. The trace is shared by the
 * whole process, while steps belong to one component.
 */
#include "platform/core/tests/TestComponents.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"

namespace zorvi::test {

// One list serves every caller, so lines from an earlier test stay until someone clears them.
std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}

ZORVI_DEFINE_COMPONENT(Probe)
void Probe::Describe(TypeBuilder<Probe>& t) {
    t.Public(ZF(label)).Private(ZF(updates));
}

ZORVI_DEFINE_COMPONENT(Holder)
void Holder::Describe(TypeBuilder<Holder>& t) {
    t.Public(ZF(speed))
        .Public(ZF(count))
        .Public(ZF(flag))
        .Public(ZF(word))
        .Public(ZF(offset))
        .Public(ZF(colour))
        .Public(ZF(target))
        .Public(ZF(probe))
        .Public(ZF(spawn))
        .Public(ZF(items))
        .Public(ZF(onPress))
        .Private(ZF(hidden))
        .Private(ZF(presses));
    t.Method(ZM(Press)).Method(ZM(Add));
}

ZORVI_DEFINE_COMPONENT(Sequencer)
void Sequencer::Describe(TypeBuilder<Sequencer>& t) {
    t.Private(ZF(steps));
}

void Sequencer::Note(const std::string& what) {
    // On tick 7, Note("real:end") stores "real:end@7".
    steps.push_back(what + "@" + std::to_string(Time().TickCount()));
}

Sequence Sequencer::WaitGame(double seconds, std::string name) {
    Note(name + ":begin");
    co_await WaitForSeconds(seconds);
    Note(name + ":end");
}

Sequence Sequencer::WaitReal(double seconds, std::string name) {
    Note(name + ":begin");
    co_await WaitForRealSeconds(seconds);
    Note(name + ":end");
}

Sequence Sequencer::WaitEnd(std::string name) {
    Note(name + ":begin");
    co_await WaitForEndOfFrame();
    Note(name + ":end");
}

Sequence Sequencer::WaitNext(std::string name) {
    Note(name + ":begin");
    co_await WaitForNextFrame();
    Note(name + ":end");
}

void RegisterTestTypes(Engine& engine) {
    engine.Types().Register<Probe>();
    engine.Types().Register<Holder>();
    engine.Types().Register<Sequencer>();
}

}  // namespace zorvi::test
