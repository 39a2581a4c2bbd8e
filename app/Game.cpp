#include "app/Game.h"

#include "app/Runner.h"
#include "app/replay/FightRecorder.h"
#include "audio/SoundRegistryTypes.h"
#include "camera/CameraTypes.h"
#include "combat/CombatTypes.h"
#include "demo/DemoTypes.h"
#include "enemies/EnemiesTypes.h"
#include "input/InputTypes.h"
#include "platform/HostApi.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MutableDevice.h"
#include "platform/render/TextLayout.h"
#include "platform/storage/MemoryStorageBackend.h"
#include "player/PlayerTypes.h"
#include "presentation/GameFeedback.h"
#include "screens/ScreensTypes.h"

#ifndef ZORVI_ASSETS_DIR
#define ZORVI_ASSETS_DIR "assets"
#endif

namespace zorvi {

// Declared in the order they must be torn down in reverse: the engine goes first (it is
// declared after these in Game), then the services it used.
struct Game::Services {
    std::shared_ptr<FontLibrary> fonts = std::make_shared<FontLibrary>();
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AudioService> audio;
    MutableDevice* speakers = nullptr;  // in front of the audio service's device
    PhysicsSystem physics;
    UiSystem ui;
    RenderSystem render;
    // Its own random stream, apart from the run's.
    PresentationSystem presentation{0x9E3779B97F4A7C15ull};
    // Made only when a headless run asks for a picture.
    std::unique_ptr<OffscreenRenderer> offscreen;
    std::unique_ptr<FightRecorder> fights;
};

std::string Game::AssetsDir(const Options& options) {
    return options.assetsDir.empty() ? ZORVI_ASSETS_DIR : options.assetsDir;
}

PreferenceStore& Game::Store() {
    return services_->prefs->Store();
}

FightRecorder& Game::Fights() {
    return *services_->fights;
}

const char* Game::DefaultScene() {
    return "StartScreen";
}

std::shared_ptr<FontLibrary> Game::Fonts() const {
    return services_->fonts;
}

namespace {
// Every module and game folder registers its own types: a new component is its folder's
// function plus, for a new folder, one line here.
constexpr void (*kTypeLists[])(TypeRegistry&) = {
    // The engine's modules.
    RegisterGraphicsTypes,
    RegisterAudioSourceTypes,
    RegisterKeyTouchTypes,
    RegisterPhysicsTypes,
    RegisterUiTypes,
    RegisterAnimTypes,
    // The game's folders.
    RegisterInputTypes,
    RegisterCameraTypes,
    RegisterPlayerTypes,
    RegisterSoundRegistryTypes,
    RegisterCombatTypes,
    RegisterEnemiesTypes,
    RegisterDemoTypes,
    RegisterScreensTypes,
};

}  // namespace

void Game::RegisterTypes(TypeRegistry& types, bool testTypes) {
    for (auto registerTypes : kTypeLists) registerTypes(types);
    // The toy components exist only for fixture scenes and tools, never in a real run.
    if (testTypes) RegisterTestingTypes(types);
}

const std::vector<std::string>& Game::Scenes() {
    static const std::vector<std::string> scenes = {"StartScreen", "WaitScreen", "GamePlay",
                                                    "AuthorScreen"};
    return scenes;
}

Game::Game(const Options& options, std::unique_ptr<StorageBackend> storage,
           std::unique_ptr<AudioDevice> audioDevice)
    : services_(std::make_unique<Services>()) {
    const Replay* replay = options.replay.get();
    EngineConfig config;
    config.assetsDir = AssetsDir(options);
    config.seed = replay ? replay->seed : options.seed;
    engine_ = std::make_unique<Engine>(config);
    Engine& engine = *engine_;
    if (replay) {
        engine.SetScreenSize(replay->width, replay->height);
        engine.SetSafeInsets(replay->insets);
    } else
        engine.SetScreenSize(options.width, options.height);
    RegisterTypes(engine.Types(), options.testTypes);
    services_->fonts->SetLog(&engine.Log());

    // A replay never reads or writes the player's own store, nor the fights kept beside it.
    const std::string prefsPath =
        options.prefsFile.empty() ? PreferenceStore::DefaultPath() : options.prefsFile;
    std::unique_ptr<ReplayStorage> keptFights;
    if (replay) {
        storage = MemoryStorageBackend::Holding(replay->settings);
    } else if (!storage) {
        storage = MakePreferenceStorage(prefsPath);
        keptFights = MakeReplayStorage(prefsPath);
    }
    // The store writes only when asked to, so never after the engine (and its log) has gone.
    Log* log = &engine.Log();
    services_->prefs = std::make_unique<Preferences>(std::make_unique<PreferenceStore>(
        std::move(storage),
        [log](const std::string& m) { log->Write(LogKind::Warning, "storage", m); }));
    engine.AddSubsystem(services_->prefs.get());

    // Headless runs are silent on every machine, so their dumps never depend on a sound card.
    if (!audioDevice && options.headless) audioDevice = std::make_unique<NullDevice>();
    if (!audioDevice)
        audioDevice = AudioDevice::OpenBest(
            AudioLogTo(&engine.Log()), AudioSystem::kDefaultMaxVoices + AudioSystem::kAsideVoices);
    auto speakers = std::make_unique<MutableDevice>(std::move(audioDevice));
    services_->speakers = speakers.get();
    services_->audio = std::make_unique<AudioService>(engine, std::move(speakers));
    engine.AddSubsystem(services_->audio.get());

    // In the frame's order: the user interface dispatches pointers, physics reports contacts,
    // and the draw step puts the user interface over the world.
    engine.AddSubsystem(&services_->ui);
    engine.AddSubsystem(&services_->physics);
    engine.AddSubsystem(&services_->render);
    services_->render.Art().SetEnabled(options.modelledArt && !options.lowQuality);
    services_->ui.SetFonts(services_->fonts);
    UiSystem* ui = &services_->ui;
    // The presentation reads what the tick left, after everything else, and draws around the
    // user interface: its world effects and edge marks under the controls, the score over them.
    PresentationSystem* layer = &services_->presentation;
    engine.AddSubsystem(layer);
    layer->SetEnabled(options.presentation);
    layer->SetRenderSystem(&services_->render);
    std::shared_ptr<FontLibrary> fonts = services_->fonts;
    layer->SetTextMeasure([fonts](const std::string& text, float size, bool bold) {
        return Vec2(MeasureText(*fonts, text, size, bold));
    });
    present::AddGamePresenters(*layer);
    services_->render.AddOverlay(
        [layer](Engine& e, RenderFrame& frame) { layer->DrawUnder(e, frame); });
    services_->render.AddOverlay(
        [ui](Engine& e, RenderFrame& frame) { ui->AppendDrawList(e, frame); });
    services_->render.AddOverlay(
        [layer](Engine& e, RenderFrame& frame) { layer->DrawOver(e, frame); });
    // Last, so that it sees each tick after every service.
    if (replay) {
        services_->fights = std::make_unique<FightRecorder>(engine, options.replay);
    } else {
        services_->fights = std::make_unique<FightRecorder>(
            engine, services_->prefs->Store(), std::move(keptFights), config.assetsDir);
    }
    engine.AddSubsystem(services_->fights.get());
    if (options.headless) {
        Services* s = services_.get();
        const ShadowQuality shadows = ShadowsFor(options);
        s->render.SetRendererFactory([s, &engine, shadows]() -> Renderer* {
            std::string error;
            s->offscreen = MakeOffscreenRenderer(engine.Screen().width, engine.Screen().height,
                                                 s->fonts, &error, shadows);
            if (!s->offscreen) {
                engine.Log().Write(LogKind::Error, "no offscreen renderer for pictures: " + error);
                return nullptr;
            }
            s->offscreen->Get().SetLog(&engine.Log());
            s->ui.SetRenderer(&s->offscreen->Get());
            return &s->offscreen->Get();
        });
    }
}

void Game::SetMuted(bool muted) {
    services_->speakers->SetMuted(muted);
}

void Game::AddOverlay(std::function<void(Engine&, RenderFrame&)> overlay) {
    services_->render.AddOverlay(std::move(overlay));
}

void Game::Redraw() {
    // The draw step reads the engine it is handed, never the current one.
    services_->render.DrawPhase(*engine_);
}

void Game::SetHaptics(Haptics* haptics) {
    services_->presentation.SetHaptics(haptics);
}

PresentationSystem& Game::Presentation() {
    return services_->presentation;
}

void Game::AttachRenderer(Renderer* renderer) {
    // A renderer reports to the game it draws for; one let go reports nowhere of this game's
    // (it may outlive it), while this game's own fonts go on reporting here.
    if (attached_ && attached_ != renderer) attached_->SetLog(nullptr);
    attached_ = renderer;
    services_->fonts->SetLog(&engine_->Log());
    if (renderer) renderer->SetLog(&engine_->Log());
    services_->ui.SetRenderer(renderer);
    services_->render.SetRenderer(renderer);
}

Game::~Game() {
    // The engine's objects may still call into the services while they are destroyed.
    services_->ui.ReleaseTextures();
    // A renderer and fonts may outlive this game (a page keeps its renderer for the next one):
    // they stop writing to this engine's log before it goes.
    if (attached_) attached_->SetLog(nullptr);
    services_->fonts->SetLog(nullptr);
    if (services_->offscreen) services_->offscreen->Get().SetLog(nullptr);
    engine_.reset();
    services_.reset();
}

}  // namespace zorvi
