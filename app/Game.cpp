#include "app/Game.h"

#include "camera/Cam1Ctrl.h"
#include "input/UIButtonsManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullDevice.h"
#include "platform/core/Engine.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/graphics/Visuals.h"
#include "platform/input/KeyTouch.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/Font.h"
#include "platform/storage/Preferences.h"
#include "platform/testing/Spinner.h"
#include "platform/ui/UiSystem.h"
#include "player/ZorviCtrl.h"

#if ZORVI_HAVE_DESKTOP
#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/sdl/SdlWindow.h"
#endif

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
    PhysicsSystem physics;
    UiSystem ui;
    RenderSystem render;
#if ZORVI_HAVE_DESKTOP
    // Made only when a headless run asks for a picture.
    std::unique_ptr<SdlWindow> offscreenWindow;
    std::unique_ptr<GlesRenderer> offscreenRenderer;
#endif
};

const char* Game::DefaultScene() {
    return "GamePlay";
}

std::shared_ptr<FontLibrary> Game::Fonts() const {
    return services_->fonts;
}

namespace {
void RegisterTypes(Engine& engine) {
    TypeRegistry& types = engine.Types();
    RegisterGraphicsTypes(engine);
    RegisterAudioTypes(engine);
    RegisterKeyTouchTypes(engine);
    RegisterPhysicsTypes(engine);
    RegisterUiTypes(engine);
    RegisterTestingTypes(engine);
    types.Register<Animator>();
    types.Register<UIButtonsManager>();
    types.Register<Cam1Ctrl>();
    types.Register<Cam1Collision>();
    types.Register<ZorviCtrl>();
}
}  // namespace

Game::Game(const Options& options, std::unique_ptr<StorageBackend> storage)
    : services_(std::make_unique<Services>()) {
    EngineConfig config;
    config.assetsDir = options.assetsDir.empty() ? ZORVI_ASSETS_DIR : options.assetsDir;
    config.seed = options.seed;
    engine_ = std::make_unique<Engine>(config);
    Engine& engine = *engine_;
    engine.SetScreenSize(options.width, options.height);
    RegisterTypes(engine);

    auto log = [&engine](const std::string& m) { engine.log().Write(LogKind::Warning, m); };
    const std::string prefsPath =
        options.prefsFile.empty() ? PreferenceStore::DefaultPath() : options.prefsFile;
    services_->prefs = std::make_unique<Preferences>(
        storage ? std::make_unique<PreferenceStore>(std::move(storage), log)
                : std::make_unique<PreferenceStore>(prefsPath, log));
    engine.AddSubsystem(services_->prefs.get());

    // Headless runs are silent on every machine, so their dumps never depend on a sound card.
    services_->audio = options.headless
                           ? std::make_unique<AudioService>(engine, std::make_unique<NullDevice>())
                           : std::make_unique<AudioService>(engine);
    engine.AddSubsystem(services_->audio.get());

    // In the frame's order: the user interface dispatches pointers, physics reports contacts,
    // and the draw step puts the user interface over the world.
    engine.AddSubsystem(&services_->ui);
    engine.AddSubsystem(&services_->physics);
    engine.AddSubsystem(&services_->render);
    services_->ui.SetFonts(services_->fonts);
    UiSystem* ui = &services_->ui;
    services_->render.AddOverlay(
        [ui](Engine& e, RenderFrame& frame) { ui->AppendDrawList(e, frame); });
#if ZORVI_HAVE_DESKTOP
    if (options.headless) {
        Services* s = services_.get();
        s->render.SetRendererFactory([s, &engine]() -> Renderer* {
            std::string error;
            SdlWindowOptions w;
            w.offscreen = true;
            w.width = engine.screen().width;
            w.height = engine.screen().height;
            s->offscreenWindow = SdlWindow::Create(w, &error);
            if (s->offscreenWindow) {
                GlesRendererOptions r;
                r.fonts = s->fonts;
                s->offscreenRenderer = GlesRenderer::Create(r, &error);
            }
            if (!s->offscreenRenderer) {
                engine.log().Write(LogKind::Error, "no offscreen renderer for pictures: " + error);
                return nullptr;
            }
            s->ui.SetRenderer(s->offscreenRenderer.get());
            return s->offscreenRenderer.get();
        });
    }
#endif
}

void Game::AttachRenderer(Renderer* renderer) {
    services_->ui.SetRenderer(renderer);
    services_->render.SetRenderer(renderer);
}

Game::~Game() {
    // The engine's objects may still call into the services while they are destroyed.
    services_->ui.ReleaseTextures();
    engine_.reset();
    services_.reset();
}

}  // namespace zorvi
