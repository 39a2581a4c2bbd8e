/*
 * Stores fights under rising numbers and decides which ones to let go. Keep first calls Kept for
 * the current list, writes the new fight under the next free number, then works out the names
 * worth keeping and removes the rest. Removal comes after a successful write, so a failed write
 * costs no older fight. Both share `known_`, which remembers by name what each replay was found to
 * hold and relies on stored bytes never changing.
 */
#include "platform/replay/ReplayShelf.h"

#include <algorithm>
#include <set>

namespace zorvi {

namespace {
constexpr std::string_view kPrefix = "fight-";
constexpr std::string_view kEnding = ".zorvi-replay";
// A second copy of the game may take the next numbers meanwhile; past this many tries the
// folder is not what it seems.
constexpr int kMaxCreateTries = 64;
}  // namespace

bool MemoryReplayStorage::List(std::vector<std::string>* names, std::string*) {
    names->clear();
    for (const auto& [name, bytes] : items) names->push_back(name);
    return true;
}

std::optional<std::string> MemoryReplayStorage::Read(const std::string& name, std::string* error) {
    auto it = items.find(name);
    if (it == items.end()) {
        if (error) *error = name + " does not exist";
        return std::nullopt;
    }
    return it->second;
}

bool MemoryReplayStorage::Create(const std::string& name, std::string_view bytes, bool* taken,
                                 std::string* error) {
    *taken = items.count(name) > 0;
    // A name in use is reported as taken even while writes are set to fail, so a caller can tell a
    // clash from a full disk.
    if (*taken || failWrites) {
        if (error) *error = *taken ? name + " exists" : "no space left on the device";
        return false;
    }
    items[name] = std::string(bytes);
    return true;
}

bool MemoryReplayStorage::Remove(const std::string& name, std::string*) {
    items.erase(name);
    return true;
}

ReplayKeeper::ReplayKeeper(std::unique_ptr<ReplayStorage> storage, ReplayRules rules)
    : storage_(std::move(storage)), rules_(std::move(rules)) {}

// Pads to six digits: 7 becomes "fight-000007.zorvi-replay". Numbers from a million up simply get
// longer.
std::string ReplayKeeper::NameOf(std::uint64_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return std::string(kPrefix) + digits + std::string(kEnding);
}

std::uint64_t ReplayKeeper::NumberOf(const std::string& name) {
    // At least one character must lie between prefix and ending; this also keeps the subtractions
    // below from wrapping.
    if (name.size() <= kPrefix.size() + kEnding.size() || name.rfind(kPrefix, 0) != 0 ||
        name.compare(name.size() - kEnding.size(), kEnding.size(), kEnding) != 0)
        return 0;
    const std::string digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kEnding.size());
    // Eighteen digits always fit in 64 bits, so the sum below cannot overflow.
    if (digits.size() > 18) return 0;
    std::uint64_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + std::uint64_t(c - '0');
    }
    // One spelling per number, so that two names never stand for one fight.
    return NameOf(number) == name ? number : 0;
}

bool ReplayKeeper::Kept(std::vector<Entry>* entries, std::string* error) {
    std::vector<std::string> names;
    if (!storage_->List(&names, error)) return false;
    std::map<std::string, Entry> found;
    for (const std::string& name : names) {
        const std::uint64_t number = NumberOf(name);
        if (number == 0) continue;
        // A known replay is neither read nor decoded again, which is also why its fault is
        // reported just once.
        if (auto it = known_.find(name); it != known_.end()) {
            found[name] = it->second;
            continue;
        }
        Entry entry;
        entry.name = name;
        entry.number = number;
        std::string why;
        if (const auto bytes = storage_->Read(name, &why)) {
            entry.bytes = bytes->size();
            if (const ReplayResult replay = DecodeReplay(*bytes, rules_))
                entry.score = replay->summary.score;
            else
                entry.fault = replay.Error().message;
        } else {
            entry.fault = why.empty() ? "cannot be read" : why;
        }
        if (!entry.fault.empty()) faults_.push_back(name + ": " + entry.fault);
        found[name] = entry;
    }
    // Replaced, not merged, so names gone from the storage are forgotten here too.
    known_ = found;
    entries->clear();
    for (const auto& [name, entry] : found) entries->push_back(entry);
    // The map is in name order, which stops matching number order once numbers outgrow six digits.
    // Keep relies on the newest being last.
    std::sort(entries->begin(), entries->end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return true;
}

bool ReplayKeeper::Keep(const std::string& bytes, std::int32_t score, std::string* name,
                        std::string* error) {
    std::vector<Entry> entries;
    if (!Kept(&entries, error)) return false;
    Entry added;
    // One past the highest number, leaving gaps unfilled: after 3, 4 and 9 comes 10.
    added.number = entries.empty() ? 1 : entries.back().number + 1;
    added.bytes = bytes.size();
    added.score = score;
    for (int tries = 0;; ++tries, ++added.number) {
        bool taken = false;
        added.name = NameOf(added.number);
        if (storage_->Create(added.name, bytes, &taken, error)) break;
        // Only a name clash moves on to the next number; any other failure ends the attempt at
        // once.
        if (!taken || tries + 1 >= kMaxCreateTries) return false;
    }
    if (name) *name = added.name;
    known_[added.name] = added;
    // Added before `best` is chosen, since growing the vector later could leave that pointer
    // dangling.
    entries.push_back(added);

    // The best: the highest score of those that replay, the earliest of equals.
    const Entry* best = nullptr;
    for (const Entry& e : entries)
        if (e.score && (!best || *e.score > *best->score)) best = &e;
    std::set<std::string> keep;
    // With 12 entries this starts at index 2 and keeps the last ten. The size test avoids wrapping
    // below zero when there are fewer.
    for (std::size_t k = entries.size() > kLastKept ? entries.size() - kLastKept : 0;
         k < entries.size(); ++k)
        keep.insert(entries[k].name);
    if (best) keep.insert(best->name);
    std::size_t total = 0;
    for (const Entry& e : entries)
        if (keep.count(e.name)) total += e.bytes;
    // Drops the oldest first until the rest fit. With a limit of 10, sizes 6, 5, 4, 3 and the
    // first one best, 5 and 4 go and 9 remains. The best and the newest stay even if they alone
    // exceed the limit.
    for (const Entry& e : entries) {
        if (total <= storage_->MaxKeptBytes()) break;
        if (!keep.count(e.name) || e.name == added.name || (best && e.name == best->name)) continue;
        keep.erase(e.name);
        total -= e.bytes;
    }
    for (const Entry& e : entries) {
        if (keep.count(e.name)) continue;
        // A failed removal does not fail Keep, as the new fight is already stored; the entry stays
        // in `known_`.
        std::string ignored;
        // One that cannot be removed now is tried again after the next fight.
        if (storage_->Remove(e.name, &ignored)) known_.erase(e.name);
    }
    return true;
}

}  // namespace zorvi
