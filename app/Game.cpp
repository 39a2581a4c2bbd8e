#include "app/Game.h"

#include "platform/core/Engine.h"
#include "platform/testing/Spinner.h"

#ifndef ZORVI_ASSETS_DIR
#define ZORVI_ASSETS_DIR "assets"
#endif

namespace zorvi {

struct Game::Services {};

const char* Game::DefaultScene() { return "GamePlay"; }

Game::Game(const Options& options) {
    EngineConfig config;
    config.assetsDir = options.assetsDir.empty() ? ZORVI_ASSETS_DIR : options.assetsDir;
    config.seed = options.seed;
    engine_ = std::make_unique<Engine>(config);
    engine_->SetScreenSize(options.width, options.height);
    services_ = std::make_unique<Services>();
    RegisterTestingTypes(*engine_);
}

Game::~Game() {
    engine_.reset();
    services_.reset();
}

}  // namespace zorvi
