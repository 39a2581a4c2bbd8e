/*
 * Ties the general replay code to this game's data and settings. One table of settings, with their
 * types and ranges, serves both the rules a replay is checked against and the filter that picks
 * which stored preferences go into a recording. The data's hash is kept per folder for the life of
 * the process, so asking for the rules again is cheap. The played settings can also be written as
 * JSON, with defaults filled in, in a form that compares as text.
 */
#include "app/replay/GameReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "platform/replay/DataHash.h"
#include "platform/storage/PreferenceStore.h"
#include "screens/settings/Settings.h"

namespace zorvi::replays {

namespace {
// Finds the fewest digits that still read back as the same float, so the JSON shows what a person
// would write. For 0.1f a plain widening gives 0.10000000149..., but one digit gives "0.1", which
// casts back to the same float, so 0.1 is returned. Nine digits are enough for every finite float;
// a NaN equals nothing and falls through to the last return.
double ShortestDouble(float value) {
    for (int digits = 1; digits <= 9; ++digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const double shortest = std::strtod(text, nullptr);
        if (static_cast<float>(shortest) == value) return shortest;
    }
    return static_cast<double>(value);
}
}  // namespace

// Each row is the key, whether the value is an int, then the lowest and highest value. The high
// score's upper bound is the largest 32-bit int.
const std::vector<ReplayRules::Setting>& Settings() {
    using namespace settings;
    // The ranges are those of the sliders and the drop-down of both settings screens; a test
    // holds this table to the scenes' data.
    static const std::vector<ReplayRules::Setting> table = {
        {kAimSpeed, false, 0, 1}, {kBulletPower, false, 1, 50},        {kBulletSpeed, false, 1, 40},
        {kFireRate, false, 0, 2}, {kHighScore, true, 0, 2147483647.0}, {kMaxNumber, false, 1, 12},
        {kShootType, true, 0, 2}, {kSpawnRate, false, 0, 1},           {kVolume, false, 0, 1},
    };
    return table;
}

std::optional<ReplayRules> RulesFor(const std::string& assetsDir, std::string* error) {
    static std::map<std::string, std::string> hashes;
    auto it = hashes.find(assetsDir);
    if (it == hashes.end()) {
        // A failure is not stored, so a later call for the same folder tries again.
        const auto hash = SimulationDataHash(assetsDir, kGameVersion, error);
        if (!hash) return std::nullopt;
        it = hashes.emplace(assetsDir, *hash).first;
    }
    ReplayRules rules;
    rules.gameVersion = kGameVersion;
    rules.dataHash = it->second;
    rules.scenes = Game::Scenes();
    rules.settings = Settings();
    return rules;
}

std::vector<PreferenceEntry> SettingsOf(const PreferenceStore& store) {
    std::vector<PreferenceEntry> kept;
    for (const PreferenceEntry& e : store.Entries()) {
        auto rule = std::find_if(Settings().begin(), Settings().end(),
                                 [&](const ReplayRules::Setting& s) { return s.key == e.key; });
        // The end test must come first, as an unknown key has no rule to read. The type must match
        // too: a float stored under kShootType, whose rule says int, is dropped.
        if (rule != Settings().end() &&
            rule->isInt == std::holds_alternative<std::int32_t>(e.value))
            kept.push_back(e);
    }
    return kept;
}

std::string PlayedSettingsJson(const std::vector<PreferenceEntry>& stored) {
    using namespace settings;
    const std::pair<const char*, float> floats[] = {
        {kFireRate, kDefaultFireRate},
        {kBulletSpeed, kDefaultBulletSpeed},
        {kBulletPower, kDefaultBulletPower},
        {kAimSpeed, kDefaultAimSpeed},
        {kSpawnRate, kDefaultSpawnRate},
        {kMaxNumber, kDefaultMaxNumber},
        {kVolume, kStartVolume},
    };
    // Gives the end iterator for a key that was never stored, so callers test for it before
    // reading the value.
    auto find = [&](const char* key) {
        return std::find_if(stored.begin(), stored.end(),
                            [&](const PreferenceEntry& e) { return e.key == key; });
    };
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, fallback] : floats) {
        const auto it = find(key);
        // Null both when the key is missing and when it holds another type; either way the default
        // is written.
        const float* f = it != stored.end() ? std::get_if<float>(&it->value) : nullptr;
        j[key] = ShortestDouble(f ? *f : fallback);
    }
    const auto shoot = find(kShootType);
    const std::int32_t* type =
        shoot != stored.end() ? std::get_if<std::int32_t>(&shoot->value) : nullptr;
    j[kShootType] = type ? *type : 0;
    // nlohmann::json keeps its keys sorted, so equal settings give equal text whatever order they
    // were stored in. RunVerify compares two of these strings and relies on that.
    return j.dump();
}

}  // namespace zorvi::replays
