// The fights a player has kept: the last ten and the best-scoring one, within a size. Where they
// live is a ReplayStorage: a folder beside the preference file natively (FolderReplayStorage);
// the browser's storage plugs in the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/replay/ReplayFile.h"

namespace zorvi {

/// A flat set of named byte strings that are written once and never changed.
class ReplayStorage {
public:
    virtual ~ReplayStorage() = default;
    /// The names stored now (any names: the keeper picks out its own); false and `error` when
    /// they cannot be listed.
    virtual bool List(std::vector<std::string>* names, std::string* error) = 0;
    virtual std::optional<std::string> Read(const std::string& name, std::string* error) = 0;
    /// Stores `bytes` under a name not yet taken, whole or not at all. False when it could not:
    /// `taken` says whether the name was in use (a second copy of the game got there first).
    virtual bool Create(const std::string& name, std::string_view bytes, bool* taken,
                        std::string* error) = 0;
    virtual bool Remove(const std::string& name, std::string* error) = 0;
    /// Where the replays live, for messages.
    virtual std::string Describe() const = 0;
    /// The most the kept replays may take together here.
    virtual std::size_t MaxKeptBytes() const { return kDefaultMaxKeptBytes; }
    static constexpr std::size_t kDefaultMaxKeptBytes = std::size_t(16) << 20;
};

/// Replays in memory: tests, and builds with nowhere to keep them yet.
class MemoryReplayStorage final : public ReplayStorage {
public:
    bool List(std::vector<std::string>* names, std::string* error) override;
    std::optional<std::string> Read(const std::string& name, std::string* error) override;
    bool Create(const std::string& name, std::string_view bytes, bool* taken,
                std::string* error) override;
    bool Remove(const std::string& name, std::string* error) override;
    std::string Describe() const override { return "memory"; }
    std::size_t MaxKeptBytes() const override { return maxKeptBytes; }

    std::map<std::string, std::string> items;
    std::size_t maxKeptBytes = kDefaultMaxKeptBytes;
    bool failWrites = false;  // every Create fails, as a full disk would
};

/// Keeps fights: every new one, then lets go of what is neither among the last kLastKept nor
/// the best-scoring (the earliest of equal scores), oldest first while the kept ones together
/// are larger than the storage's MaxKeptBytes (never the newest, never the best). It touches only
/// names of its own form, "fight-NNNNNN.zorvi-replay", numbered upwards.
class ReplayKeeper {
public:
    static constexpr std::size_t kLastKept = 10;

    /// `rules` say which kept replays still replay: only those can be the best.
    ReplayKeeper(std::unique_ptr<ReplayStorage> storage, ReplayRules rules);

    struct Entry {
        std::string name;
        std::uint64_t number = 0;
        std::size_t bytes = 0;
        std::optional<std::int32_t> score;  // none when it does not replay in this game
        std::string fault;                  // why it does not: unreadable, or refused
    };

    /// Keeps an encoded replay whose fight scored `score`; false and `error` when it could not
    /// be written (nothing kept is let go then). `name` says where it went.
    bool Keep(const std::string& bytes, std::int32_t score, std::string* name, std::string* error);
    /// What is kept, oldest first; false and `error` when the storage cannot be listed.
    bool Kept(std::vector<Entry>* entries, std::string* error);

    /// The kept replays found not to replay since the last call, each once: "NAME: why".
    std::vector<std::string> TakeFaults() { return std::exchange(faults_, {}); }

    ReplayStorage& Storage() { return *storage_; }
    /// The name of the fight numbered `number`; the number of a name of that form, or 0.
    static std::string NameOf(std::uint64_t number);
    static std::uint64_t NumberOf(const std::string& name);

private:
    std::unique_ptr<ReplayStorage> storage_;
    ReplayRules rules_;
    // What each kept replay was found to hold; they never change once written.
    std::map<std::string, Entry> known_;
    std::vector<std::string> faults_;
};

}  // namespace zorvi
