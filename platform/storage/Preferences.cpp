/*
 * Passes game code's preference calls on to the engine's store, found once in Prefs::Of, and
 * copies the stored values into the state dump.
 */
#include "platform/storage/Preferences.h"
#include "platform/core/Engine.h"

#include <variant>

namespace zorvi {

void Preferences::AddToDump(Engine&, Json& dump) {
    Json prefs = Json::object();
    for (const PreferenceEntry& e : store_->Entries()) {
        // PreferenceValue holds either a float or an int32, so the else branch is the integer;
        // with a third alternative std::get would throw there.
        if (const float* f = std::get_if<float>(&e.value))
            prefs[e.key] = *f;
        else
            prefs[e.key] = std::get<std::int32_t>(e.value);
    }
    dump["prefs"] = prefs;
}

Prefs Prefs::Of(GameContext& game) {
    // The store is borrowed from the subsystem that owns it, so a Prefs must not be used after
    // that is gone.
    Preferences* prefs = EngineOf(game).GetSubsystem<Preferences>();
    return Prefs(prefs ? &prefs->Store() : nullptr);
}

float Prefs::GetFloat(const std::string& key, float fallback) const {
    return store_ ? store_->GetFloat(key, fallback) : fallback;
}
int Prefs::GetInt(const std::string& key, int fallback) const {
    return store_ ? store_->GetInt(key, fallback) : fallback;
}
bool Prefs::HasKey(const std::string& key) const {
    return store_ && store_->HasKey(key);
}
void Prefs::SetFloat(const std::string& key, float value) const {
    // The store's false for a refused or unsaved value is dropped, so the caller is not told.
    if (store_) store_->SetFloat(key, value);
}
void Prefs::SetInt(const std::string& key, int value) const {
    if (store_) store_->SetInt(key, value);
}
void Prefs::RaiseInt(const std::string& key, int value) const {
    if (store_) store_->RaiseInt(key, value);
}
void Prefs::DeleteKey(const std::string& key) const {
    if (store_) store_->DeleteKey(key);
}
void Prefs::DeleteAll() const {
    if (store_) store_->DeleteAll();
}

}  // namespace zorvi
