/*
 * Answers the card's two host actions from the last fight's encoded replay. Watch decodes it and
 * leaves the result waiting until the runner collects it through TakeWatch; Share turns it into a
 * link fragment and hands that to the callback given at construction. Refusals on either path go
 * through Notice, whose text an overlay draws until its tick deadline passes.
 */
#include "app/CardActions.h"

#include <algorithm>

#include "app/Game.h"
#include "app/replay/FightRecorder.h"
#include "app/replay/GameReplay.h"
#include "platform/core/Engine.h"
#include "platform/render/RenderFrame.h"
#include "platform/replay/ReplayLink.h"

namespace zorvi {

namespace {
// Counted in engine ticks, not wall time: at 60 ticks a second, 300 ticks last 5 seconds, and the
// countdown stands still while the game is not ticking.
constexpr std::int64_t kNoticeTicks = 5 * 60;
}

CardActions::CardActions(Game& game, ShareFn share) : game_(game), share_(std::move(share)) {
    Engine& engine = game_.GetEngine();
    engine.SetHostAction("watch", [this] { Watch(); });
    engine.SetHostAction("share", [this] { Share(); });
    game_.AddOverlay([this](Engine& e, RenderFrame& frame) {
        if (notice_.empty() || e.Clock().tick >= noticeUntil_) return;
        const float w = float(e.Screen().width), h = float(e.Screen().height);
        const float u = std::max(0.5f, std::min(w / 1280.0f, h / 720.0f));
        const PixelRect bar{w * 0.1f, 24 * u, w * 0.8f, 64 * u};
        frame.AddQuad(bar, {0.05f, 0.06f, 0.1f, 0.8f}, 16 * u);
        frame.AddText(notice_, bar, 28 * u, {1, 1, 1, 1}, HAlign::Centre, VAlign::Middle);
    });
}

// Both handlers capture this, so they must be taken out before the object goes.
CardActions::~CardActions() {
    Engine& engine = game_.GetEngine();
    engine.SetHostAction("watch", nullptr);
    engine.SetHostAction("share", nullptr);
}

void CardActions::Notice(std::string text) {
    notice_ = std::move(text);
    noticeUntil_ = game_.GetEngine().Clock().tick + kNoticeTicks;
}

void CardActions::Watch() {
    const FightRecorder& fights = game_.Fights();
    if (fights.LastReplay().empty())
        return Notice("WATCH is off: this fight could not be made a replay (" +
                      fights.LastReplayFault() + ")");
    std::string error;
    const auto rules = replays::RulesFor(game_.GetEngine().Config().assetsDir, &error);
    if (!rules) return Notice("WATCH is off: " + error);
    ReplayResult replay = DecodeReplay(fights.LastReplay(), *rules);
    if (!replay) return Notice("WATCH is off: " + replay.Error().message);
    asked_ = std::make_shared<const Replay>(std::move(replay).Value());
}

void CardActions::Share() {
    const FightRecorder& fights = game_.Fights();
    if (fights.LastReplay().empty())
        return Notice("SHARE is off: this fight could not be made a replay (" +
                      fights.LastReplayFault() + ")");
    const std::string fragment = ReplayLinkFragment(fights.LastReplay());
    // The marker does not count towards the limit. The message rounds up: 1025 characters show as
    // (1025 + 1023) / 1024 = 2 KiB.
    const std::size_t chars = fragment.size() - kLinkMarker.size();
    if (chars > kMaxLinkReplayChars)
        return Notice("SHARE is off: this fight is too long for a link (" +
                      std::to_string((chars + 1023) / 1024) + " KiB, a link holds " +
                      std::to_string(kMaxLinkReplayChars / 1024) + " KiB)");
    std::string said;
    if (!share_) return Notice("SHARE is off: nothing here takes a link");
    const bool ok = share_(fragment, &said);
    if (!said.empty()) Notice(ok ? said : "SHARE failed: " + said);
}

// Taking empties the slot, so one press starts one viewing; a second press before that replaces
// the waiting replay.
bool CardActions::TakeWatch(std::shared_ptr<const Replay>* replay) {
    if (!asked_) return false;
    *replay = std::move(asked_);
    asked_ = nullptr;
    return true;
}

}  // namespace zorvi
