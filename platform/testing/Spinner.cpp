/*
 * Runs two things side by side: Update turns the object and polls input once a frame, while a
 * sequence begun in Start toggles the blinker at its own pace. The pause key sets the engine's
 * time scale, so it affects more than this object.
 */
#include "platform/testing/Spinner.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/testing/Breaker.h"
#include "platform/testing/Readout.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Spinner)
void Spinner::Describe(TypeBuilder<Spinner>& t) {
    t.Public(ZF(degreesPerSecond))
        .Public(ZF(blinker))
        .Public(ZF(blinkInterval))
        .Public(ZF(pauseKey))
        .Private(ZF(taps))
        .Private(ZF(lastTouch))
        .Private(ZF(keyPresses))
        .Private(ZF(blinks));
}

void Spinner::Start() {
    StartSequence(BlinkTime());
}

void Spinner::Update() {
    Object& self = GetObject();
    Vec3 e = self.EulerAngles();
    // Scaling by the frame's time makes the speed independent of the frame rate: 90 degrees per
    // second over 0.02 s adds 1.8.
    e.y += degreesPerSecond * Time().DeltaTime();
    self.SetEulerAngles(e);

    Input& input = GetObject().GetEngine().Input();
    for (const Touch& t : input.Touches())
        if (t.phase == TouchPhase::Began) {
            ++taps;
            lastTouch = t.position;
        }
    if (input.GetKeyDown(pauseKey)) {
        ++keyPresses;
        // Resuming sets 1, not the earlier scale: 0.5 goes to 0 and then to 1.
        Time().SetTimeScale(Time().TimeScale() == 0.0f ? 1.0f : 0.0f);
    }
}

Sequence Spinner::BlinkTime() {
    while (true) {
        // The wait hands control back in each round; without it the loop would never return.
        co_await WaitForSeconds(blinkInterval);
        ++blinks;
        if (Object* b = blinker.Get()) b->SetActive(!b->ActiveSelf());
    }
}

void RegisterTestingTypes(TypeRegistry& types) {
    types.Register<Spinner>();
    types.Register<Readout>();
    types.Register<Breaker>();
}

}  // namespace zorvi
