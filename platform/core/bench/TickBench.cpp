// The engine's own cost per headless tick: start, update and sequence steps of many components,
// each through the guarded call (no text is built unless something is logged).
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"

namespace {
class Counter : public zorvi::Component {
    ZORVI_COMPONENT(Counter)
public:
    int updates = 0;

protected:
    void Update() override { ++updates; }
};
ZORVI_DEFINE_COMPONENT(Counter)
void Counter::Describe(zorvi::TypeBuilder<Counter>& t) {
    t.Private(ZF(updates));
}

void TickOfComponents(benchmark::State& state) {
    zorvi::Engine engine;
    engine.Log().SetEcho(false);
    engine.Tick();
    for (int64_t i = 0; i < state.range(0); ++i)
        engine.CreateObject("Thing")->AddComponent<Counter>();
    engine.Tick();
    for (auto _ : state) engine.Tick();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TickOfComponents)->Arg(100)->Arg(1000);
}  // namespace

BENCHMARK_MAIN();
