// A toy component for fixture scenes and tools: turns, counts touches and keys, blinks a child.
#pragma once

#include "platform/core/Engine.h"

namespace zorvi {

/// Turns its object about the vertical axis in game time and notes the input it sees.
class Spinner : public Component {
    ZORVI_COMPONENT(Spinner)
public:
    float degreesPerSecond = 90;
    ObjectRef blinker;  // switched on and off every `blinkInterval` seconds of game time
    float blinkInterval = 0.5f;
    std::string pauseKey = "p";  // toggles the time scale between 1 and 0

protected:
    void Start() override;
    void Update() override;

private:
    Sequence BlinkTime();

    int taps = 0;
    Vec2 lastTouch{0, 0};
    int keyPresses = 0;
    int blinks = 0;
};

/// Registers the toy components with an engine.
/// The toy types, for test runs only (test binaries, and the game with --test-types).
void RegisterTestingTypes(TypeRegistry& types);

}  // namespace zorvi
