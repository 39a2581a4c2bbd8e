// A desktop session recorded: SDL events go through the desktop's own translation and reach
// the engine the way its window loop hands them over, then the recording replays headless.
#include <gtest/gtest.h>

#include <functional>

#include "app/Game.h"
#include "app/Runner.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/headless/ScriptRecorder.h"
#include "platform/backends/sdl/SdlEventTranslator.h"
#include "platform/core/Engine.h"
#include "platform/core/StateDump.h"
#include "tests/support/Replay.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// Points come in with y counted from the bottom, as ScreenPointOf gives them, and are cut to whole
// pixels. Any type other than motion is filled in as a left button event.
SDL_Event Mouse(Uint32 type, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = int(at.x);
        e.motion.y = 720 - int(at.y);  // the window counts from the top
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(at.x);
        e.button.y = 720 - int(at.y);
    }
    return e;
}

// SDL gives finger positions as fractions of the window from its top left corner, so y = 180 from
// the bottom becomes 1 - 180 / 720 = 0.75.
SDL_Event Finger(Uint32 type, SDL_FingerID id, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / 1280;
    e.tfinger.y = 1 - at.y / 720;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}
}  // namespace

TEST(RecordReplay, ADesktopEventStreamReplaysHeadlessToTheSameState) {
    OwnFolder folder;
    Options options;
    options.scene = "GamePlay";
    options.recordFile = (folder.path / "desktop.txt").string();
    options.headless = true;  // silent, but fed like the window
    options.prefsFile = (folder.path / "prefs.json").string();
    std::string played;
    {
        Game game(options);
        Engine& engine = game.GetEngine();
        engine.Log().SetEcho(false);
        std::string error;
        auto recorder = ScriptRecorder::Open(options.recordFile, "desktop", &error);
        ASSERT_TRUE(recorder) << error;
        engine.LoadScene("GamePlay");
        // Runs before the count below starts, so tick 1 of the recording is the second tick after
        // the load.
        engine.Tick();
        const Vec2 stick =
            engine.ScreenPointOf(*engine.FindByPath("/Canvas/Direction Joystick Panel"));
        const Vec2 jump = engine.ScreenPointOf(*engine.FindByPath("/Canvas/Jump Button"));

        SdlEventTranslator translator;
        const SdlSurfaceSize size{1280, 720, 1280, 720};
        int64_t tick = 0;
        // One display frame: its events, then one or more ticks, as the window loop runs them.
        auto frame = [&](std::vector<SDL_Event> events, int ticks) {
            std::vector<InputEvent> input;
            SdlWindowSignals signals;
            for (const SDL_Event& e : events) translator.Translate(e, size, input, signals);
            for (const InputEvent& e : input) QueueLiveInput(engine, recorder.get(), tick + 1, e);
            for (int i = 0; i < ticks; ++i) {
                ++tick;
                engine.Tick();
            }
        };
        frame({}, 5);
        // Press and drag are separate frames because a joystick ignores a new touch until it
        // moves.
        frame({Mouse(SDL_MOUSEBUTTONDOWN, stick)}, 1);
        frame({Mouse(SDL_MOUSEMOTION, stick + Vec2(0, 80))}, 2);  // the mouse runs her forward
        frame({Key(SDL_KEYDOWN, SDLK_k), Key(SDL_KEYDOWN, SDLK_RIGHT)}, 30);
        // Down and up share one frame, so both carry tick 39. The mouse still holds touch 0, so
        // SDL finger 77 is recorded as touch 1.
        frame({Finger(SDL_FINGERDOWN, 77, jump), Finger(SDL_FINGERUP, 77, jump)}, 3);
        frame({Key(SDL_KEYUP, SDLK_k), Mouse(SDL_MOUSEMOTION, stick + Vec2(60, -60))}, 20);
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        // The mouse button was never released, so losing focus must cancel touch 0, while W goes
        // down in the same frame.
        frame({focus, Key(SDL_KEYDOWN, SDLK_w)}, 10);
        frame({Key(SDL_KEYUP, SDLK_w), Key(SDL_KEYUP, SDLK_RIGHT)}, 15);
        ASSERT_TRUE(recorder->Finish(tick, &error)) << error;
        played = StateDumpText(engine);
    }
    const std::string recording = ReadText(options.recordFile);
    // The stamps follow from the frame lengths: 5 + 1 + 2 + 30 = 38 ticks precede the tap at 39, 3
    // + 20 more put the focus loss at 62, and 10 + 15 after that end the run at 86.
    for (const char* line : {"6 touchDown 0 ", "7 touchMove 0 ", "9 keyDown k", "39 touchDown 1 ",
                             "39 touchUp 1", "62 touchCancel 0", "62 focusLost", "86 quit"})
        EXPECT_NE(recording.find(line), std::string::npos) << line << " in\n" << recording;

    Options replay;
    replay.scene = "GamePlay";
    replay.inputFile = options.recordFile;
    const std::string replayed = HeadlessDump(replay, folder.path);
    // The dump's log names the preference file, which the replay shares.
    EXPECT_EQ(played, replayed);
}
