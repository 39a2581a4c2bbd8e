// The ways the game runs: in a window (the desktop now, a browser later) or headless. Which
// window a build has is decided by the one back-end file CMake links into it (DesktopRunner.cpp,
// or NoWindowRunner.cpp for builds without one), never by #if in shared code.
#pragma once

#include <memory>
#include <string>

#include "app/Options.h"

namespace zorvi {

class FontLibrary;
class Game;
class Renderer;

/// One way of running the game.
class Runner {
public:
    virtual ~Runner() = default;
    /// Whether it can run on this machine; otherwise false and `why`, said before the game
    /// opens its sound and display so that the reason comes first.
    virtual bool Available(std::string* why) = 0;
    /// Boots the first scene and plays until the end; the process exit code.
    virtual int Run(Game& game, const Options& options) = 0;
};

/// Fixed ticks as fast as they go, with a script, a dump and a recording (shared by every
/// build).
std::unique_ptr<Runner> MakeHeadlessRunner();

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
std::unique_ptr<OffscreenRenderer> MakeOffscreenRenderer(int width, int height,
                                                         std::shared_ptr<FontLibrary> fonts,
                                                         std::string* error);

/// The comment line a recording starts with: what to replay it with.
std::string RecordNote(const Options& options, int width, int height);

}  // namespace zorvi
