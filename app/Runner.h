// The ways the game runs: in a window (the desktop's, the browser page's) or headless. What a
// build has is decided by the one back-end file CMake links into it (DesktopRunner.cpp,
// WebRunner.cpp, or NoWindowRunner.cpp for builds without a window), never by #if in shared code.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/Options.h"

namespace zorvi {

class FontLibrary;
class Game;
class Renderer;
class ReplayStorage;
class StorageBackend;

/// Makes a game set up with `options`. A runner may make more than one (a page cannot close,
/// so quitting there starts a fresh game) and may keep the factory after Run returns.
using GameFactory = std::function<std::unique_ptr<Game>(const Options&)>;

/// One way of running the game.
class Runner {
public:
    virtual ~Runner() = default;
    /// Whether it can run on this machine; otherwise false and `why`, said before the game
    /// opens its sound and display so that the reason comes first.
    virtual bool Available(std::string* why) = 0;
    /// Makes the game, boots the first scene and plays; the process exit code. The browser's
    /// returns once its loop is handed to the page, which then runs on.
    virtual int Run(GameFactory makeGame, const Options& options) = 0;
};

/// Fixed ticks as fast as they go, with a script, a dump and a recording (shared by every
/// build).
std::unique_ptr<Runner> MakeHeadlessRunner();

// Defined by the build's back-end file:

/// The window of this build's back end, or its offscreen surface (a real run drawn where no one
/// sees it, for timing); null when the build has none.
std::unique_ptr<Runner> MakeWindowRunner(bool offscreen = false);

/// A renderer drawing offscreen, for the pictures of headless runs.
class OffscreenRenderer {
public:
    virtual ~OffscreenRenderer() = default;
    virtual Renderer& Get() = 0;
};

/// This build's offscreen renderer of `width` x `height` pixels; null and `error` when it
/// cannot draw offscreen (or has no renderer at all).
std::unique_ptr<OffscreenRenderer> MakeOffscreenRenderer(
    int width, int height, std::shared_ptr<FontLibrary> fonts, std::string* error,
    ShadowQuality shadows = ShadowQuality::Automatic);

/// Where this build keeps the preferences: the file `file` (the --prefs one or the user's), or
/// the page's localStorage in the browser, which has no files that last.
std::unique_ptr<StorageBackend> MakePreferenceStorage(const std::string& file);

/// Where this build keeps the fights played with the preferences in `prefsFile`: the folder
/// "replays" beside that file; null where it keeps none.
std::unique_ptr<ReplayStorage> MakeReplayStorage(const std::string& prefsFile);

/// Says why the game cannot go on, as "zorvi: `message`" on stderr and, in the browser, on the
/// page too (the player sees no stderr there).
void ReportFatal(const std::string& message);

/// The comment line a recording starts with: what to replay it with.
std::string RecordNote(const Options& options, int width, int height);

}  // namespace zorvi
