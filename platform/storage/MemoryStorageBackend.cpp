/*
 * Keeps the document as a string beside a flag for whether it counts as stored: writing sets the
 * flag, setting aside clears it, reading obeys it.
 */
#include "platform/storage/MemoryStorageBackend.h"

namespace zorvi {

// present_ tests the member, not the moved-from argument, so document_ must stay declared before
// it.
MemoryStorageBackend::MemoryStorageBackend(std::string document)
    : document_(std::move(document)), present_(!document_.empty()) {}

std::unique_ptr<MemoryStorageBackend> MemoryStorageBackend::Holding(
    const std::vector<PreferenceEntry>& entries) {
    PreferenceStore store(std::make_unique<MemoryStorageBackend>(), [](const std::string&) {});
    for (const PreferenceEntry& e : entries) {
        if (const float* f = std::get_if<float>(&e.value))
            store.SetFloat(e.key, *f);
        else
            store.SetInt(e.key, std::get<std::int32_t>(e.value));
    }
    // An empty list becomes an empty string, which counts as nothing stored, where Serialize()
    // would give a document with no values.
    return std::make_unique<MemoryStorageBackend>(entries.empty() ? std::string()
                                                                  : store.Serialize());
}

StorageRead MemoryStorageBackend::ReadAll(std::size_t maxBytes) {
    StorageRead read;
    if (!present_) return read;
    if (document_.size() > maxBytes) {
        read.status = StorageRead::Status::Unreadable;
        read.error = "larger than " + std::to_string(maxBytes) + " bytes";
        return read;
    }
    read.status = StorageRead::Status::Ok;
    read.bytes = document_;
    return read;
}

bool MemoryStorageBackend::WriteAll(std::string_view bytes, std::string*) {
    document_ = std::string(bytes);
    present_ = true;
    return true;
}

bool MemoryStorageBackend::SetAside(std::string* movedTo, std::string*) {
    // The text itself stays in document_, so Document() still returns it until the next write.
    present_ = false;
    *movedTo = "memory.corrupt-" + std::to_string(++setAside_);
    return true;
}

}  // namespace zorvi
