// Sets an engine up as the game: every component type, every service, the preference store.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "platform/audio/AudioDevice.h"
#include "platform/storage/StorageBackend.h"

namespace zorvi {

class Engine;
class FightRecorder;
class FontLibrary;
class Haptics;
class PresentationSystem;
class PreferenceStore;
class Renderer;
struct RenderFrame;
class TypeRegistry;

/// The engine and the services of one run, made and torn down together.
class Game {
public:
    /// `storage` holds the preferences; null for this build's own (MakePreferenceStorage), and
    /// only then are fights kept (beside its file). With options.replay the game runs that
    /// replay on a store in memory and keeps nothing.
    /// `audioDevice` replaces the sound output the options would pick (device tests).
    explicit Game(const Options& options, std::unique_ptr<StorageBackend> storage = nullptr,
                  std::unique_ptr<AudioDevice> audioDevice = nullptr);
    ~Game();
    Engine& GetEngine() { return *engine_; }
    /// The fonts, shared by text measurement and the renderer.
    std::shared_ptr<FontLibrary> Fonts() const;
    /// Draws with `renderer` from now on (the world and the user interface); null for none.
    void AttachRenderer(Renderer* renderer);
    /// Vibrates `haptics` on her hits and kills (when the setting allows); null for none.
    void SetHaptics(Haptics* haptics);
    /// What is only drawn and heard (on unless --no-presentation).
    PresentationSystem& Presentation();
    /// Silences what reaches the speakers, or lets it through again; what plays, and the
    /// plays a dump lists, go on as they were.
    void SetMuted(bool muted);
    /// Draws `overlay` over everything else from now on, outside the simulation.
    void AddOverlay(std::function<void(Engine&, RenderFrame&)> overlay);
    /// Draws the state the last tick left again, with no tick (an overlay that changed).
    void Redraw();
    /// The run's preference store.
    PreferenceStore& Store();
    /// The fights of the play scene: recorded and kept, or (with options.replay) replayed.
    FightRecorder& Fights();
    /// The data folder the options name, or the built-in one.
    static std::string AssetsDir(const Options& options);
    /// The scene the game starts in unless --scene says otherwise.
    static const char* DefaultScene();
    /// The scenes the game's flow goes through (title, loading, play, credits): each is needed.
    static const std::vector<std::string>& Scenes();
    /// Every component type of the game (and the toy test types with `testTypes`).
    static void RegisterTypes(TypeRegistry& types, bool testTypes);

private:
    struct Services;
    std::unique_ptr<Services> services_;
    std::unique_ptr<Engine> engine_;
    Renderer* attached_ = nullptr;  // the window's renderer, if one is attached
};

}  // namespace zorvi
