// The stored preferences as game code reads and writes them.
#pragma once

#include <string>

namespace zorvi {

class GameContext;
class PreferenceStore;

/// Game-facing access to one engine's preference store: `Prefs::Of(Game()).GetInt(...)`.
/// Without a store (a bare engine in a test) reads give the defaults and writes are dropped.
class Prefs {
public:
    static Prefs Of(GameContext& game);

    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    int GetInt(const std::string& key, int fallback = 0) const;
    bool HasKey(const std::string& key) const;
    void SetFloat(const std::string& key, float value) const;
    void SetInt(const std::string& key, int value) const;
    /// Stores value unless the stored integer is already as large (see PreferenceStore).
    void RaiseInt(const std::string& key, int value) const;
    void DeleteKey(const std::string& key) const;
    void DeleteAll() const;

private:
    explicit Prefs(PreferenceStore* store) : store_(store) {}
    PreferenceStore* store_;
};

}  // namespace zorvi
