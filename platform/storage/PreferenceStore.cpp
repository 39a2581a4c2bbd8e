#include "platform/storage/PreferenceStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/log/Log.h"
#include "platform/storage/FileStorageBackend.h"

namespace zorvi {

namespace {

using Json = nlohmann::json;

// A caller stuck in a loop with a bad key must not flood the log.
constexpr int kMaxRefusalsLogged = 8;

// The double that prints as the float's shortest decimal ("0.7", not "0.699999988079071") yet
// reads back as exactly the same float; the float's exact value when no such double exists.
// (snprintf rather than std::to_chars: the web build's libc++ lacks the floating-point form.)
double StoredDouble(float value) {
    for (int digits = 1; digits <= 9; ++digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        double shortest = std::strtod(text, nullptr);
        if (static_cast<float>(shortest) == value && std::signbit(shortest) == std::signbit(value))
            return shortest;
    }
    return static_cast<double>(value);
}

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Depth of brackets outside strings, so hostile nesting is refused before the JSON parser sees it.
bool NestingWithin(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

bool ValidUtf8(const std::string& key) {
    try {
        (void)Json(key).dump(-1, ' ', false, Json::error_handler_t::strict);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadValue(const std::string& key, const Json& entry, PreferenceValue* out, std::string* why) {
    auto shapeError = [&] {
        *why = "value of \"" + key + "\" is not {\"float\": number} or {\"int\": integer}";
        return false;
    };
    if (!entry.is_object() || entry.size() != 1) return shapeError();
    auto member = entry.begin();
    const Json& number = member.value();
    if (member.key() == "float") {
        if (!number.is_number()) return shapeError();
        double d = number.get<double>();
        // Anything closer to the largest float than half a step above it rounds to it, as the
        // short form of FLT_MAX ("3.4028235e+38") does.
        const double limit =
            static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
        if (!(std::fabs(d) < limit)) {
            *why = "float of \"" + key + "\" is not a finite 32-bit float";
            return false;
        }
        *out = static_cast<float>(d);
        return true;
    }
    if (member.key() == "int") {
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
        bool fits = (number.is_number_unsigned() && number.get<std::uint64_t>() <= hi) ||
                    (number.is_number_integer() && !number.is_number_unsigned() &&
                     number.get<std::int64_t>() >= lo && number.get<std::int64_t>() <= hi);
        if (!fits) {
            *why = "int of \"" + key + "\" is not a 32-bit integer";
            return false;
        }
        *out = static_cast<std::int32_t>(number.get<std::int64_t>());
        return true;
    }
    return shapeError();
}

}  // namespace

PreferenceStore::PreferenceStore(std::unique_ptr<StorageBackend> backend, StorageLogFn log)
    : backend(std::move(backend)), log(std::move(log)) {
    if (!this->log) {
        this->log = [](const std::string& m) { WriteTo(nullptr, LogKind::Warning, "storage", m); };
    }
    Load();
}

PreferenceStore::PreferenceStore(const std::string& path, StorageLogFn log)
    : PreferenceStore(std::make_unique<FileStorageBackend>(path), std::move(log)) {}

std::string PreferenceStore::DefaultPath() {
    return FileStorageBackend::DefaultPath();
}

namespace {

constexpr std::size_t kMaxSkippedNamed = 8;

// A document that is not a store as a whole, and why.
Fault Bad(std::string why) {
    return Fault::Because("", std::move(why));
}

}  // namespace

Result<StoredDocument> PreferenceStore::Parse(const std::string& text) {
    try {
        if (text.size() > kMaxDocumentBytes)
            return Bad("larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
        if (!NestingWithin(text, kMaxNesting))
            return Bad("nested deeper than " + std::to_string(kMaxNesting) + " levels");
        Json doc = Json::parse(text, nullptr, false);
        if (doc.is_discarded()) return Bad("not valid JSON");
        if (!doc.is_object()) return Bad("the document is not a JSON object");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "version" && it.key() != "values")
                return Bad("unknown member \"" + it.key() + "\"");
        auto version = doc.find("version");
        if (version == doc.end() || !version->is_number_integer() ||
            version->get<std::int64_t>() != kFormatVersion)
            return Bad("\"version\" is not " + std::to_string(kFormatVersion));
        auto list = doc.find("values");
        if (list == doc.end() || !list->is_object()) return Bad("\"values\" is not an object");
        if (list->size() > kMaxKeys) return Bad("more than " + std::to_string(kMaxKeys) + " keys");
        StoredDocument read;
        for (auto it = list->begin(); it != list->end(); ++it) {
            PreferenceValue value;
            std::string reason;
            if (it.key().size() > kMaxKeyBytes) {
                reason = "a key is longer than " + std::to_string(kMaxKeyBytes) + " bytes";
            } else if (ReadValue(it.key(), it.value(), &value, &reason)) {
                read.values.emplace(it.key(), value);
                continue;
            }
            read.unusable[it.key()] = it.value();
            read.skipped.push_back(reason);
        }
        return read;
    } catch (const std::exception& e) {
        return Bad(std::string("cannot be read (") + e.what() + ")");
    }
}

void PreferenceStore::Load() {
    if (LoadFrom(backend->ReadAll(kMaxDocumentBytes))) return;
    // Found bad: read it again under the lock before setting it aside, so that of two copies
    // starting at once one sets it aside and the other reads what that one writes after.
    std::string lockError;
    const bool locked = backend->Lock(&lockError);
    StorageRead again = backend->ReadAll(kMaxDocumentBytes);
    std::string why = again.error;
    if (!LoadFrom(again, &why)) {
        std::string error;
        if (!SetAsideBad(why, &error)) {
            // Said at the first write it holds back: in the game that is the start-up volume,
            // once the on-screen log listens.
            keptDamaged = "is damaged (" + why + ") and cannot be set aside (" + error + ")";
            unread = true;
        }
    }
    if (locked) backend->Unlock();
}

bool PreferenceStore::LoadFrom(const StorageRead& read, std::string* whyBad) {
    if (read.status == StorageRead::Status::Missing) return true;
    if (read.status == StorageRead::Status::NotAFile) {
        // Nothing the store could ever write: leave it be for the whole run.
        detached = true;
        log("preferences: cannot read " + backend->Describe() + " (" + read.error +
            "); leaving it untouched and keeping changes in memory until the game quits");
        return true;
    }
    if (read.status == StorageRead::Status::Failed) {
        // The stored values may be fine, and the fault may pass (a moment out of file handles):
        // leave them be, and let every write read them again first.
        unread = true;
        lastSaveFailed = true;  // this message stands for the writes that fail
        log("preferences: cannot read " + backend->Describe() + " (" + read.error +
            "); leaving it untouched, playing on from the defaults and trying it again at "
            "every save");
        return true;
    }
    if (read.status != StorageRead::Status::Ok) return false;
    Result<StoredDocument> document = Parse(read.bytes);
    if (!document) {
        if (whyBad) *whyBad = document.Error().message;
        return false;
    }
    values = std::move(document->values);
    unusable = std::move(document->unusable);
    const std::vector<std::string>& skipped = document->skipped;
    if (!skipped.empty()) {
        std::string list;
        for (std::size_t i = 0; i < skipped.size() && i < kMaxSkippedNamed; ++i)
            list += (i ? "; " : "") + skipped[i];
        if (skipped.size() > kMaxSkippedNamed) list += "; ...";
        log("preferences: " + backend->Describe() + ": " + std::to_string(skipped.size()) +
            " unusable value(s) read as their defaults (" + list + "); the rest is kept");
    }
    return true;
}

bool PreferenceStore::SetAsideBad(const std::string& why, std::string* error) {
    std::string movedTo;
    if (!backend->SetAside(&movedTo, error)) return false;
    log("preferences: " + backend->Describe() + " is unreadable (" + why + "); moved it to " +
        movedTo + " and starting from the defaults");
    return true;
}

float PreferenceStore::GetFloat(const std::string& key, float fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : fallback;
}

std::int32_t PreferenceStore::GetInt(const std::string& key, std::int32_t fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    const std::int32_t* value = std::get_if<std::int32_t>(&it->second);
    return value ? *value : fallback;
}

bool PreferenceStore::HasKey(const std::string& key) const {
    return values.count(key) != 0;
}

bool PreferenceStore::Refuse(const std::string& why) {
    if (refusalsLogged < kMaxRefusalsLogged) {
        ++refusalsLogged;
        log("preferences: " + why +
            (refusalsLogged == kMaxRefusalsLogged ? " (further refusals not shown)" : ""));
    }
    return false;
}

bool PreferenceStore::Store(const std::string& key, PreferenceValue value) {
    try {
        if (key.size() > kMaxKeyBytes)
            return Refuse("refused a key longer than " + std::to_string(kMaxKeyBytes) + " bytes");
        if (!ValidUtf8(key)) return Refuse("refused a key that is not valid UTF-8");
        auto it = values.find(key);
        if (it == values.end() && values.size() >= kMaxKeys)
            return Refuse("refused \"" + key + "\": the store already holds " +
                          std::to_string(kMaxKeys) + " keys");
        const bool same = it != values.end() && it->second.index() == value.index() &&
                          (std::holds_alternative<std::int32_t>(value)
                               ? std::get<std::int32_t>(value) == std::get<std::int32_t>(it->second)
                               : Bits(std::get<float>(value)) == Bits(std::get<float>(it->second)));
        // Sliders set the value they hold on every frame: no write for those.
        if (same && !lastSaveFailed) return true;
        Change change{Change::Kind::Set, key, value};
        if (unread) {
            // Storage was never read, so every value in memory began as a default. Writing one
            // back (the start-up volume, a settings screen storing what it shows) must not
            // replace what storage holds; changing it to something else is the player's choice.
            if (it == values.end() || (same && defaulted.count(key))) {
                change.kind = Change::Kind::SetIfAbsent;
                defaulted.insert(key);
            } else {
                defaulted.erase(key);
            }
        }
        return Commit(change);
    } catch (const std::bad_alloc&) {
        return Refuse("out of memory while storing \"" + key + "\"");
    }
}

bool PreferenceStore::SetFloat(const std::string& key, float value) {
    if (!std::isfinite(value)) return Refuse("refused a non-finite float for \"" + key + "\"");
    return Store(key, value);
}

bool PreferenceStore::SetInt(const std::string& key, std::int32_t value) {
    return Store(key, value);
}

bool PreferenceStore::RaiseInt(const std::string& key, std::int32_t value) {
    if (key.size() > kMaxKeyBytes)
        return Refuse("refused a key longer than " + std::to_string(kMaxKeyBytes) + " bytes");
    if (!ValidUtf8(key)) return Refuse("refused a key that is not valid UTF-8");
    defaulted.erase(key);
    // Always read again: another copy may have reset the store since this one last looked.
    return Commit({Change::Kind::Raise, key, value});
}

bool PreferenceStore::DeleteKey(const std::string& key) {
    if (values.count(key) == 0 && unusable.count(key) == 0 && !lastSaveFailed) return true;
    defaulted.erase(key);
    return Commit({Change::Kind::Delete, key, {}});
}

bool PreferenceStore::DeleteAll() {
    if (values.empty() && unusable.empty() && !lastSaveFailed) return true;
    defaulted.clear();
    return Commit({Change::Kind::DeleteAll, {}, {}});
}

bool PreferenceStore::Apply(const Change& change, Values& to) {
    using Kind = Change::Kind;
    const auto at = to.find(change.key);
    const bool room = at != to.end() || to.size() < kMaxKeys;
    switch (change.kind) {
        case Kind::Set:
            if (!room) return false;
            to[change.key] = change.value;
            return true;
        case Kind::SetIfAbsent:
            if (at != to.end() || !room) return false;
            to[change.key] = change.value;
            return true;
        case Kind::Raise: {
            if (!room) return false;
            const std::int32_t* stored =
                at == to.end() ? nullptr : std::get_if<std::int32_t>(&at->second);
            const std::int32_t value = std::get<std::int32_t>(change.value);
            if (stored && *stored >= value) return false;
            to[change.key] = value;
            return true;
        }
        case Kind::Delete:
            to.erase(change.key);
            unusable.erase(change.key);
            return true;
        case Kind::DeleteAll:
            to.clear();
            unusable = Json::object();
            return true;
    }
    return false;
}

void PreferenceStore::Keep(const Change& change) {
    using Kind = Change::Kind;
    // A set or a delete makes every earlier change of its key moot, and a reset every change.
    if (change.kind == Kind::DeleteAll) pending.clear();
    if (change.kind == Kind::Set || change.kind == Kind::Delete)
        std::erase_if(pending, [&](const Change& c) {
            return c.kind != Kind::DeleteAll && c.key == change.key;
        });
    if (change.kind == Kind::Raise || change.kind == Kind::SetIfAbsent) {
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            if (it->kind == Kind::DeleteAll) break;
            if (it->key != change.key) continue;
            // Two raises are one raise to the larger; the same default written back twice is
            // written back once.
            if (it->kind == Kind::Raise && change.kind == Kind::Raise) {
                it->value = std::max(std::get<std::int32_t>(it->value),
                                     std::get<std::int32_t>(change.value));
                return;
            }
            if (it->kind == Kind::SetIfAbsent && change.kind == Kind::SetIfAbsent &&
                it->value == change.value)
                return;
            break;
        }
    }
    pending.push_back(change);
}

bool PreferenceStore::Commit(const Change& change) {
    if (detached) {
        Apply(change, values);  // kept for this run, said once when the store opened
        return false;
    }
    std::string error;
    std::string notice;  // what to log instead of the usual message when this write fails
    bool ok = false;
    bool applied = false;
    const bool wasUnread = unread;
    try {
        if (backend->Lock(&error)) {
            // Another copy of the game may have written since this one read: start from what is
            // stored now and replay this copy's unsaved changes on it, so that neither copy
            // loses the other's changes.
            StorageRead fresh = backend->ReadAll(kMaxDocumentBytes);
            bool writable = true;
            std::string damaged;  // why the stored document is not a store, when it is not
            if (fresh.status == StorageRead::Status::Ok) {
                if (Result<StoredDocument> stored = Parse(fresh.bytes)) {
                    values = std::move(stored->values);
                    unusable = std::move(stored->unusable);
                    for (const Change& earlier : pending) Apply(earlier, values);
                } else {
                    damaged = stored.Error().message;
                }
            } else if (fresh.status == StorageRead::Status::Unreadable) {
                damaged = fresh.error;
            } else if (fresh.status != StorageRead::Status::Missing) {
                writable = false;
                error = "cannot read it again before writing (" + fresh.error + ")";
            }
            if (!damaged.empty()) {
                std::string asideError;
                // Once it could not be moved, it stays until someone moves it: no new try on
                // every write.
                if (keptDamaged.empty() && !SetAsideBad(damaged, &asideError))
                    keptDamaged =
                        "is damaged (" + damaged + ") and cannot be set aside (" + asideError + ")";
                if (!keptDamaged.empty()) {
                    writable = false;
                    error = keptDamaged;
                    // Short enough to stand on the on-screen log with the next line.
                    notice = "preferences: " + backend->Describe() + " " + keptDamaged +
                             "; playing on " +
                             (unread ? "from the defaults" : "with this run's values") +
                             ", nothing is saved until it is moved away";
                }
            } else if (writable) {
                keptDamaged.clear();
            }
            if (writable && unread) {
                unread = false;  // what storage holds is in values now, or there is nothing
                defaulted.clear();
            }
            bool changed = Apply(change, values) || !pending.empty();
            applied = true;
            if (!writable) {
                ok = false;
            } else if (!changed && fresh.status == StorageRead::Status::Ok) {
                ok = true;  // storage already holds it
            } else {
                ok = backend->WriteAll(SerializeDocument(), &error);
            }
            backend->Unlock();
        }
    } catch (const std::exception& e) {
        backend->Unlock();
        error = e.what();
        ok = false;
    }
    if (ok) {
        pending.clear();
    } else {
        if (!applied) Apply(change, values);
        Keep(change);
    }
    if (!ok && !lastSaveFailed) {
        log(!notice.empty() ? notice
                            : "preferences: cannot save to " + backend->Describe() + " (" + error +
                                  "); changes last until the game quits");
    } else if (ok && lastSaveFailed) {
        log(wasUnread ? "preferences: " + backend->Describe() +
                            " can be used again; this run's changes are saved onto what it holds"
                      : "preferences: saving to " + backend->Describe() + " works again");
    }
    lastSaveFailed = !ok;
    return ok;
}

std::vector<PreferenceEntry> PreferenceStore::Entries() const {
    std::vector<PreferenceEntry> list;
    list.reserve(values.size());
    for (const auto& [key, value] : values) list.push_back({key, value});
    return list;
}

Json PreferenceStore::ToJson() const {
    Json out = Json::object();
    for (const auto& [key, value] : values) {
        if (const float* f = std::get_if<float>(&value)) {
            out[key] = {{"float", StoredDouble(*f)}};
        } else {
            out[key] = {{"int", std::get<std::int32_t>(value)}};
        }
    }
    return out;
}

std::string PreferenceStore::Serialize() const {
    Json doc = {{"version", kFormatVersion}, {"values", ToJson()}};
    return doc.dump(2) + "\n";
}

std::string PreferenceStore::SerializeDocument() const {
    Json list = ToJson();
    for (auto it = unusable.begin(); it != unusable.end(); ++it)
        if (!list.contains(it.key())) list[it.key()] = it.value();
    Json doc = {{"version", kFormatVersion}, {"values", list}};
    return doc.dump(2) + "\n";
}

}  // namespace zorvi
