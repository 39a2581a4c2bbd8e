#include "platform/backends/web/WebRunner.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio/AudioSource.h"
#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/live/LiveLoop.h"
#include "platform/backends/web/WebGamepads.h"
#include "platform/backends/web/WebInputMap.h"
#include "platform/core/Engine.h"
#include "platform/graphics/RenderScale.h"
#include "platform/storage/Preferences.h"

// clang-format off
EM_JS(void, zorvi_page_canvas_box, (double* out), {
    var c = document.getElementById("canvas");
    var r = c ? c.getBoundingClientRect() : { left: 0, top: 0, width: 1, height: 1 };
    HEAPF64[(out >> 3) + 0] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
    HEAPF64[(out >> 3) + 4] = window.devicePixelRatio || 1;
});
// The safe-area insets in CSS pixels: left, right, top, bottom.
EM_JS(void, zorvi_page_safe_insets, (double* out), {
    var s = Module.zorviSafeInsets ? Module.zorviSafeInsets() : null;
    for (var i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = s ? Number(s[i]) || 0 : 0;
});
EM_JS(void, zorvi_page_frame, (double tick, int width, int height, const char* scene,
                               int running), {
    if (Module.zorviFrame)
        Module.zorviFrame(tick, width, height, UTF8ToString(scene), running !== 0);
});
EM_JS(void, zorvi_page_event, (const char* kind, const char* detail), {
    if (Module.zorviEvent) Module.zorviEvent(UTF8ToString(kind), UTF8ToString(detail));
});
// Touches are read here rather than through html5.h, whose events hold at most 32 points: every
// changed point reaches the game, and after each event the points the browser still lists.
EM_JS(void, zorvi_page_listen_touches, (), {
    var canvas = document.getElementById("canvas");
    var kinds = { touchstart: 0, touchmove: 1, touchend: 2, touchcancel: 3 };
    function handle(e) {
        e.preventDefault();  // no scrolling, zooming, long-press menu or emulated mouse events
        var r = canvas.getBoundingClientRect();
        var kind = kinds[e.type];
        for (var i = 0; i < e.changedTouches.length; ++i) {
            var t = e.changedTouches[i];
            _zorvi_web_touch(kind, t.identifier | 0, t.clientX - r.left, t.clientY - r.top);
        }
        _zorvi_web_touch_keep(-1, 0);
        for (var j = 0; j < e.touches.length; ++j) _zorvi_web_touch_keep(0, e.touches[j].identifier | 0);
        _zorvi_web_touch_keep(1, 0);
    }
    for (var type in kinds) canvas.addEventListener(type, handle, { passive: false });
});
// Pads are polled: the Gamepad API has no events for button or stick changes. Nine numbers a pad:
// index, standard mapping, button and axis counts, the pressed buttons' bits, axes 0..3.
EM_JS(int, zorvi_page_read_pads, (double* out, int max), {
    var n = 0;
    try {
        var pads = navigator.getGamepads ? navigator.getGamepads() : [];
        for (var i = 0; pads && i < pads.length && n < max; ++i) {
            var p = pads[i];
            if (!p || !p.connected) continue;
            var b = p.buttons || [], a = p.axes || [], bits = 0;
            for (var k = 0; k < b.length && k < 32; ++k)
                if (typeof b[k] === "number" ? b[k] > 0.5 : b[k] && b[k].pressed) bits |= 1 << k;
            var o = (out >> 3) + n * 9;
            HEAPF64[o] = Number(p.index);
            HEAPF64[o + 1] = p.mapping === "standard" ? 1 : 0;
            HEAPF64[o + 2] = b.length | 0;
            HEAPF64[o + 3] = a.length | 0;
            HEAPF64[o + 4] = bits >>> 0;
            for (var j = 0; j < 4; ++j) HEAPF64[o + 5 + j] = j < a.length ? Number(a[j]) : 0;
            ++n;
        }
    } catch (e) {
        // A page whose policy forbids pads, or a pad object that throws: read what was read.
    }
    return n;
});
// A page option (the browser tests') that stands in for the display: frames are timed only by
// what zorvi_web_frame_seconds hands in, not by the page's clock.
EM_JS(int, zorvi_page_fed_frames, (), {
    return window.ZORVI_PAGE && window.ZORVI_PAGE.fedFrames ? 1 : 0;
});
// clang-format on

namespace zorvi {

namespace {

// The page's side of the live loop: the page's clock, its canvas and pads polled each animation
// frame, its touches, mouse and keys handed over as they come.
class PageRunner final : public LiveHost {
public:
    PageRunner(WebGameFactory factory, WebRunOptions options)
        : factory_(std::move(factory)), options_(std::move(options)) {}

    bool Start(std::string* error);
    void Frame();

    void Touch(int kind, long identifier, double x, double y);
    // Between begin and end, the identifiers the browser still holds down; the rest are lost.
    void KeepBegin() { kept_.clear(); }
    void Keep(long identifier) { kept_.push_back(identifier); }
    void KeepEnd();
    void Mouse(int type, const EmscriptenMouseEvent& e);
    bool Key(int type, const EmscriptenKeyboardEvent& e);
    void FocusLost();
    void Visibility(bool hidden);
    void Portrait(bool portrait);
    void ReadPads();
    void ContextLost();
    void ContextRestored();

    void Unlock() {
        started_ = true;
        if (loop_) loop_->SetHeld(false);
    }
    /// One display frame of `seconds`, from the page's clock or a test standing in for it.
    void FrameTook(double seconds) {
        if (scale_.Frame(seconds)) ApplyRenderScale();
    }
    void FeedFrame(double seconds) {
        if (fedFrames_) FrameTook(seconds);
    }
    float DrawnScale() const { return renderer_ ? renderer_->RenderScale() : 0.0f; }
    void Back() {
        if (!game_ || script_) return;
        Queue(InputEvent::KeyDown("back"));
        Queue(InputEvent::KeyUp("back"));
    }
    void RequestQuit() {
        if (game_) game_->GetEngine().EndRun();
    }
    Engine* GetEngine() { return game_ ? &game_->GetEngine() : nullptr; }
    const CanvasMapping& Mapping() const { return mapping_; }
    bool Lost() const { return lost_; }

    double Now() override { return emscripten_get_now() / 1000.0; }
    bool Poll(LiveLoop&) override {
        SyncCanvas();
        ReadPads();
        return true;
    }
    bool CanDraw() override { return renderer_ != nullptr; }
    void Swap() override { Draw(); }

private:
    bool Boot(std::string* error);
    bool MakeRenderer(std::string* error);
    void SyncCanvas();
    void Draw();
    // The stored choice, or the adaptive scale when it is automatic.
    void ApplyRenderScale();
    void TimeFrame();
    void Fail(const std::string& message);
    void Finish();
    // Live input, once the game has booted.
    void Queue(InputEvent event) {
        if (loop_) loop_->Queue(event);
    }

    WebGameFactory factory_;
    WebRunOptions options_;
    std::unique_ptr<WebGame> game_;
    std::unique_ptr<GlesRenderer> renderer_;
    std::unique_ptr<Script> script_;
    std::unique_ptr<ScriptPlayer> player_;
    std::unique_ptr<LiveLoop> loop_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    CanvasMapping mapping_;
    FingerIds fingers_;
    WebGamepads pads_;
    std::vector<long> kept_;
    bool mouseDown_ = false;
    bool started_ = false;
    bool lost_ = false;
    bool done_ = false;
    // The two reasons the application is away: a hidden page, a phone held upright.
    bool hidden_ = false;
    bool portrait_ = false;
    void Away();
    // The render scale: the fill settings' choice for this screen is the highest, the adaptive
    // scale steps between it and the lowest they allow.
    AdaptiveRenderScale scale_;
    bool fillChosen_ = false;
    bool fedFrames_ = false;
    double lastFrame_ = -1;
};

PageRunner* gPageRunner = nullptr;

bool PageRunner::Start(std::string* error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.antialias = EM_FALSE;  // the renderer multisamples itself
    attrs.depth = EM_TRUE;
    attrs.premultipliedAlpha = EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context("#canvas", &attrs);
    if (context_ <= 0) {
        *error = "this browser has no WebGL 2";
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    if (!options_.inputFile.empty()) {
        Result<Script> script = LoadScript(options_.inputFile);
        if (!script) {
            *error = script.Error().message;
            return false;
        }
        script_ = std::make_unique<Script>(std::move(script).Value());
        started_ = true;  // a scripted run needs no tap
    }
    return Boot(error);
}

bool PageRunner::MakeRenderer(std::string* error) {
    double box[5];
    zorvi_page_canvas_box(box);
    const FillSettings fill =
        ChooseFillSettings(float(box[4]), options_.msaaSamples, options_.renderScale);
    if (!fillChosen_) {
        fillChosen_ = true;
        fedFrames_ = zorvi_page_fed_frames() != 0;
        scale_.SetLimits(fill.renderScale, 0.25f);
    }
    GlesRendererOptions r;
    r.fonts = game_ ? game_->Fonts() : nullptr;
    r.msaaSamples = fill.msaaSamples;
    r.renderScale = fill.renderScale;
    r.shadows = options_.shadows;
    renderer_ = GlesRenderer::Create(r, error);
    if (renderer_) {
        ApplyRenderScale();
        // The page (and its tests) can tell which shadows the address's options gave.
        zorvi_page_event("shadows", renderer_->ShadowMapOn() ? "map" : "blob");
    }
    return renderer_ != nullptr;
}

void PageRunner::ApplyRenderScale() {
    if (!renderer_) return;
    const int choice = game_
                           ? Prefs::Of(game_->GetEngine()).GetInt(kRenderScaleKey, kRenderScaleAuto)
                           : kRenderScaleAuto;
    const float wanted = RenderScaleOfChoice(choice).value_or(scale_.Scale());
    if (renderer_->RenderScale() != wanted) renderer_->SetRenderScale(wanted);
    if (game_) {
        Engine& engine = game_->GetEngine();
        if (engine.Screen().renderScale != renderer_->RenderScale())
            engine.SetRenderScale(renderer_->RenderScale());
    }
}

void PageRunner::TimeFrame() {
    // Only frames of a running game count: held behind the tap, away or ended, the clock's gap
    // is no frame of the display.
    const bool counting = started_ && loop_ && !loop_->ApplicationPaused() && !done_;
    const double now = Now();
    if (!counting) {
        if (lastFrame_ >= 0) scale_.Restart();
        lastFrame_ = -1;
        return;
    }
    if (lastFrame_ >= 0 && !fedFrames_) FrameTook(now - lastFrame_);
    lastFrame_ = now;
}

bool PageRunner::Boot(std::string* error) {
    game_ = factory_();
    Engine& engine = game_->GetEngine();
    if (!renderer_ && !lost_ && !MakeRenderer(error)) return false;
    if (renderer_) game_->AttachRenderer(renderer_.get());
    if (script_) player_ = std::make_unique<ScriptPlayer>(engine, *script_);
    SyncCanvas();
    engine.LoadScene(options_.scene);
    engine.Tick();  // the boot tick
    if (engine.ActiveSceneName().empty()) {
        *error = "the scene " + options_.scene + " could not be loaded (see the log)";
        return false;
    }
    // A scripted run ends with its script, as a headless one does; --ticks counts only there.
    LiveLoopOptions live;
    live.ticks = script_ ? options_.ticks : std::nullopt;
    live.endWithScript = true;
    live.script = player_.get();
    loop_ = std::make_unique<LiveLoop>(engine, *this, live);
    loop_->SetHeld(!started_);
    return true;
}

void PageRunner::SyncCanvas() {
    double box[5];
    zorvi_page_canvas_box(box);
    int w, h;
    if (!options_.inputFile.empty()) {
        w = options_.width;
        h = options_.height;
    } else {
        w = BufferPixels(box[2], box[4]);
        h = BufferPixels(box[3], box[4]);
    }
    mapping_.cssLeft = box[0];
    mapping_.cssTop = box[1];
    mapping_.cssWidth = box[2] > 0 ? box[2] : 1;
    mapping_.cssHeight = box[3] > 0 ? box[3] : 1;
    if (w != mapping_.bufferWidth || h != mapping_.bufferHeight) {
        emscripten_set_canvas_element_size("#canvas", w, h);
        mapping_.bufferWidth = w;
        mapping_.bufferHeight = h;
    }
    if (game_) {
        Engine& engine = game_->GetEngine();
        if (engine.Screen().width != w || engine.Screen().height != h) engine.SetScreenSize(w, h);
        // A scripted run lays out as it would anywhere: no notch.
        if (options_.inputFile.empty()) {
            double css[4];
            zorvi_page_safe_insets(css);
            const double sx = double(w) / mapping_.cssWidth, sy = double(h) / mapping_.cssHeight;
            SafeInsets in{float(css[0] * sx), float(css[1] * sx), float(css[2] * sy),
                          float(css[3] * sy)};
            if (!(in == engine.Screen().safe)) engine.SetSafeInsets(in);
        }
    }
}

void PageRunner::Fail(const std::string& message) {
    std::fprintf(stderr, "zorvi: %s\n", message.c_str());
    zorvi_page_event("error", message.c_str());
    done_ = true;
}

void PageRunner::Finish() {
    done_ = true;
    Engine& engine = game_->GetEngine();
    bool ok = player_->Faults() == 0;
    if (!options_.dumpFile.empty()) ok = WriteStateDump(engine, options_.dumpFile) && ok;
    zorvi_page_event("done", ok ? "0" : "2");
}

void PageRunner::Draw() {
    Engine& engine = game_->GetEngine();
    zorvi_page_frame(double(engine.Clock().tick), mapping_.bufferWidth, mapping_.bufferHeight,
                     engine.ActiveSceneName().c_str(), engine.Clock().timeScale > 0 ? 1 : 0);
}

void PageRunner::Frame() {
    TimeFrame();
    // A hidden page runs nothing: no tick, no pad read.
    if (done_ || !loop_ || loop_->ApplicationPaused()) return;
    // A settings page may have fixed the scale, or set it free, since the last frame.
    ApplyRenderScale();
    if (game_->GetEngine().QuitRequested()) {
        // A page cannot close: quitting starts over in the first scene, with its own GL objects.
        loop_.reset();
        game_.reset();
        renderer_.reset();
        std::string error;
        if (!Boot(&error)) return Fail(error);
        Away();
    }
    // Behind the tap-to-start overlay the loop draws the first frame and then waits.
    if (loop_->Frame() == LiveFrame::Ended && player_) Finish();
}

void PageRunner::Touch(int kind, long identifier, double x, double y) {
    if (!game_ || script_) return;
    const glm::vec2 p = mapping_.ToEngine(x + mapping_.cssLeft, y + mapping_.cssTop);
    switch (kind) {
        case 0:
            if (auto id = fingers_.Begin(identifier)) Queue(InputEvent::TouchDown(*id, p.x, p.y));
            break;
        case 1:
            if (auto id = fingers_.Find(identifier)) Queue(InputEvent::TouchMove(*id, p.x, p.y));
            break;
        case 2:
            if (auto id = fingers_.End(identifier)) Queue(InputEvent::TouchUp(*id));
            break;
        case 3:
            if (auto id = fingers_.End(identifier)) Queue(InputEvent::TouchCancel(*id));
            break;
    }
}

void PageRunner::KeepEnd() {
    // A touch whose end never came (a lost event, a page that missed it) must not hold a
    // control down for ever.
    for (long identifier : fingers_.Active()) {
        if (std::find(kept_.begin(), kept_.end(), identifier) != kept_.end()) continue;
        if (auto id = fingers_.End(identifier); id && game_ && !script_)
            Queue(InputEvent::TouchCancel(*id));
    }
}

void PageRunner::Mouse(int type, const EmscriptenMouseEvent& e) {
    if (!game_ || script_) return;
    const glm::vec2 p = mapping_.ToEngine(double(e.clientX), double(e.clientY));
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e.button != 0 || mouseDown_) return;
            mouseDown_ = true;
            Queue(InputEvent::TouchDown(0, p.x, p.y));
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (mouseDown_) Queue(InputEvent::TouchMove(0, p.x, p.y));
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e.button != 0 || !mouseDown_) return;
            mouseDown_ = false;
            Queue(InputEvent::TouchUp(0));
            break;
    }
}

bool PageRunner::Key(int type, const EmscriptenKeyboardEvent& e) {
    const std::string name = EngineKeyName(e.key);
    if (name.empty() || !game_ || script_) return false;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (!e.repeat) Queue(InputEvent::KeyDown(name));
    } else {
        Queue(InputEvent::KeyUp(name));
    }
    return KeepsKeyFromBrowser(name);
}

void PageRunner::ReadPads() {
    if (script_) return;
    constexpr int kStride = 9;
    double raw[WebGamepads::kMaxPads * kStride];
    const int count =
        std::clamp(zorvi_page_read_pads(raw, WebGamepads::kMaxPads), 0, WebGamepads::kMaxPads);
    const auto whole = [](double v, double most) {
        return std::isfinite(v) ? std::clamp(v, 0.0, most) : 0.0;
    };
    std::vector<PadReading> readings(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double* r = raw + i * kStride;
        PadReading& pad = readings[size_t(i)];
        pad.index = r[0];
        pad.standard = r[1] != 0;
        pad.buttonCount = int(whole(r[2], 1024));
        pad.axisCount = int(whole(r[3], 1024));
        pad.pressed = uint32_t(whole(r[4], 4294967295.0));
        for (int a = 0; a < 4; ++a) pad.axes[size_t(a)] = r[5 + a];
    }
    std::vector<InputEvent> events;
    const bool pressed = pads_.Update(readings, events);
    // A player with only a pad must get past the tap to start too.
    if (pressed && !started_) zorvi_page_event("padpress", "");
    for (InputEvent& e : events) Queue(std::move(e));
}

void PageRunner::FocusLost() {
    fingers_.Clear();
    if (!script_) {
        std::vector<InputEvent> events;
        pads_.ReleaseAll(events);
        if (game_)
            for (InputEvent& e : events) Queue(std::move(e));
    }
    mouseDown_ = false;
    if (game_ && !script_) Queue(InputEvent::FocusLost());
}

void PageRunner::Visibility(bool hidden) {
    hidden_ = hidden;
    Away();
}

void PageRunner::Portrait(bool portrait) {
    portrait_ = portrait;
    Away();
}

void PageRunner::Away() {
    // A scripted run plays its script to the end, seen or not.
    const bool away = hidden_ || portrait_;
    if (script_ || !loop_ || away == loop_->ApplicationPaused()) return;
    if (away) FocusLost();
    // While away nothing ticks, and the time away is not owed on return; coming back from play
    // opens the pause menu.
    loop_->SetApplicationPaused(away);
}

void PageRunner::ContextLost() {
    lost_ = true;
    // The old objects died with the context; the renderer's deletes on it are harmless.
    if (game_) game_->AttachRenderer(nullptr);
    renderer_.reset();
    zorvi_page_event("contextlost", "");
}

void PageRunner::ContextRestored() {
    lost_ = false;
    emscripten_webgl_make_context_current(context_);
    std::string error;
    if (!MakeRenderer(&error)) return Fail("cannot restore the renderer: " + error);
    // Meshes and textures are uploaded again on first use by the new renderer.
    if (game_) game_->AttachRenderer(renderer_.get());
    zorvi_page_event("contextrestored", "");
}

void FrameThunk(void*) {
    // A fault escaping a tick must not leave the page dead silently.
    try {
        gPageRunner->Frame();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorvi: %s\n", e.what());
        zorvi_page_event("error", e.what());
        emscripten_cancel_main_loop();
    }
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    gPageRunner->Mouse(type, *e);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN;  // no text selection by dragging
}
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    return gPageRunner->Key(type, *e);
}
EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
    gPageRunner->FocusLost();
    return EM_FALSE;
}
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    gPageRunner->Visibility(e->hidden);
    return EM_FALSE;
}
EM_BOOL OnContextLost(int, const void*, void*) {
    gPageRunner->ContextLost();
    return EM_TRUE;  // asks the browser to restore it
}
EM_BOOL OnContextRestored(int, const void*, void*) {
    gPageRunner->ContextRestored();
    return EM_TRUE;
}

}  // namespace

void ShowPageError(const std::string& message) {
    zorvi_page_event("error", message.c_str());
}

int StartWeb(WebGameFactory factory, const WebRunOptions& options) {
    static PageRunner pageRunner(std::move(factory), options);
    gPageRunner = &pageRunner;
    std::string error;
    bool ok = false;
    try {
        ok = pageRunner.Start(&error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!ok) {
        std::fprintf(stderr, "zorvi: %s\n", error.c_str());
        zorvi_page_event("error", error.c_str());
        return 1;
    }
    const char* canvas = "#canvas";
    zorvi_page_listen_touches();
    emscripten_set_mousedown_callback(canvas, nullptr, true, OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnBlur);
    emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
    emscripten_set_webglcontextlost_callback(canvas, nullptr, true, OnContextLost);
    emscripten_set_webglcontextrestored_callback(canvas, nullptr, true, OnContextRestored);
    zorvi_page_event("ready", "");
    emscripten_set_main_loop_arg(FrameThunk, nullptr, 0, false);
    return 0;
}

}  // namespace zorvi

// The page's and the browser tests' way in.
extern "C" {

// One changed touch point: kind 0 start, 1 move, 2 end, 3 cancel; CSS pixels on the canvas.
EMSCRIPTEN_KEEPALIVE void zorvi_web_touch(int kind, int identifier, double x, double y) {
    if (zorvi::gPageRunner) zorvi::gPageRunner->Touch(kind, identifier, x, y);
}

// -1 begins the list of touches still down, 0 adds one, 1 ends it.
EMSCRIPTEN_KEEPALIVE void zorvi_web_touch_keep(int step, int identifier) {
    if (!zorvi::gPageRunner) return;
    if (step < 0)
        zorvi::gPageRunner->KeepBegin();
    else if (step == 0)
        zorvi::gPageRunner->Keep(identifier);
    else
        zorvi::gPageRunner->KeepEnd();
}

// The tap on "tap to start": the game runs from the next frame.
EMSCRIPTEN_KEEPALIVE void zorvi_web_start() {
    if (zorvi::gPageRunner) zorvi::gPageRunner->Unlock();
}

// Writes the state dump to `file` in the page's file system; 1 when written.
EMSCRIPTEN_KEEPALIVE int zorvi_web_dump(const char* file) {
    zorvi::Engine* engine = zorvi::gPageRunner ? zorvi::gPageRunner->GetEngine() : nullptr;
    return engine && zorvi::WriteStateDump(*engine, file) ? 1 : 0;
}

// "x y": the CSS point of the centre of the user-interface object at `path`; "" if none.
EMSCRIPTEN_KEEPALIVE const char* zorvi_web_css_point(const char* path) {
    static std::string text;
    text.clear();
    zorvi::Engine* engine = zorvi::gPageRunner ? zorvi::gPageRunner->GetEngine() : nullptr;
    zorvi::Object* object = engine ? engine->FindByPath(path) : nullptr;
    if (!object) return text.c_str();
    const zorvi::Vec2 p = engine->ScreenPointOf(*object);
    const zorvi::CanvasMapping& m = zorvi::gPageRunner->Mapping();
    const double x = m.cssLeft + p.x * m.cssWidth / m.bufferWidth;
    const double y = m.cssTop + (m.bufferHeight - p.y) * m.cssHeight / m.bufferHeight;
    text = std::to_string(x) + " " + std::to_string(y);
    return text.c_str();
}

// 1 while the page is held upright (the turn-your-phone card shows), 0 when it is not.
EMSCRIPTEN_KEEPALIVE void zorvi_web_portrait(int portrait) {
    if (zorvi::gPageRunner) zorvi::gPageRunner->Portrait(portrait != 0);
}

// A display frame that took `seconds`, where the page was opened with ZORVI_PAGE.fedFrames: the
// browser tests time frames so, as the page's clock does otherwise.
EMSCRIPTEN_KEEPALIVE void zorvi_web_frame_seconds(double seconds) {
    if (zorvi::gPageRunner) zorvi::gPageRunner->FeedFrame(seconds);
}

// The fraction of the canvas's pixels the picture is drawn with now; 0 with no renderer.
EMSCRIPTEN_KEEPALIVE double zorvi_web_render_scale() {
    return zorvi::gPageRunner ? zorvi::gPageRunner->DrawnScale() : 0.0;
}

// The phone's back gesture, as the page catches it in its history: Back in a menu, a pause in
// play (the game decides which).
EMSCRIPTEN_KEEPALIVE void zorvi_web_back() {
    if (zorvi::gPageRunner) zorvi::gPageRunner->Back();
}

// 1 when the user-interface object at `path` is shown (the page shows its Install button over
// the title menu only).
EMSCRIPTEN_KEEPALIVE int zorvi_web_shown(const char* path) {
    zorvi::Engine* engine = zorvi::gPageRunner ? zorvi::gPageRunner->GetEngine() : nullptr;
    zorvi::Object* object = engine ? engine->FindByPath(path) : nullptr;
    return object && object->ActiveInHierarchy() ? 1 : 0;
}

// The master volume the sound plays at now (0 to 1).
EMSCRIPTEN_KEEPALIVE double zorvi_web_master_volume() {
    zorvi::Engine* engine = zorvi::gPageRunner ? zorvi::gPageRunner->GetEngine() : nullptr;
    return engine ? zorvi::AudioListener::Volume(*engine) : 1.0;
}

// Stores a float setting through the game's own preference store, as a settings screen does.
EMSCRIPTEN_KEEPALIVE void zorvi_web_set_float(const char* key, double value) {
    if (zorvi::Engine* engine = zorvi::gPageRunner ? zorvi::gPageRunner->GetEngine() : nullptr)
        zorvi::Prefs::Of(*engine).SetFloat(key, float(value));
}

// Stores an integer setting the same way (a drop-down's index).
EMSCRIPTEN_KEEPALIVE void zorvi_web_set_int(const char* key, int value) {
    if (zorvi::Engine* engine = zorvi::gPageRunner ? zorvi::gPageRunner->GetEngine() : nullptr)
        zorvi::Prefs::Of(*engine).SetInt(key, value);
}

// Ends the run, as a window's closing would: the page starts a fresh game in its first scene.
EMSCRIPTEN_KEEPALIVE void zorvi_web_quit() {
    if (zorvi::gPageRunner) zorvi::gPageRunner->RequestQuit();
}

}  // extern "C"
