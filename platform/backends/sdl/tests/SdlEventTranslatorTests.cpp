/*
 * Feeds SDL events to SdlEventTranslator and checks the engine events that come out. Translate
 * appends to `out` and reports window matters such as quit and resize in `signals`, so a test can
 * count events over several calls and clears `out` where a new stage begins. The translator
 * remembers which fingers and controls are down, so the calls in a test form one sequence and
 * their order matters. The first tests build events by hand; the VirtualPad fixture lets SDL
 * produce them from a virtual controller. The last test drives GamepadMapper directly, without SDL
 * events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/backends/sdl/SdlEventTranslator.h"
#include "platform/input/KeyNames.h"

namespace zorvi {
namespace {

// A 400x300 window whose drawable is twice as large (a high-DPI screen).
const SdlSurfaceSize kSize{400, 300, 800, 600};

// `x` and `y` are window points with y growing downwards, not drawable pixels. `which` stays 0 for
// a real mouse; passing SDL_TOUCH_MOUSEID marks the click SDL makes up from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// `x` and `y` are fractions of the window from 0 to 1, unlike the mouse's points, so the expected
// pixels come from the drawable size alone.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// A nonzero `repeat` marks a key-down that the system generated because the key is still held.
SDL_Event Key(Uint32 type, SDL_Keycode sym, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = static_cast<Uint8>(repeat);
    return e;
}

// A mouse position counts as the centre of its point. At two pixels per point, x 0 becomes (0 +
// 0.5) * 2 = 1 and y 0 becomes 600 - 0.5 * 2 = 599; likewise x 399 gives 799 and y 299 gives 1.
TEST(SdlEventTranslatorTest, LeftMouseButtonIsFingerZeroInBottomUpPixels) {
    SdlEventTranslator t;
    std::vector<InputEvent> out;
    SdlWindowSignals signals;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 10;
    move.motion.y = 10;
    t.Translate(move, kSize, out, signals);  // hovering is not a touch
    t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0), kSize, out, signals);
    move.motion.x = 399;
    move.motion.y = 299;
    t.Translate(move, kSize, out, signals);
    t.Translate(MouseButton(SDL_MOUSEBUTTONUP, 399, 299), kSize, out, signals);
    t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID), kSize, out,
                signals);  // echo
    // Five calls give three events: the first move comes before any button is down, and the last
    // press carries the touch mouse id.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, InputEventType::TouchDown);
    EXPECT_EQ(out[0].fingerId, 0);
    EXPECT_FLOAT_EQ(out[0].position.x, 1.0f);  // top-left point -> pixel centre near (0, 600)
    EXPECT_FLOAT_EQ(out[0].position.y, 599.0f);
    EXPECT_EQ(out[1].type, InputEventType::TouchMove);
    EXPECT_FLOAT_EQ(out[1].position.x, 799.0f);  // bottom-right point -> near (800, 0)
    EXPECT_FLOAT_EQ(out[1].position.y, 1.0f);
    EXPECT_EQ(out[2].type, InputEventType::TouchUp);
}

// SDL finger ids may be any number, so the translator hands out its own from 1 up; 0 belongs to
// the mouse.
TEST(SdlEventTranslatorTest, FingersGetSmallStableIdsAndYIsFlipped) {
    SdlEventTranslator t;
    std::vector<InputEvent> out;
    SdlWindowSignals signals;
    // x is 0.25 * 800 = 200 and y is (1 - 0.25) * 600 = 450, without the half point that the mouse
    // gets.
    t.Translate(FingerEvent(SDL_FINGERDOWN, 9001, 0.25f, 0.25f), kSize, out, signals);
    t.Translate(FingerEvent(SDL_FINGERDOWN, 42, 0.5f, 0.5f), kSize, out, signals);
    t.Translate(FingerEvent(SDL_FINGERMOTION, 9001, 0.75f, 1.0f), kSize, out, signals);
    t.Translate(FingerEvent(SDL_FINGERUP, 9001, 0.75f, 1.0f), kSize, out, signals);
    t.Translate(FingerEvent(SDL_FINGERDOWN, 7, 0.0f, 0.0f), kSize, out, signals);  // reuses id 1
    t.Translate(FingerEvent(SDL_FINGERMOTION, 555, 0.1f, 0.1f), kSize, out,
                signals);  // unknown: dropped
    // The down, down, move, up and down make five; the motion of finger 555, which never went
    // down, adds nothing.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].fingerId, 1);
    EXPECT_FLOAT_EQ(out[0].position.x, 200.0f);
    EXPECT_FLOAT_EQ(out[0].position.y, 450.0f);
    EXPECT_EQ(out[1].fingerId, 2);
    EXPECT_EQ(out[2].type, InputEventType::TouchMove);
    EXPECT_EQ(out[2].fingerId, 1);
    EXPECT_FLOAT_EQ(out[2].position.x, 600.0f);
    EXPECT_FLOAT_EQ(out[2].position.y, 0.0f);
    EXPECT_EQ(out[3].type, InputEventType::TouchUp);
    EXPECT_EQ(out[4].type, InputEventType::TouchDown);
    // 9001 was lifted, so its id 1 is free again and goes to finger 7, while 42 still holds 2.
    EXPECT_EQ(out[4].fingerId, 1);
    EXPECT_FLOAT_EQ(out[4].position.y, 600.0f);
}

TEST(SdlEventTranslatorTest, TouchStormIsCappedAndFocusLossCancelsEverything) {
    SdlEventTranslator t;
    std::vector<InputEvent> out;
    SdlWindowSignals signals;
    // Fingers past the cap yield no event at all, so the count stops at kMaxFingers although 50 go
    // down.
    for (int i = 0; i < 50; ++i)
        t.Translate(FingerEvent(SDL_FINGERDOWN, 100 + i, .5f, .5f), kSize, out, signals);
    EXPECT_EQ(out.size(), static_cast<std::size_t>(SdlEventTranslator::kMaxFingers));
    // The mouse has its own place beside the fingers, so it can still press when the finger table
    // is full.
    t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1), kSize, out, signals);
    out.clear();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    t.Translate(focus, kSize, out, signals);
    // One cancel for each tracked finger, one for the mouse, and the FocusLost itself: kMaxFingers
    // + 2.
    ASSERT_EQ(out.size(), SdlEventTranslator::kMaxFingers + 2u);
    // The cancels must come before FocusLost, so the loop stops one short and the last event is
    // checked separately.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        EXPECT_EQ(out[i].type, InputEventType::TouchCancel);
    EXPECT_EQ(out.back().type, InputEventType::FocusLost);
    out.clear();
    t.Translate(FingerEvent(SDL_FINGERUP, 100, .5f, .5f), kSize, out,
                signals);  // already cancelled
    EXPECT_TRUE(out.empty());
}

TEST(SdlEventTranslatorTest, KeysAreLowercaseNamesAndRepeatsAreDropped) {
    SdlEventTranslator t;
    std::vector<InputEvent> out;
    SdlWindowSignals signals;
    const std::pair<SDL_Keycode, const char*> keys[] = {{SDLK_a, "a"},
                                                        {SDLK_ESCAPE, "escape"},
                                                        {SDLK_LEFT, "left"},
                                                        {SDLK_SPACE, "space"},
                                                        {SDLK_F11, "f11"},
                                                        {SDLK_RETURN, "return"},
                                                        {SDLK_LSHIFT, "leftshift"},
                                                        {SDLK_KP_0, "keypad0"},
                                                        {SDLK_SLASH, "/"}};
    for (const auto& [sym, name] : keys) {
        // The translator is shared by all the keys, so each round ends with its key up and starts
        // with an empty `out`.
        out.clear();
        t.Translate(Key(SDL_KEYDOWN, sym), kSize, out, signals);
        t.Translate(Key(SDL_KEYDOWN, sym, 1), kSize, out, signals);
        t.Translate(Key(SDL_KEYUP, sym), kSize, out, signals);
        // Three calls but two events: the repeated down in the middle is dropped.
        ASSERT_EQ(out.size(), 2u) << name;
        EXPECT_EQ(out[0].type, InputEventType::KeyDown);
        EXPECT_EQ(out[0].key, name);
        EXPECT_EQ(out[1].type, InputEventType::KeyUp);
    }
}

TEST(SdlEventTranslatorTest, EveryKnownKeyNameHasAnSdlKey) {
    // The engine's names are SDL's, lowered and without spaces: each one must be reachable.
    std::set<std::string> reachable;
    // Printable ASCII characters are their own SDL keycodes. Keys such as the arrows have keycodes
    // derived from scancodes, which the second loop walks; names from both go into one set, so
    // duplicates do no harm.
    for (int c = 32; c < 127; ++c) reachable.insert(SdlEventTranslator::KeyName(c));
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        reachable.insert(SdlEventTranslator::KeyName(SDL_SCANCODE_TO_KEYCODE(sc)));
    for (std::string_view name : KnownKeyNames())
        EXPECT_TRUE(reachable.count(std::string(name))) << name;
    EXPECT_EQ(SdlEventTranslator::KeyName(SDLK_APPLICATION), "");  // unknown: no event
}

TEST(SdlEventTranslatorTest, CloseAndCtrlQQuitResizeIsASignal) {
    struct Case {
        const char* what;
        SDL_Event event;
        bool quit;
    };
    // Only ctrlQ sets a modifier; plainQ is the counterexample showing that Q alone must not quit.
    SDL_Event close{}, quit{}, ctrlQ{}, plainQ{}, resize{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    quit.type = SDL_QUIT;
    ctrlQ = Key(SDL_KEYDOWN, SDLK_q);
    ctrlQ.key.keysym.mod = KMOD_LCTRL;
    plainQ = Key(SDL_KEYDOWN, SDLK_q);
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    for (const Case& c :
         {Case{"close", close, true}, Case{"quit", quit, true}, Case{"ctrl+q", ctrlQ, true},
          Case{"q", plainQ, false}, Case{"resize", resize, false}}) {
        // A new translator and new signals for each case, so a quit or a held key from one case
        // cannot affect the next.
        SdlEventTranslator t;
        std::vector<InputEvent> out;
        SdlWindowSignals signals;
        t.Translate(c.event, kSize, out, signals);
        EXPECT_EQ(signals.quit, c.quit) << c.what;
        // Only the plain Q reaches the game (it turns the character round).
        EXPECT_EQ(out.size(), c.quit || c.event.type == SDL_WINDOWEVENT ? 0u : 1u) << c.what;
    }
    SdlEventTranslator t;
    std::vector<InputEvent> out;
    SdlWindowSignals signals;
    t.Translate(resize, kSize, out, signals);
    // The reported size is kSize's drawable, 800x600, not the 400x300 window points.
    EXPECT_TRUE(signals.resized);
    EXPECT_EQ(signals.width, 800);
    EXPECT_EQ(signals.height, 600);
}

}  // namespace
}  // namespace zorvi

namespace zorvi {
namespace {

// SDL's own virtual pad, hot-plugged while the translator listens: its presses must come out
// as the keys a keyboard player would press.
class VirtualPad : public testing::Test {
protected:
    // The ASSERTs stop at the first step that fails, leaving `index` negative or `stick` null for
    // TearDown to recognise.
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(index);
        ASSERT_NE(stick, nullptr) << SDL_GetError();
    }
    // Runs after a failed SetUp too, and after a test that has already unplugged the pad, hence
    // the two checks. The joystick is closed before its device is detached.
    void TearDown() override {
        if (stick) SDL_JoystickClose(stick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Everything SDL has for the translator now, as engine events in their text form.
    std::vector<std::string> Pump() {
        // The states set on the virtual joystick become SDL events only on an update, so without
        // this the queue would miss the latest changes.
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        std::vector<InputEvent> out;
        SdlWindowSignals signals;
        SDL_Event e;
        while (SDL_PollEvent(&e)) translator.Translate(e, kSize, out, signals);
        std::vector<std::string> text;
        // `out` is local to the call, so each Pump returns just what changed since the one before,
        // while the fixture's translator keeps what is held.
        for (const InputEvent& ev : out) text.push_back(FormatInputEvent(ev));
        return text;
    }
    int index = -1;
    SDL_Joystick* stick = nullptr;
    SdlEventTranslator translator;
};

using Keys = std::vector<std::string>;

TEST_F(VirtualPad, ButtonsAndSticksPressTheKeysAndUnpluggingLetsGo) {
    Pump();  // the device-added event opens the pad
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    // Both buttons change before a single Pump, so one call returns both presses.
    EXPECT_EQ(Pump(), (Keys{"keyDown space", "keyDown escape"}));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 0);
    EXPECT_EQ(Pump(), (Keys{"keyUp space", "keyUp escape"}));
    // B kicks in play and goes back on menus.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);
    // One button can press two keys; the game's current screen decides which of them means
    // something.
    EXPECT_EQ(Pump(), (Keys{"keyDown j", "keyDown backspace"}));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 0);
    // Drains the two key-ups so that they do not show up in the next expectation.
    Pump();

    // The left stick up is W; the D-pad and the right stick share the arrows.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -30000);
    // -30000 of 32768 is about 92% of the travel; negative y is up in SDL.
    EXPECT_EQ(Pump(), (Keys{"keyDown w"}));
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -14000);  // inside the hysteresis
    // -14000 is about 43% of the travel, and w must stay held there. It is still down when the pad
    // is unplugged below.
    EXPECT_EQ(Pump(), Keys{});
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    // Two controls now hold the same key, yet it goes down just once.
    EXPECT_EQ(Pump(), (Keys{"keyDown right"}));

    // Clearing `stick` and `index` tells TearDown that this part of its work is done.
    SDL_JoystickClose(stick);
    stick = nullptr;
    SDL_JoystickDetachVirtual(index);
    index = -1;
    const Keys released = Pump();
    // Compared as sets because the order in which the keys are let go is not fixed. The pad is
    // gone with w and right still held, so the translator itself must release them.
    EXPECT_EQ(std::set<std::string>(released.begin(), released.end()),
              (std::set<std::string>{"keyUp w", "keyUp right"}));
}

// Keys are shared between pads: one stays down until the last pad holding it lets go or is
// removed.
TEST(GamepadMapper, StrayValuesAndASecondPadKeepTheKeysStraight) {
    GamepadMapper pads;
    std::vector<InputEvent> out;
    // None of these three may produce an event: an axis that is not a number, an axis outside the
    // enum, and the removal of a pad that was never seen.
    pads.Axis(1, GamepadAxis::LeftX, std::nanf(""), out);
    pads.Axis(1, GamepadAxis(9), 1.0f, out);
    pads.Remove(5, out);
    EXPECT_TRUE(out.empty());
    pads.Button(1, GamepadButton::X, true, out);
    pads.Button(2, GamepadButton::X, true, out);
    pads.Button(1, GamepadButton::X, true, out);  // a repeated down
    pads.Button(1, GamepadButton::X, false, out);
    // The single event is pad 1's first press. Pad 1's repeated down must not count as a further
    // hold, or k could stay pressed after both pads let go.
    ASSERT_EQ(out.size(), 1u);  // held by the second pad still
    // Removing pad 2 takes away the last hold on k, so the key-up arrives without a button-up from
    // that pad.
    pads.Remove(2, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(FormatInputEvent(out[1]), "keyUp k");
}

}  // namespace
}  // namespace zorvi
