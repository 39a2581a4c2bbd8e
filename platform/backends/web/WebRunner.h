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

/// What the runner needs of the game it runs.
class WebGame {
public:
    virtual ~WebGame() = default;
    virtual Engine& GetEngine() = 0;
    /// Draws with `renderer` from now on; null for none.
    virtual void AttachRenderer(Renderer* renderer) = 0;
    /// The fonts shared by text measurement and the renderer.
    virtual std::shared_ptr<FontLibrary> Fonts() = 0;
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
