// The store's one document in memory only: nothing reaches a disk or the page's storage. A
// replayed run plays on one, seeded from the replay's settings, so that watching or verifying a
// fight never changes the player's own store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/PreferenceStore.h"

namespace zorvi {

class MemoryStorageBackend final : public StorageBackend {
public:
    /// Holding `document`; nothing stored when it is empty.
    explicit MemoryStorageBackend(std::string document = {});
    /// Holding a store of exactly these values, as the store itself writes it.
    static std::unique_ptr<MemoryStorageBackend> Holding(
        const std::vector<PreferenceEntry>& entries);

    StorageRead ReadAll(std::size_t maxBytes) override;
    bool WriteAll(std::string_view bytes, std::string* error) override;
    bool SetAside(std::string* movedTo, std::string* error) override;
    std::string Describe() const override { return "memory"; }

    const std::string& Document() const { return document_; }

private:
    std::string document_;
    bool present_;
    int setAside_ = 0;
};

}  // namespace zorvi
