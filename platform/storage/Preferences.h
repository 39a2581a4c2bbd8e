// The preference store as an engine service: game code reads and writes it through Prefs, and
// the state dump shows it.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/storage/PreferenceStore.h"

namespace zorvi {

/// Owns the run's preference store.
class Preferences : public Subsystem {
public:
    explicit Preferences(std::unique_ptr<PreferenceStore> store) : store_(std::move(store)) {}
    PreferenceStore& Store() { return *store_; }
    void AddToDump(Engine& engine, Json& dump) override;

private:
    std::unique_ptr<PreferenceStore> store_;
};

/// Game-facing access to the running engine's preference store. Without one (a bare engine in
/// a test) reads give the defaults and writes are dropped.
class Prefs {
public:
    static float GetFloat(const std::string& key, float fallback = 0.0f);
    static int GetInt(const std::string& key, int fallback = 0);
    static bool HasKey(const std::string& key);
    static void SetFloat(const std::string& key, float value);
    static void SetInt(const std::string& key, int value);
    /// Stores value unless the stored integer is already as large (see PreferenceStore).
    static void RaiseInt(const std::string& key, int value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
};

}  // namespace zorvi
