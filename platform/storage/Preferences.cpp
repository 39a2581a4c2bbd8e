#include "platform/storage/Preferences.h"
#include "platform/core/Engine.h"

#include <variant>

namespace zorvi {

void Preferences::AddToDump(Engine&, Json& dump) {
    Json prefs = Json::object();
    for (const PreferenceEntry& e : store_->Entries()) {
        if (const float* f = std::get_if<float>(&e.value))
            prefs[e.key] = *f;
        else
            prefs[e.key] = std::get<std::int32_t>(e.value);
    }
    dump["prefs"] = prefs;
}

namespace {
PreferenceStore* CurrentStore() {
    Engine* engine = Engine::TryCurrent();
    Preferences* prefs = engine ? engine->GetSubsystem<Preferences>() : nullptr;
    return prefs ? &prefs->Store() : nullptr;
}
}  // namespace

float Prefs::GetFloat(const std::string& key, float fallback) {
    PreferenceStore* s = CurrentStore();
    return s ? s->GetFloat(key, fallback) : fallback;
}
int Prefs::GetInt(const std::string& key, int fallback) {
    PreferenceStore* s = CurrentStore();
    return s ? s->GetInt(key, fallback) : fallback;
}
bool Prefs::HasKey(const std::string& key) {
    PreferenceStore* s = CurrentStore();
    return s && s->HasKey(key);
}
void Prefs::SetFloat(const std::string& key, float value) {
    if (PreferenceStore* s = CurrentStore()) s->SetFloat(key, value);
}
void Prefs::SetInt(const std::string& key, int value) {
    if (PreferenceStore* s = CurrentStore()) s->SetInt(key, value);
}
void Prefs::RaiseInt(const std::string& key, int value) {
    if (PreferenceStore* s = CurrentStore()) s->RaiseInt(key, value);
}
void Prefs::DeleteKey(const std::string& key) {
    if (PreferenceStore* s = CurrentStore()) s->DeleteKey(key);
}
void Prefs::DeleteAll() {
    if (PreferenceStore* s = CurrentStore()) s->DeleteAll();
}

}  // namespace zorvi
