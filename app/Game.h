// Sets an engine up as the game: every component type, every service, the preference store.
#pragma once

#include <memory>

#include "app/Options.h"
#include "platform/storage/StorageBackend.h"

namespace zorvi {

class Engine;
class FontLibrary;
class Renderer;

/// The engine and the services of one run, made and torn down together.
class Game {
public:
    /// `storage` holds the preferences; null for this build's own (MakePreferenceStorage).
    explicit Game(const Options& options, std::unique_ptr<StorageBackend> storage = nullptr);
    ~Game();
    Engine& GetEngine() { return *engine_; }
    /// The fonts, shared by text measurement and the renderer.
    std::shared_ptr<FontLibrary> Fonts() const;
    /// Draws with `renderer` from now on (the world and the user interface); null for none.
    void AttachRenderer(Renderer* renderer);
    /// The scene the game starts in unless --scene says otherwise.
    static const char* DefaultScene();

private:
    struct Services;
    std::unique_ptr<Services> services_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace zorvi
