#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/log/Result.h"
#include "platform/storage/StorageBackend.h"

namespace zorvi {

// Where the store sends its messages; the engine forwards them to its log.
using StorageLogFn = std::function<void(const std::string&)>;

// A stored value: a 32-bit float or a 32-bit signed integer.
using PreferenceValue = std::variant<float, std::int32_t>;

// One stored key and its value, as listed for state dumps.
struct PreferenceEntry {
    std::string key;        // the key as stored
    PreferenceValue value;  // its value and type
    // Same key, same type, same value.
    bool operator==(const PreferenceEntry&) const = default;
};

// A stored document as read: its usable values, the entries that are not (kept as they were, so
// that writing back loses nothing) and why each of those is not.
struct StoredDocument {
    std::map<std::string, PreferenceValue> values;
    nlohmann::json unusable = nlohmann::json::object();
    std::vector<std::string> skipped;
};

// Float and integer settings by key, kept between runs. Every change is written through before
// the call returns, onto the document as it is on storage then (read again under the backend's
// lock), so copies of the game running at once keep each other's changes. A value read and
// found bad reads as its default while the rest is kept; a document that cannot be read as a
// store is set aside and the store starts empty, or, when it cannot be set aside, is kept as it
// is and nothing is written over it. One that cannot be read at all is left untouched and every
// later write tries it again.
class PreferenceStore {
public:
    static constexpr int kFormatVersion = 1;                    // "version" in the document
    static constexpr std::size_t kMaxDocumentBytes = 1u << 20;  // larger is unreadable
    static constexpr std::size_t kMaxKeys = 4096;               // more is unreadable / refused
    static constexpr std::size_t kMaxKeyBytes = 1024;           // longer keys are refused
    static constexpr int kMaxNesting = 16;                      // deeper documents are unreadable

    // Loads from the backend now; problems go to log (standard error when empty).
    PreferenceStore(std::unique_ptr<StorageBackend> backend, StorageLogFn log = {});
    // Same with a file at path, e.g. the headless runner's --prefs FILE.
    explicit PreferenceStore(const std::string& path, StorageLogFn log = {});
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The desktop's store file (see FileStorageBackend::DefaultPath).
    static std::string DefaultPath();

    // The float stored at key; fallback when absent or when key holds an integer.
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    // The integer stored at key; fallback when absent or when key holds a float.
    std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0) const;
    // True when key holds a value of either type.
    bool HasKey(const std::string& key) const;

    // Stores a finite float (replacing any value at key); false when refused or not saved.
    bool SetFloat(const std::string& key, float value);
    // Stores an integer (replacing any value at key); false when refused or not saved.
    bool SetInt(const std::string& key, std::int32_t value);
    // Stores value at key unless the stored integer is already as large, as read from storage
    // now; so a high score never goes down, whichever copy of the game saves it. False when not
    // saved.
    bool RaiseInt(const std::string& key, std::int32_t value);
    // Removes key; false when the change could not be saved.
    bool DeleteKey(const std::string& key);
    // Removes every key; false when the change could not be saved.
    bool DeleteAll();

    // Every key and value, sorted by key (byte order).
    std::vector<PreferenceEntry> Entries() const;
    // The values as JSON, {"Key": {"float": 0.5}, "Other": {"int": 3}}, keys sorted.
    nlohmann::json ToJson() const;
    // The whole document as written to storage.
    std::string Serialize() const;
    // Where the values live.
    const StorageBackend& Backend() const { return *backend; }

    // Reads a stored document; a fault when it cannot be read as a store at all. Values that are
    // unusable on their own are kept apart, each named in skipped.
    static Result<StoredDocument> Parse(const std::string& text);

private:
    using Values = std::map<std::string, PreferenceValue>;
    // One change to the stored values, kept until a write that works puts it onto what storage
    // holds then.
    struct Change {
        enum class Kind {
            Set,
            // Set only where storage holds no usable value: the game writing back the default
            // it read while storage could not be read, which must not replace a stored value.
            SetIfAbsent,
            Raise,
            Delete,
            DeleteAll,
        };
        Kind kind;
        std::string key;
        PreferenceValue value;
    };

    void Load();
    // Takes what was read; false when it is a bad document (why says what is wrong).
    bool LoadFrom(const StorageRead& read, std::string* whyBad = nullptr);
    bool Store(const std::string& key, PreferenceValue value);
    // Applies a change to values; false when it leaves them as they are.
    bool Apply(const Change& change, Values& to);
    // Adds a change not yet saved, folded into the earlier ones on its key.
    void Keep(const Change& change);
    bool Commit(const Change& change);
    // Moves a damaged document out of the way; false and why when it cannot be.
    bool SetAsideBad(const std::string& why, std::string* error);
    bool Refuse(const std::string& why);
    std::string SerializeDocument() const;

    std::unique_ptr<StorageBackend> backend;
    StorageLogFn log;
    Values values;
    // Entries read but unusable, written back as they were so that nothing is lost.
    nlohmann::json unusable = nlohmann::json::object();
    // Changes not saved yet, in order, at most a few for each key.
    std::vector<Change> pending;
    // While unread: keys whose value is a default the game wrote back, not a choice.
    std::set<std::string> defaulted;
    bool lastSaveFailed = false;
    bool detached = false;  // something not a file is in the store's place: never touched
    // Storage has not been read this run (it could not be opened, or holds a damaged document
    // that could not be set aside): values are the defaults and this run's changes.
    bool unread = false;
    // Why a damaged document stays where it is; empty when there is none.
    std::string keptDamaged;
    int refusalsLogged = 0;
};

}  // namespace zorvi
