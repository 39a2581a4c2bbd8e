// Watching a fight again, in the game itself: the replay runs in a game of its own (a store in
// memory seeded from the replay's settings, no fights kept), so the player's high score,
// settings and kept fights never change, and the game it was opened from waits as it was. Its
// controls (1x, 2x, 4x and BACK) are drawn over it and take the window's fingers and keys; the
// replayed run hears nothing but its file. Shared by the desktop window and the browser page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/live/LiveLoop.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/Renderer.h"

namespace zorvi {

class Game;
struct Replay;

class FightViewer final : public LiveHost {
public:
    /// What the end of the fight does: WATCH goes back to the card; a shared link, which has no
    /// card to go back to, offers to play.
    enum class AtEnd { Back, OfferPlay };

    /// `game` runs `replay` (made with Options::replay); `window` is the runner's clock, drawing
    /// and swap; `poll` hands the window's events to Handle and says false once it is closed.
    /// Boots the replay's first scene at once.
    FightViewer(std::unique_ptr<Game> game, std::unique_ptr<Renderer> renderer,
                std::shared_ptr<const Replay> replay, LiveHost& window, std::function<bool()> poll,
                AtEnd atEnd);
    ~FightViewer() override;

    /// One display frame; false once it is done: BACK, Escape or Backspace, PLAY, the end of
    /// the fight when it goes back, or the window closed (`Closed`).
    bool Frame();
    /// An event from the window, in the replay's screen pixels: only the controls take it.
    void Handle(const InputEvent& event);

    /// Whether the last frame ran ticks (a loop may wait a little otherwise).
    bool Ran() const { return ran_; }
    int Speed() const { return speed_; }
    void SetSpeed(int speed);
    bool FightOver() const { return over_; }
    bool Closed() const { return closed_; }
    Game& GetGame() { return *game_; }
    /// The control under a point, by its label ("1x", "2x", "4x", "BACK", "PLAY"); "" for none.
    std::string ControlAt(float x, float y) const;
    /// The centre of a control by its label, in screen pixels (tests tap it).
    bool CentreOf(const std::string& label, float* x, float* y) const;

    // Its own loop's host: the window's clock run at the chosen speed, the window's drawing.
    double Now() override;
    bool Poll(LiveLoop& loop) override;
    bool CanDraw() override { return window_.CanDraw(); }
    void Swap() override { window_.Swap(); }

private:
    struct Control {
        std::string label;
        PixelRect rect;
    };
    std::vector<Control> Controls() const;
    void Draw(RenderFrame& frame) const;
    void Press(const std::string& label);

    std::unique_ptr<Game> game_;
    std::unique_ptr<Renderer> renderer_;
    std::shared_ptr<const Replay> replay_;
    LiveHost& window_;
    std::function<bool()> poll_;
    AtEnd atEnd_;
    std::unique_ptr<ScriptPlayer> script_;
    std::unique_ptr<LiveLoop> loop_;
    int speed_ = 1;
    double clock_ = 0, lastWindow_ = 0;
    bool over_ = false;
    bool done_ = false;
    bool closed_ = false;
    bool redraw_ = false;
    bool ran_ = false;
};

}  // namespace zorvi
