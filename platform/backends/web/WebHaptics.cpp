#include "platform/backends/web/WebHaptics.h"

#include <emscripten.h>

#include <algorithm>

// clang-format off
EM_JS(void, zorvi_page_note_taps, (), {
    if (Module.zorviTapNoted) return;
    Module.zorviTapNoted = true;
    const noted = () => { Module.zorviTapped = true; };
    for (const kind of ['pointerdown', 'touchend', 'keydown'])
        window.addEventListener(kind, noted, {capture: true, once: true});
});

EM_JS(void, zorvi_page_vibrate, (int ms, double strength), {
    // Before the tap that started the game a browser refuses (and complains).
    const active = Module.zorviTapped ||
        (navigator.userActivation && navigator.userActivation.hasBeenActive);
    if (!active) return;
    // Nothing the page does here may stop the game: a browser that throws is left alone.
    try {
        if (navigator.vibrate) navigator.vibrate(ms);
    } catch (e) {}
    try {
        const pads = navigator.getGamepads ? navigator.getGamepads() : [];
        for (const pad of pads) {
            const motor = pad && pad.vibrationActuator;
            if (!motor || !motor.playEffect) continue;
            motor.playEffect('dual-rumble', {duration: ms, strongMagnitude: strength,
                                             weakMagnitude: strength}).catch(() => {});
        }
    } catch (e) {}
});
// clang-format on

namespace zorvi {

WebHaptics::WebHaptics() {
    zorvi_page_note_taps();
}

void WebHaptics::Vibrate(float seconds, float strength) {
    const int ms = int(std::clamp(seconds, 0.0f, 1.0f) * 1000.0f);
    if (ms > 0) zorvi_page_vibrate(ms, double(std::clamp(strength, 0.0f, 1.0f)));
}

}  // namespace zorvi
