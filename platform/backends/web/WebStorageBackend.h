#pragma once

#include <string>

#include "platform/storage/StorageBackend.h"

namespace zorvi {

// The store as one item of the browser's localStorage. A setItem is synchronous and replaces the
// item whole, so a write is atomic and stored before the call returns.
class WebStorageBackend final : public StorageBackend {
public:
    // The item's key; "zorvi.prefs" is the game's.
    explicit WebStorageBackend(std::string key = "zorvi.prefs");

    // Missing when there is no item; Failed when the page may not use localStorage at all
    // (a privacy mode, a sandboxed frame).
    StorageRead ReadAll(std::size_t maxBytes) override;
    // False with the browser's reason when it refuses (the quota is full, storage is off).
    bool WriteAll(std::string_view bytes, std::string* error) override;
    // Copies the item, exactly as stored, to "<key>.corrupt-N" with the first N not yet taken,
    // then removes it.
    bool SetAside(std::string* movedTo, std::string* error) override;
    // "localStorage[<key>]".
    std::string Describe() const override;

private:
    std::string key_;
};

}  // namespace zorvi
