/*
 * Turns SDL events into the game's input events, appended to a list, and into window signals for
 * the caller. Mouse and fingers share one form, a touch with a small id: 0 is the left button, and
 * the finger in slot i is i + 1. Their positions leave in drawable pixels with y growing upward.
 * Held touches and open controllers are remembered between calls, so a press, its moves and its
 * release must pass through the same object in order.
 */
#include "platform/backends/sdl/SdlEventTranslator.h"

#include <algorithm>
#include <cctype>

#include "platform/input/KeyNames.h"

namespace zorvi {

// Lower-cases SDL's own name for the key and drops its spaces, so "Left Shift" becomes
// "leftshift". A name that IsKnownKeyName refuses comes back empty, and Translate then sends no
// event.
std::string SdlEventTranslator::KeyName(SDL_Keycode key) {
    // Android's back button and a keyboard's browser-back key: the phone's back gesture.
    if (key == SDLK_AC_BACK) return "back";
    std::string name;
    for (const char* c = SDL_GetKeyName(key); c && *c; ++c)
        if (*c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return IsKnownKeyName(name) ? name : std::string();
}

// The used test matters as much as the id: a released slot keeps its old sdlId and would otherwise
// still match. Returns -1 for a finger without a slot.
int SdlEventTranslator::FindFinger(SDL_FingerID id) const {
    for (int i = 0; i < kMaxFingers; ++i) {
        if (fingers_[i].used && fingers_[i].sdlId == id) return i;
    }
    return -1;
}

// Ends each held touch with a cancel and forgets it. When the button or finger is really lifted
// later, Translate finds nothing held and drops that release, so no touch ends twice.
void SdlEventTranslator::CancelAll(std::vector<InputEvent>& out) {
    if (mouseDown_) {
        out.push_back(InputEvent::TouchCancel(0));
        mouseDown_ = false;
    }
    for (int i = 0; i < kMaxFingers; ++i) {
        if (!fingers_[i].used) continue;
        out.push_back(InputEvent::TouchCancel(i + 1));
        fingers_[i].used = false;
    }
}

// The map owns the handles TranslatePad opened; those of pads unplugged earlier were closed and
// erased there.
SdlEventTranslator::~SdlEventTranslator() {
    for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
}

void SdlEventTranslator::Rumble(float seconds, float strength) {
    // Negated comparisons turn NaN away along with zero and negative values; converting a NaN to
    // an integer below would be undefined.
    if (!(seconds > 0.0f) || !(strength > 0.0f)) return;
    // Both motors get the same level: strength 0.5 gives 32767 of 65535. The cap comes first
    // because a larger product would not fit in 16 bits.
    const auto motor = static_cast<Uint16>(std::min(strength, 1.0f) * 0xFFFF);
    const auto ms = static_cast<Uint32>(std::min(seconds, 1.0f) * 1000.0f);
    // A pad without motors says so with -1; that is no fault worth a word.
    for (auto& [id, controller] : controllers_)
        if (SDL_GameControllerRumble(controller, motor, motor, ms) != 0) SDL_ClearError();
}

namespace {
// Leaves `out` untouched when it returns false, so the caller must test the result before reading
// it. Buttons without a case here, such as the stick clicks, produce no event.
bool PadButton(Uint8 sdl, GamepadButton& out) {
    switch (sdl) {
        case SDL_CONTROLLER_BUTTON_A:
            out = GamepadButton::A;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            out = GamepadButton::B;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            out = GamepadButton::X;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            out = GamepadButton::Y;
            return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            out = GamepadButton::LeftShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            out = GamepadButton::RightShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            out = GamepadButton::Start;
            return true;
        case SDL_CONTROLLER_BUTTON_BACK:
            out = GamepadButton::Back;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            out = GamepadButton::DpadUp;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            out = GamepadButton::DpadDown;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            out = GamepadButton::DpadLeft;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            out = GamepadButton::DpadRight;
            return true;
        default:
            return false;
    }
}
}  // namespace

void SdlEventTranslator::TranslatePad(const SDL_Event& event, std::vector<InputEvent>& out) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here; later events name the joystick's instance id.
            SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which);
            if (!c) break;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            // Opening a pad that is already open returns the same handle with one more reference,
            // so the close below only gives that reference back.
            if (controllers_.count(id))
                SDL_GameControllerClose(c);  // the same pad announced twice
            else
                controllers_[id] = c;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            // On removal `which` is the instance id, the key used above. A pad that was never
            // opened has no entry and is ignored.
            auto it = controllers_.find(event.cdevice.which);
            if (it == controllers_.end()) break;
            SDL_GameControllerClose(it->second);
            controllers_.erase(it);
            pads_.Remove(event.cdevice.which, out);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            GamepadButton b;
            if (PadButton(event.cbutton.button, b))
                pads_.Button(event.cbutton.which, b, event.type == SDL_CONTROLLERBUTTONDOWN, out);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // SDL's range is -32768 to 32767, so v runs from just past -1 to exactly 1. The sign
            // is kept, which leaves down positive on the Y axes, unlike the upward y of touches.
            const float v = float(event.caxis.value) / 32767.0f;
            switch (event.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    pads_.Axis(event.caxis.which, GamepadAxis::LeftX, v, out);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    pads_.Axis(event.caxis.which, GamepadAxis::LeftY, v, out);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX:
                    pads_.Axis(event.caxis.which, GamepadAxis::RightX, v, out);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTY:
                    pads_.Axis(event.caxis.which, GamepadAxis::RightY, v, out);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

// Flags in `signals` are set here but not cleared, so one object can gather several events and the
// caller must reset it.
void SdlEventTranslator::Translate(const SDL_Event& event, const SdlSurfaceSize& size,
                                   std::vector<InputEvent>& out, SdlWindowSignals& signals) {
    // The floor of 1 keeps a window of zero size from causing a division by zero in the scales
    // below.
    const float dw = static_cast<float>(std::max(size.drawableWidth, 1));
    const float dh = static_cast<float>(std::max(size.drawableHeight, 1));
    const float sx = dw / static_cast<float>(std::max(size.windowWidth, 1));
    const float sy = dh / static_cast<float>(std::max(size.windowHeight, 1));
    // Scales window units to drawable pixels, aiming at the unit's centre, and flips y. With an
    // 800x600 window on a 1600x1200 drawable, the mouse at (10, 20) becomes (21, 1159).
    const auto mouseAt = [&](int x, int y, float& outX, float& outY) {
        outX = (static_cast<float>(x) + 0.5f) * sx;
        outY = dh - (static_cast<float>(y) + 0.5f) * sy;
    };

    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches also arrive as synthetic mouse events; they are handled as fingers instead.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down == mouseDown_) break;  // unmatched press or release
            mouseAt(event.button.x, event.button.y, mouseX_, mouseY_);
            mouseDown_ = down;
            out.push_back(down ? InputEvent::TouchDown(0, mouseX_, mouseY_)
                               : InputEvent::TouchUp(0));
            break;
        }
        case SDL_MOUSEMOTION:
            // A mouse moving with no button held is not a touch, so it sends nothing.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            mouseAt(event.motion.x, event.motion.y, mouseX_, mouseY_);
            out.push_back(InputEvent::TouchMove(0, mouseX_, mouseY_));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives fingers as fractions of the window from its top left, so no window scale
            // is needed: y 0.25 on a drawable 1200 high becomes 900.
            const float x = std::clamp(event.tfinger.x, 0.0f, 1.0f) * dw;
            const float y = (1.0f - std::clamp(event.tfinger.y, 0.0f, 1.0f)) * dh;
            int slot = FindFinger(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN) {
                if (slot >= 0) {  // a repeated down without an up: treat the old touch as ended
                    out.push_back(InputEvent::TouchUp(slot + 1));
                    fingers_[slot].used = false;
                }
                // Lowest free id, so ids stay small and are reused once a finger lifts.
                for (slot = 0; slot < kMaxFingers && fingers_[slot].used; ++slot) {
                }
                // With all slots taken the new finger is ignored, and so are its later moves and
                // lift, which find no slot.
                if (slot == kMaxFingers) break;
                fingers_[slot] = {event.tfinger.fingerId, x, y, true};
                out.push_back(InputEvent::TouchDown(slot + 1, x, y));
            } else if (slot >= 0) {
                const bool up = event.type == SDL_FINGERUP;
                // The lift's own position is the last move's: a finger that slid as it lifted
                // still ends where it was.
                if (up && (x != fingers_[slot].x || y != fingers_[slot].y))
                    out.push_back(InputEvent::TouchMove(slot + 1, x, y));
                fingers_[slot].x = x;
                fingers_[slot].y = y;
                out.push_back(up ? InputEvent::TouchUp(slot + 1)
                                 : InputEvent::TouchMove(slot + 1, x, y));
                if (up) fingers_[slot].used = false;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat) break;  // held keys are tracked by the game, not by repeats
            // Ctrl+Q is the window's, like its close button; the game never sees that Q.
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_q &&
                (event.key.keysym.mod & KMOD_CTRL)) {
                signals.quit = true;
                break;
            }
            const std::string name = KeyName(event.key.keysym.sym);
            if (name.empty()) break;
            out.push_back(event.type == SDL_KEYDOWN ? InputEvent::KeyDown(name)
                                                    : InputEvent::KeyUp(name));
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                // The cancels go out before FocusLost, so touches are already over when it
                // arrives. If both window events come, the second finds nothing left to cancel.
                CancelAll(out);
                out.push_back(InputEvent::FocusLost());
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                signals.resized = true;
                // The size reported is the caller's drawable one, in the same pixels as the touch
                // positions, not the window size the event carries.
                signals.width = size.drawableWidth;
                signals.height = size.drawableHeight;
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                signals.quit = true;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            CancelAll(out);
            out.push_back(InputEvent::FocusLost());
            break;
        case SDL_QUIT:
            signals.quit = true;
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            TranslatePad(event, out);
            break;
        default:
            break;
    }
}

}  // namespace zorvi
