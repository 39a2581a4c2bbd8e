#include "app/replay/FightRecorder.h"

#include <cstdio>

#include "app/replay/GameReplay.h"
#include "combat/ScoreBar.h"
#include "enemies/EnemyCtrl.h"
#include "platform/backends/headless/Script.h"
#include "platform/storage/PreferenceStore.h"
#include "player/ZorviCtrl.h"

namespace zorvi {

namespace {
constexpr const char* kLogSource = "replays";
// The input's share of what a replay may unpack to, the rest left for the other members.
constexpr std::size_t kMaxInputBytes = Replay::kMaxUnpackedBytes - (std::size_t(64) << 10);

// The script line of an event, or nothing for one a script could not give back as it was (a
// key's virtual finger, which the replayed key makes again; a finger id out of a script's
// range).
std::optional<std::string> LineOf(std::int64_t tick, InputEvent event) {
    if (event.keyFinger) return std::nullopt;
    // As the input keeps it: key names in lower case.
    for (char& c : event.key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    std::string line = std::to_string(tick) + ' ' + FormatInputEvent(event) + '\n';
    const Result<Script> back = ParseScript(line);
    if (!back || back->commands.size() != 1 ||
        back->commands[0].kind != ScriptCommand::Kind::Event || !(back->commands[0].event == event))
        return std::nullopt;
    return line;
}
}  // namespace

FightRecorder::FightRecorder(Engine& engine, PreferenceStore& store,
                             std::unique_ptr<ReplayStorage> kept, std::string assetsDir)
    : engine_(engine), store_(&store), kept_(std::move(kept)), assetsDir_(std::move(assetsDir)) {
    engine_.Input().SetQueueListener([this](const InputEvent& e) { Heard(e); });
}

FightRecorder::FightRecorder(Engine& engine, std::shared_ptr<const Replay> replay)
    : engine_(engine), replaying_(std::move(replay)) {}

// The engine, and the listener its input holds, go first (Game tears the engine down before its
// services), so there is nothing to undo here.
FightRecorder::~FightRecorder() = default;

void FightRecorder::Heard(const InputEvent& event) {
    if (!inFight_ || replaying_) return;
    // Whatever is queued now is taken by the next tick's input phase.
    const std::int64_t tick = engine_.Clock().tick + 1 - startTick_;
    if (tick < 1 || tick > Replay::kMaxTicks || overflow_) return;
    if (auto line = LineOf(tick, event)) Append(*line);
}

void FightRecorder::Append(const std::string& line) {
    if (overflow_) return;
    recording_.input += line;
    // More input than a replay may hold is not kept, nor held in memory.
    if (recording_.input.size() > kMaxInputBytes) {
        overflow_ = true;
        recording_.input.clear();
        recording_.input.shrink_to_fit();
    }
}

void FightRecorder::InputPhase(Engine& engine) {
    if (!inFight_ || replaying_) return;
    const Screen& screen = engine.Screen();
    const std::string tick = std::to_string(engine.Clock().tick - startTick_);
    if (screen.width != width_ || screen.height != height_) {
        width_ = screen.width;
        height_ = screen.height;
        Append(tick + " size " + std::to_string(width_) + ' ' + std::to_string(height_) + '\n');
    }
    if (!(screen.safe == insets_)) {
        // A phone turned over moves its notch to the other side.
        insets_ = screen.safe;
        char line[160];
        std::snprintf(line, sizeof line, " insets %.9g %.9g %.9g %.9g\n", double(insets_.left),
                      double(insets_.right), double(insets_.top), double(insets_.bottom));
        Append(tick + line);
    }
}

void FightRecorder::SceneLoading(Engine& engine, const std::string& scene) {
    if (replaying_) {
        if (!restored_) {
            // Where the recording run stood as this same load began.
            engine.RestoreRunState(replaying_->start);
            restored_ = true;
            Begin(engine);
        } else if (inFight_) {
            End(engine, scene == replaying_->scene ? FightEnd::Retry : FightEnd::Quit);
        }
        return;
    }
    if (inFight_) End(engine, scene == replays::kFightScene ? FightEnd::Retry : FightEnd::Quit);
    if (scene == replays::kFightScene) Begin(engine);
}

void FightRecorder::Begin(Engine& engine) {
    inFight_ = true;
    tally_ = Tally{};
    player_ = nullptr;
    scoreBar_ = nullptr;
    lookedUp_ = false;
    startTick_ = engine.Clock().tick;
    if (replaying_) return;
    recording_ = Replay{};
    overflow_ = false;
    recording_.gameVersion = replays::kGameVersion;
    recording_.seed = engine.Config().seed;
    recording_.scene = replays::kFightScene;
    recording_.width = width_ = engine.Screen().width;
    recording_.height = height_ = engine.Screen().height;
    recording_.insets = insets_ = engine.Screen().safe;
    recording_.start = engine.SaveRunState();
    recording_.settings = replays::SettingsOf(*store_);
}

void FightRecorder::Watch(Engine& engine) {
    if (!lookedUp_) {
        // Once a fight: the scene's own character and score bar, as its load made them.
        lookedUp_ = true;
        player_ = engine.FindObjectOfType<ZorviCtrl>();
        scoreBar_ = engine.FindObjectOfType<ScoreBar>();
    }
    if (const ScoreBar* bar = scoreBar_.Get()) tally_.score = bar->score;
}

void FightRecorder::EndOfTick(Engine& engine) {
    if (!inFight_) return;
    Watch(engine);
    tally_.ticks = engine.Clock().tick - startTick_;
    const ZorviCtrl* player = player_.Get();
    const Object* card = player ? player->gameOverScreen.Get() : nullptr;
    if (card && card->ActiveInHierarchy()) {
        End(engine, FightEnd::GameOver);
    } else if (replaying_ && tally_.ticks >= replaying_->Ticks()) {
        End(engine, FightEnd::Unfinished);
    } else if (!replaying_ && tally_.ticks >= Replay::kMaxTicks) {
        // An hour is all a replay holds: what came so far is kept.
        End(engine, FightEnd::Unfinished);
    }
}

void FightRecorder::ObjectDestroyed(Object& object) {
    if (!inFight_) return;
    if (const auto* enemy = object.GetComponent<EnemyCtrl>(); enemy && enemy->life <= 0)
        ++tally_.kills;
    // The score as the scene goes, points of its last tick included.
    if (const auto* bar = object.GetComponent<ScoreBar>(); bar && bar == scoreBar_.Get())
        tally_.score = bar->score;
}

void FightRecorder::End(Engine& engine, FightEnd how) {
    inFight_ = false;
    tally_.ended = how;
    tally_.ticks = engine.Clock().tick - startTick_;
    if (replaying_) {
        engine.Quit();
        return;
    }
    Keep(engine);
}

ReplayKeeper* FightRecorder::Keeper(std::string* error) {
    if (!keeper_ && kept_) {
        auto rules = replays::RulesFor(assetsDir_, error);
        if (!rules) return nullptr;
        keeper_ = std::make_unique<ReplayKeeper>(std::move(kept_), std::move(*rules));
    }
    return keeper_.get();
}

void FightRecorder::Keep(Engine& engine) {
    lastKept_.clear();
    lastReplay_.clear();
    lastReplayFault_.clear();
    // A fight that ends in the tick it began (a second load at once) has nothing to watch.
    if (tally_.ticks < 1) {
        lastReplayFault_ = "the fight lasted no tick";
        return;
    }
    const bool keeping = kept_ || keeper_;
    auto say = [&](const std::string& message) {
        lastReplayFault_ = message;
        if (keeping)
            engine.Log().Write(LogKind::Warning, kLogSource, "this fight is not kept: " + message);
    };
    std::string error;
    const auto rules = replays::RulesFor(assetsDir_, &error);
    if (!rules) return say(error);
    if (overflow_)
        return say("its input is more than the " + std::to_string(kMaxInputBytes) +
                   " bytes a replay may hold");
    recording_.dataHash = rules->dataHash;
    recording_.summary = {tally_.score, tally_.kills, tally_.ended};
    recording_.input += std::to_string(tally_.ticks) + " quit\n";
    if (const auto checked = CheckReplay(recording_, *rules); !checked)
        return say(checked.Error().message);
    std::string bytes = EncodeReplay(recording_);
    recording_ = Replay{};
    if (bytes.size() > Replay::kMaxFileBytes)
        return say("its replay is " + std::to_string(bytes.size()) + " bytes, more than the " +
                   std::to_string(Replay::kMaxFileBytes) + " a replay may have");
    lastReplay_ = std::move(bytes);
    if (!keeping) return;
    if (!Keeper(&error)) {
        engine.Log().Write(LogKind::Warning, kLogSource, "this fight is not kept: " + error);
        return;
    }
    const bool kept = keeper_->Keep(lastReplay_, tally_.score, &lastKept_, &error);
    // Those that no longer replay can never be the best, and are let go in time: say why once.
    for (const std::string& fault : keeper_->TakeFaults())
        engine.Log().Write(LogKind::Warning, kLogSource, "a kept fight does not replay: " + fault);
    if (!kept)
        engine.Log().Write(LogKind::Warning, kLogSource,
                           "this fight is not kept: cannot write it in " +
                               keeper_->Storage().Describe() + ": " + error);
}

}  // namespace zorvi
