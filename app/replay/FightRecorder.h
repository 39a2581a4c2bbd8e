// The fights of the play scene, each from its load to a retry, a quit or the game-over card.
// In a normal run every fight is recorded and kept (ReplayKeeper); in the run of a replay the
// run is put back where its fight began and ended where the fight ends. Either way the fight is
// tallied: score, kills, ticks and how it ended. It only reads the game, never changes it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayShelf.h"

namespace zorvi {

class PreferenceStore;
class ScoreBar;
class ZorviCtrl;

/// Outlives its engine: the engine's input holds a listener into it.
class FightRecorder : public Subsystem {
public:
    /// What a fight came to.
    struct Tally {
        std::int32_t score = 0;
        std::int64_t kills = 0;
        std::int64_t ticks = 0;  // from the load to the end
        FightEnd ended = FightEnd::Unfinished;
    };

    /// Records the fights of a normal run and keeps them in `kept` (null: they are only
    /// tallied). `assetsDir` is the data the replays are made with.
    FightRecorder(Engine& engine, PreferenceStore& store, std::unique_ptr<ReplayStorage> kept,
                  std::string assetsDir);
    /// Replays `replay`'s fight: the first scene load puts the clocks and the random generator
    /// where they were, and the run is asked to quit once the fight has ended.
    FightRecorder(Engine& engine, std::shared_ptr<const Replay> replay);
    ~FightRecorder() override;

    void InputPhase(Engine& engine) override;
    void SceneLoading(Engine& engine, const std::string& scene) override;
    void EndOfTick(Engine& engine) override;
    void ObjectDestroyed(Object& object) override;

    /// The fight under way, or the last one (ticks 0 before any).
    const Tally& Fight() const { return tally_; }
    bool InFight() const { return inFight_; }
    /// What keeps the fights (made at the first use, when the data's hash is worked out); null
    /// when none are kept, or the data cannot be read (`error` says why).
    ReplayKeeper* Keeper(std::string* error = nullptr);
    /// The name the last fight was kept under; empty when it was not kept.
    const std::string& LastKept() const { return lastKept_; }
    /// The replay file of the last fight that ended, kept or not (to watch it again, or share
    /// it); empty when it has none (a replayed run, or a fight that could not be made one:
    /// `LastReplayFault` says why).
    const std::string& LastReplay() const { return lastReplay_; }
    const std::string& LastReplayFault() const { return lastReplayFault_; }

private:
    void Begin(Engine& engine);
    void End(Engine& engine, FightEnd how);
    void Keep(Engine& engine);
    void Heard(const InputEvent& event);
    void Append(const std::string& line);
    void Watch(Engine& engine);

    Engine& engine_;
    PreferenceStore* store_ = nullptr;
    std::unique_ptr<ReplayStorage> kept_;
    std::unique_ptr<ReplayKeeper> keeper_;
    std::string assetsDir_;
    std::shared_ptr<const Replay> replaying_;
    bool restored_ = false;

    bool inFight_ = false;
    Tally tally_;
    std::int64_t startTick_ = 0;
    Replay recording_;
    bool overflow_ = false;  // more input than a replay holds
    int width_ = 0, height_ = 0;
    SafeInsets insets_;
    Ref<ZorviCtrl> player_;
    Ref<ScoreBar> scoreBar_;
    bool lookedUp_ = false;
    std::string lastKept_;
    std::string lastReplay_;
    std::string lastReplayFault_;
};

}  // namespace zorvi
