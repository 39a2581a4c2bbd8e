// The preference store as an engine service: game code reads and writes it through Prefs
// (Prefs.h), and the state dump shows it.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/Prefs.h"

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

}  // namespace zorvi
