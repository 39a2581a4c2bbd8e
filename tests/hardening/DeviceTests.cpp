// Devices that are missing or go away: no sound card, a sound card pulled out in play, windows
// of no size, a thousand resizes, minimise and focus loss with fingers down.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/Game.h"
#include "input/UIButtonsManager.h"
#include "platform/HostApi.h"
#include "platform/audio/VorbisStream.h"
#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/backends/openal/OpenAlDevice.h"
#include "platform/backends/sdl/SdlEventTranslator.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "tests/support/Replay.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {

// OpenAL's null output, set before anything opens a device, unless the caller chose one: the
// tests need real OpenAL on machines with no sound card, and never sound on ones with one.
const bool kNullSoundOutput = ::setenv("ALSOFT_DRIVERS", "null", 0) == 0;

/// Real OpenAL output that is unplugged after a given number of frames (the audio system tidies
/// its device once a frame): its context goes, nothing after that reaches a speaker, and the
/// game is not told.
class UnpluggedDevice final : public AudioDevice {
public:
    UnpluggedDevice(std::unique_ptr<AudioDevice> inner, int64_t lostAt)
        : inner_(std::move(inner)), lostAt_(lostAt) {}
    std::string Name() const override { return "unplugged"; }
    bool IsAudible() const override { return Live() && inner_->IsAudible(); }
    void Start(int slot, const std::shared_ptr<const AudioClip>& clip,
               const DeviceVoice& v) override {
        if (Live()) inner_->Start(slot, clip, v);
    }
    void Update(int slot, const DeviceVoice& v) override {
        if (Live()) inner_->Update(slot, v);
    }
    void Stop(int slot) override {
        if (Live()) inner_->Stop(slot);
    }
    void SetMasterGain(float gain) override {
        if (Live()) inner_->SetMasterGain(gain);
    }
    void Feed() override {
        if (Live()) inner_->Feed();
    }
    void CollectUnused() override {
        ++frames_;
        if (Live()) inner_->CollectUnused();
    }
    int RenderingCount() const override { return Live() ? inner_->RenderingCount() : 0; }

private:
    bool Live() const {
        if (inner_ && frames_ >= lostAt_) inner_.reset();
        return inner_ != nullptr;
    }
    mutable std::unique_ptr<AudioDevice> inner_;
    int64_t lostAt_;
    int64_t frames_ = 0;
};

std::unique_ptr<AudioDevice> OpenAl() {
    std::string why;
    auto device = OpenAlDevice::Create({}, AudioSystem::kDefaultMaxVoices, &why);
    EXPECT_TRUE(device) << why << " (the tests run with ALSOFT_DRIVERS=null)";
    return device;
}

struct ScriptRun {
    const char* file;
    int64_t ticks;
};
// The short play of gameplay.txt, and the whole fight of fight.txt to its game-over panel.
constexpr ScriptRun kScripts[] = {{"gameplay.txt", 1800}, {"fight.txt", 5000}};

// A script of the play scene with the given sound output; its final state dump.
std::string Fight(std::unique_ptr<AudioDevice> device, const OwnFolder& folder,
                  const ScriptRun& script) {
    Options options;
    options.headless = true;
    options.prefsFile = (folder.path / (std::string(script.file) + ".prefs.json")).string();
    Game game(options, nullptr, std::move(device));
    game.GetEngine().Log().SetEcho(false);
    HeadlessOptions run;
    run.scene = "GamePlay";
    run.inputFile = std::string(ZORVI_SCRIPTS_DIR) + "/" + script.file;
    run.ticks = script.ticks;
    EXPECT_EQ(RunHeadless(game.GetEngine(), run), 0);
    return StateDumpText(game.GetEngine());
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}
SDL_Event Finger(Uint32 type, SDL_FingerID id, Vec2 at, const Screen& screen) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / float(screen.width);
    e.tfinger.y = 1 - at.y / float(screen.height);
    return e;
}

}  // namespace

// Effects live as long as their clips: the lengths come from the Ogg headers, so the silent
// device, which decodes no sample at all, times them as a real output that streams the music.
TEST(Devices, NoSoundDeviceAndOneLostInPlayGiveTheSameGame) {
    for (const ScriptRun& script : kScripts) {
        SCOPED_TRACE(script.file);
        OwnFolder a, b, c;
        const uint64_t decoded = VorbisStream::FramesDecodedEver();
        const std::string silent = Fight(std::make_unique<NullDevice>(), a, script);
        EXPECT_EQ(VorbisStream::FramesDecodedEver(), decoded);
        EXPECT_EQ(Fight(OpenAl(), b, script), silent);
        EXPECT_GT(VorbisStream::FramesDecodedEver(), decoded);
        EXPECT_EQ(Fight(std::make_unique<UnpluggedDevice>(OpenAl(), 600), c, script), silent);
        EXPECT_NE(silent.find("\"sounds\""), std::string::npos);
    }
}

// The desktop's translation of focus loss and minimising, with fingers on the controls and a
// key held: the next tick holds nothing.
TEST(Devices, FocusLostOrMinimisedWithFingersDownReleasesEveryControl) {
    for (Uint8 what : {Uint8(SDL_WINDOWEVENT_FOCUS_LOST), Uint8(SDL_WINDOWEVENT_MINIMIZED)}) {
        OwnFolder folder;
        Options options;
        options.headless = true;
        options.prefsFile = (folder.path / "prefs.json").string();
        Game game(options);
        Engine& engine = game.GetEngine();
        engine.Log().SetEcho(false);
        engine.LoadScene("GamePlay");
        engine.Tick();
        engine.Tick();
        SdlEventTranslator translator;
        SdlSurfaceSize size{1280, 720, 1280, 720};
        const auto send = [&](const SDL_Event& e) {
            std::vector<InputEvent> out;
            SdlWindowSignals signals;
            translator.Translate(e, size, out, signals);
            for (const InputEvent& i : out) engine.Input().Queue(i);
        };
        const Screen& screen = engine.Screen();
        Object* shootButton = nullptr;
        for (const auto& o : engine.Objects())
            if (!shootButton && o->Name() == "Shoot Button") shootButton = o.get();
        ASSERT_TRUE(shootButton);
        const Vec2 shoot = engine.ScreenPointOf(*shootButton);
        const Vec2 stick =
            engine.ScreenPointOf(*engine.FindByPath("/Canvas/Direction Joystick Panel"));
        send(Finger(SDL_FINGERDOWN, 11, shoot, screen));
        send(Finger(SDL_FINGERDOWN, 12, stick, screen));
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_w;
        send(key);
        engine.Tick();
        send(Finger(SDL_FINGERMOTION, 12, stick + Vec2(60, 60), screen));
        engine.Tick();
        auto* controls = engine.FindObjectOfType<UIButtonsManager>();
        ASSERT_TRUE(controls->shootButtonPressed);
        ASSERT_NE(controls->vertiSimu, 0.0f);
        send(WindowEvent(what));
        engine.Tick();  // the fingers are cancelled in this tick...
        engine.Tick();  // ...and gone in this one
        EXPECT_FALSE(controls->shootButtonPressed) << int(what);
        const TypeInfo* type = engine.Types().Find("UIButtonsManager");
        EXPECT_EQ(
            type->FindField("directionJoystickTouchID")->dump(type->self(*controls), DumpContext{}),
            -1)
            << int(what);
        for (int i = 0; i < 10; ++i) engine.Tick();  // the handle glides back to the centre
        EXPECT_EQ(controls->vertiSimu, 0.0f) << int(what);
        EXPECT_EQ(controls->horiSimu, 0.0f) << int(what);
        EXPECT_FALSE(engine.Input().AnyKey()) << int(what);
        EXPECT_EQ(engine.Input().TouchCount(), 0) << int(what);
        for (Selectable* s : engine.FindObjectsOfType<Selectable>())
            EXPECT_FALSE(s->IsPressed()) << s->GetObject().Name();
    }
}

// Drawn by the real GL ES renderer on an offscreen context: screens of no size, of one pixel,
// and a thousand resizes, minimised (0 x 0) and restored between them.
TEST(Devices, ScreensOfNoSizeAndAThousandResizesDrawWithoutAGlError) {
    std::string why;
    SdlWindowOptions w;
    w.offscreen = true;
    w.width = 320;
    w.height = 180;
    auto window = SdlWindow::Create(w, &why);
    ASSERT_TRUE(window) << why;
    OwnFolder folder;
    Options options;
    options.headless = true;
    options.prefsFile = (folder.path / "prefs.json").string();
    Game game(options);
    GlesRendererOptions r;
    r.fonts = game.Fonts();
    auto renderer = GlesRenderer::Create(r, &why);
    ASSERT_TRUE(renderer) << why;
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    game.AttachRenderer(renderer.get());
    engine.SetDrawing(true);
    engine.LoadScene("GamePlay");
    engine.Tick();

    std::vector<std::pair<int, int>> sizes = {{0, 0},    {1, 1}, {0, 720}, {1280, 0},
                                              {1, 1000}, {3, 2}, {-5, -5}, {100000, 100000}};
    Random sizesDrawn(7);
    for (int i = 0; i < 1000; ++i) {
        if (i % 50 == 0) sizes.push_back({0, 0});  // minimised, then restored
        sizes.push_back({sizesDrawn.Range(0, 400), sizesDrawn.Range(0, 300)});
    }
    for (const auto& [width, height] : sizes) {
        engine.SetScreenSize(width, height);
        engine.Input().Queue(InputEvent::TouchDown(1, float(width) / 2, float(height) / 2));
        engine.Tick();
        engine.Input().Queue(InputEvent::TouchUp(1));
    }
    engine.SetScreenSize(1280, 720);
    engine.Tick();
    engine.Tick();
    std::vector<std::string> errors;
    for (const LogMessage& entry : engine.Log().History())
        if (entry.kind == LogKind::Error) errors.push_back(entry.source + ": " + entry.message);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(engine.ActiveSceneName(), "GamePlay");
    game.AttachRenderer(nullptr);
}
