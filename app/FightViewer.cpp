/*
 * Plays a recorded fight through a live loop of its own, with this object standing as the loop's
 * host so that it can scale the clock and watch for the window closing. The caller repeats Frame
 * until it returns false, while the poll callback feeds events to Handle, which changes the speed
 * or ends the viewing. Three flags carry the state: over_ means the fight has stopped ticking,
 * done_ that the viewer should go, and closed_ that the window went too. Controls lays out the
 * buttons for both drawing and hit testing, so the two agree.
 */
#include "app/FightViewer.h"

#include <algorithm>

#include "app/Game.h"
#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/replay/ReplayFile.h"

namespace zorvi {

namespace {
const glm::vec4 kBar{0.05f, 0.06f, 0.1f, 0.72f};
const glm::vec4 kKey{0.86f, 0.89f, 0.95f, 1.0f};
const glm::vec4 kChosen{0.25f, 0.55f, 0.95f, 1.0f};
const glm::vec4 kDark{0.13f, 0.15f, 0.19f, 1.0f};
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Each speed must stay a single digit, because Press reads it back from the first character of the
// label.
constexpr int kSpeeds[] = {1, 2, 4};
}  // namespace

FightViewer::FightViewer(std::unique_ptr<Game> game, std::unique_ptr<Renderer> renderer,
                         std::shared_ptr<const Replay> replay, LiveHost& window,
                         std::function<bool()> poll, AtEnd atEnd)
    : game_(std::move(game)),
      renderer_(std::move(renderer)),
      replay_(std::move(replay)),
      window_(window),
      poll_(std::move(poll)),
      atEnd_(atEnd) {
    Engine& engine = game_->GetEngine();
    // The replayed run's own quit (its fight has ended) ends the watching, never a run.
    engine.SetQuitHandler([this] { over_ = true; });
    if (renderer_) game_->AttachRenderer(renderer_.get());
    game_->AddOverlay([this](Engine&, RenderFrame& frame) { Draw(frame); });
    // Value is taken unchecked, so the replay's input must already have been found to parse. The
    // player is attached before the scene loads and the boot tick runs.
    script_ = std::make_unique<ScriptPlayer>(engine, ParseScript(replay_->input).Value());
    engine.LoadScene(replay_->scene);
    engine.Tick();  // the boot tick
    // Read after the boot, so that the time spent loading does not count as playing time.
    lastWindow_ = window_.Now();
    LiveLoopOptions live;
    live.script = script_.get();
    live.endWithScript = true;
    loop_ = std::make_unique<LiveLoop>(engine, *this, live);
    // A scene that did not load leaves nothing to play, and the first Frame returns false.
    if (engine.ActiveSceneName().empty()) over_ = done_ = true;
}

FightViewer::~FightViewer() {
    // Its textures go before its renderer does.
    game_->AttachRenderer(nullptr);
    // The loop holds the engine and the script player, so it goes before the game that owns the
    // engine.
    loop_.reset();
    game_.reset();
    renderer_.reset();
}

// Adds up scaled steps instead of scaling the total, so a new speed counts only from the last
// reading on. After 10 s at 1x, a further 0.5 s at 4x gives 12; multiplying the whole time would
// leap to 42.
double FightViewer::Now() {
    const double now = window_.Now();
    clock_ += (now - lastWindow_) * speed_;
    lastWindow_ = now;
    return clock_;
}

bool FightViewer::Poll(LiveLoop&) {
    if (poll_ && !poll_()) closed_ = done_ = true;
    return !closed_;
}

void FightViewer::SetSpeed(int speed) {
    // Any other number, such as 3, leaves the speed as it was.
    if (std::find(std::begin(kSpeeds), std::end(kSpeeds), speed) == std::end(kSpeeds)) return;
    speed_ = speed;
    // Sound at 2x and 4x would be noise.
    game_->SetMuted(speed_ > 1);
    redraw_ = true;
}

bool FightViewer::Frame() {
    ran_ = false;
    if (done_) return false;
    if (!over_) {
        const LiveFrame frame = loop_->Frame();
        ran_ = frame == LiveFrame::Ran;
        if (frame == LiveFrame::Ended) over_ = true;
        if (closed_) return false;
        // Tests the flag, not the loop's result, because the quit handler may have set it during a
        // frame that still ran ticks.
        if (over_) {
            if (atEnd_ == AtEnd::Back) done_ = true;
            redraw_ = true;
        }
    } else if (poll_ && !poll_()) {
        closed_ = done_ = true;
    }
    // Checked again because a BACK press handled while polling sets done_ partway through this
    // frame.
    if (done_) return false;
    // When the window cannot draw yet, redraw_ stays set and a later frame tries again.
    if (redraw_ && over_ && window_.CanDraw()) {
        // Nothing ticks after the fight: its last picture is drawn again under the new controls.
        redraw_ = false;
        game_->Redraw();
        window_.Swap();
    }
    return true;
}

// Worked out afresh from the screen size on each call. At 1280x720 u is 1 and the row is 3 * 96 +
// 150 + 3 * 12 = 474 wide, so the speed keys start at x 403, 511 and 619, BACK runs from 727 to
// 877, and y is 624.
std::vector<FightViewer::Control> FightViewer::Controls() const {
    const Screen& screen = game_->GetEngine().Screen();
    const float w = float(screen.width), h = float(screen.height);
    // The smaller ratio keeps the row on the screen in either shape, and the floor of 0.5 stops
    // the keys shrinking below half size.
    const float u = std::max(0.5f, std::min(w / 1280.0f, h / 720.0f));
    std::vector<Control> controls;
    if (over_ && atEnd_ == AtEnd::OfferPlay) {
        controls.push_back({"PLAY", {w / 2 - 170 * u, h / 2 - 120 * u, 340 * u, 100 * u}});
        return controls;
    }
    const float bw = 96 * u, bh = 76 * u, gap = 12 * u;
    const float total = 3 * bw + 150 * u + 3 * gap;
    float x = w / 2 - total / 2;
    const float y = h - 20 * u - bh;
    for (int speed : kSpeeds) {
        controls.push_back({std::to_string(speed) + "x", {x, y, bw, bh}});
        x += bw + gap;
    }
    controls.push_back({"BACK", {x, y, 150 * u, bh}});
    return controls;
}

std::string FightViewer::ControlAt(float x, float y) const {
    for (const Control& c : Controls())
        if (x >= c.rect.x && x <= c.rect.x + c.rect.width && y >= c.rect.y &&
            y <= c.rect.y + c.rect.height)
            return c.label;
    return "";
}

bool FightViewer::CentreOf(const std::string& label, float* x, float* y) const {
    for (const Control& c : Controls()) {
        if (c.label != label) continue;
        *x = c.rect.x + c.rect.width / 2;
        *y = c.rect.y + c.rect.height / 2;
        return true;
    }
    return false;
}

void FightViewer::Press(const std::string& label) {
    if (label == "BACK" || label == "PLAY") {
        done_ = true;
    } else if (!label.empty()) {
        // "4x" gives '4' - '0' = 4. An empty label, from a touch beside the controls, does
        // nothing.
        SetSpeed(label[0] - '0');
    }
}

void FightViewer::Handle(const InputEvent& event) {
    switch (event.type) {
        case InputEventType::TouchDown:
            Press(ControlAt(event.position.x, event.position.y));
            break;
        case InputEventType::KeyDown:
            if (event.key == "escape" || event.key == "backspace")
                done_ = true;
            else if (event.key == "1" || event.key == "2" || event.key == "4")
                SetSpeed(event.key[0] - '0');
            else if (over_ && (event.key == "return" || event.key == "space"))
                done_ = true;
            break;
        default:
            break;
    }
}

void FightViewer::Draw(RenderFrame& frame) const {
    const Screen& screen = game_->GetEngine().Screen();
    const float u = std::max(0.5f, std::min(screen.width / 1280.0f, screen.height / 720.0f));
    const auto controls = Controls();
    if (controls.empty()) return;
    if (over_ && atEnd_ == AtEnd::OfferPlay) {
        const PixelRect& r = controls[0].rect;
        frame.AddQuad({0, 0, float(screen.width), float(screen.height)},
                      {0.03f, 0.04f, 0.08f, 0.55f});
        frame
            .AddText("That was a shared fight. Your turn?",
                     {0, r.y + r.height + 30 * u, float(screen.width), 60 * u}, 40 * u, kWhite,
                     HAlign::Centre, VAlign::Middle)
            .bold = true;
    } else {
        const PixelRect& first = controls.front().rect;
        const PixelRect& last = controls.back().rect;
        const float pad = 10 * u;
        // The bar reaches 170 units further left than the keys to make room for the REPLAY label:
        // at 1280x720 it spans x 223 to 887.
        frame.AddQuad({first.x - pad - 170 * u, first.y - pad,
                       last.x + last.width - first.x + 2 * pad + 170 * u, first.height + 2 * pad},
                      kBar, 18 * u);
        frame
            .AddText("REPLAY", {first.x - 170 * u, first.y, 160 * u, first.height}, 34 * u, kWhite,
                     HAlign::Centre, VAlign::Middle)
            .bold = true;
    }
    for (const Control& c : controls) {
        // BACK and PLAY cannot match a speed label, so they keep the plain colours.
        const bool chosen = c.label == std::to_string(speed_) + "x";
        frame.AddQuad(c.rect, chosen ? kChosen : kKey, 14 * u);
        frame
            .AddText(c.label, c.rect, (c.label == "PLAY" ? 48 : 34) * u, chosen ? kWhite : kDark,
                     HAlign::Centre, VAlign::Middle)
            .bold = true;
    }
}

}  // namespace zorvi
