// What the game-over card's WATCH and SHARE ask of the window or the page (HostButton): the
// last fight's replay, to watch it again or put it in a link, and a line on the screen that
// says what came of it, or why it is off. Outside the simulation: nothing here changes a run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zorvi {

class Game;
struct Replay;

class CardActions {
public:
    /// How this window or page shares a link's fragment ("#replay=..."): false and `said`
    /// when it could not; `said` otherwise says where it went ("on the clipboard").
    using ShareFn = std::function<bool(const std::string& fragment, std::string* said)>;

    /// Answers "watch" and "share" for `game`, and draws its notices over it.
    CardActions(Game& game, ShareFn share);
    ~CardActions();

    /// True once after WATCH was pressed with a fight to watch; `replay` is that fight.
    bool TakeWatch(std::shared_ptr<const Replay>* replay);
    /// A line over the game for a few seconds.
    void Notice(std::string text);
    const std::string& LastNotice() const { return notice_; }

private:
    void Watch();
    void Share();

    Game& game_;
    ShareFn share_;
    std::shared_ptr<const Replay> asked_;
    std::string notice_;
    std::int64_t noticeUntil_ = 0;
};

}  // namespace zorvi
