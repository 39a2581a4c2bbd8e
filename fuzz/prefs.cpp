// A preference store as the game reads it at start-up, then changed and written back: whatever
// was stored, every read value is usable and what is written reads back the same.
#include <cmath>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "platform/storage/PreferenceStore.h"

namespace {
// The stored document in memory, so that the store's own reading and writing run unchanged.
class MemoryBackend final : public zorvi::StorageBackend {
public:
    explicit MemoryBackend(std::string bytes) : bytes(std::move(bytes)) {}
    zorvi::StorageRead ReadAll(std::size_t maxBytes) override {
        zorvi::StorageRead read;
        if (!present) return read;
        read.status = bytes.size() > maxBytes ? zorvi::StorageRead::Status::Unreadable
                                              : zorvi::StorageRead::Status::Ok;
        if (read.status == zorvi::StorageRead::Status::Ok) read.bytes = bytes;
        return read;
    }
    bool WriteAll(std::string_view written, std::string*) override {
        bytes = std::string(written);
        present = true;
        return true;
    }
    bool SetAside(std::string* movedTo, std::string*) override {
        present = false;
        *movedTo = "memory.corrupt-1";
        return true;
    }
    std::string Describe() const override { return "memory"; }
    std::string bytes;
    bool present = true;
};

void Check(bool holds) {
    if (!holds) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvi;
    auto owned = std::make_unique<MemoryBackend>(std::string(fuzz::AsText(data, size)));
    MemoryBackend* backend = owned.get();
    PreferenceStore store(std::move(owned), [](const std::string&) {});
    for (const PreferenceEntry& e : store.Entries())
        if (const float* f = std::get_if<float>(&e.value)) Check(std::isfinite(*f));
    const auto before = store.Entries();
    store.RaiseInt("HighScore", 10);
    store.SetFloat("Volume", 0.5f);
    Check(store.GetInt("HighScore") >= 10 && store.GetFloat("Volume") == 0.5f);
    // What was written reads back as exactly the same values.
    PreferenceStore again(std::make_unique<MemoryBackend>(backend->bytes),
                          [](const std::string&) {});
    Check(again.Entries() == store.Entries());
    for (const PreferenceEntry& e : before)
        if (e.key != "HighScore" && e.key != "Volume") Check(again.HasKey(e.key));
    return 0;
}
