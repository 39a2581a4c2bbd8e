// Runs the game in a browser page: the browser's animation frames drive the same fixed 1/60 s
// tick as the desktop, WebGL 2 draws through the GL ES 3 renderer, the canvas's touches, mouse and
// keys feed the engine's input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/RenderFrame.h"

namespace zorvi {

class Engine;
class FontLibrary;
class Renderer;
struct InputEvent;
class LiveHost;

/// What the runner needs of the game it runs.
class WebGame {
public:
    virtual ~WebGame() = default;
    virtual Engine& GetEngine() = 0;
    /// Draws with `renderer` from now on; null for none.
    virtual void AttachRenderer(Renderer* renderer) = 0;
    /// The fonts shared by text measurement and the renderer.
    virtual std::shared_ptr<FontLibrary> Fonts() = 0;

    /// What the game shows in its own place for a while (a fight watched again): while there
    /// is such a show, the runner hands it each frame after the tap to start, and the page's
    /// input, and the game itself waits. True while it ran this frame; false once there is
    /// none (the game goes on from now, owing nothing for the time it waited).
    virtual bool ShowFrame(LiveHost& /*page*/) { return false; }
    virtual void ShowInput(const InputEvent& /*event*/) {}
    /// The screen the show plays on, which the canvas then holds; false when there is none.
    virtual bool ShowScreen(int* /*width*/, int* /*height*/) { return false; }
    /// The engine of the show, while there is one (its state dump is the page's then).
    virtual Engine* ShowEngine() { return nullptr; }
    /// The centre of the show's control named `label`, in its screen's pixels (tests tap it).
    virtual bool ShowPoint(const std::string& /*label*/, float* /*x*/, float* /*y*/) {
        return false;
    }
    /// A line for the player from the page (what came of sharing a link).
    virtual void Notice(const std::string& /*text*/) {}
};

/// Makes a fresh game; called at start and whenever the game quits (a page cannot close, so
/// quitting starts over in the first scene).
using WebGameFactory = std::function<std::unique_ptr<WebGame>()>;

struct WebRunOptions {
    std::string scene;  ///< the first scene
    /// A scripted run: the script's input at its ticks, the canvas held at width x height,
    /// no tap to start, and the dump written at the end.
    std::string inputFile;
    std::string dumpFile;
    std::optional<int64_t> ticks;
    int width = 1280, height = 720;
    /// Asked in the address (--msaa, --render-scale); -1: chosen from the screen.
    int msaaSamples = -1;
    float renderScale = -1;
    /// --shadows, or blobs at --quality low; Automatic leaves the choice to the renderer.
    ShadowQuality shadows = ShadowQuality::Automatic;
};

/// Tells the player on the page why the game cannot run (bad options in the address, say).
void ShowPageError(const std::string& message);

/// Opens the WebGL 2 context on the page's #canvas, boots the first scene and hands the loop to
/// the browser; returns 0 once running, 1 when the game cannot start (the reason is logged and
/// shown by the page).
int StartWeb(WebGameFactory factory, const WebRunOptions& options);

}  // namespace zorvi
