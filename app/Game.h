// Sets an engine up as the game: every component type, every service, the preference store.
#pragma once

#include <memory>

#include "app/Options.h"

namespace zorvi {

class Engine;

/// The services of one run, owned together so they outlive the engine's use of them.
class Game {
public:
    explicit Game(const Options& options);
    ~Game();
    Engine& GetEngine() { return *engine_; }
    /// The scene the game starts in unless --scene says otherwise.
    static const char* DefaultScene();

private:
    struct Services;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Services> services_;
};

}  // namespace zorvi
