// The stored preferences as game code reads and writes them.
#pragma once

#include <string>

namespace zorvi {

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
