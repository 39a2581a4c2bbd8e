// Kept fights in the page's localStorage, one item a replay: "zorvi.replays/NAME" holds the
// replay's bytes as base64url text. A setItem is whole or refused, and the page has one thread,
// so a replay is there whole or not at all.
#pragma once

#include "platform/replay/ReplayShelf.h"

namespace zorvi {

class WebReplayStorage final : public ReplayStorage {
public:
    /// What the kept replays may take together: localStorage holds about 5 MB an origin, shared
    /// with the settings, and base64 text is a third larger than the bytes.
    static constexpr std::size_t kMaxKeptBytes = std::size_t(1) << 20;

    bool List(std::vector<std::string>* names, std::string* error) override;
    std::optional<std::string> Read(const std::string& name, std::string* error) override;
    /// False with the browser's reason when it refuses (the quota is full, storage is off).
    bool Create(const std::string& name, std::string_view bytes, bool* taken,
                std::string* error) override;
    bool Remove(const std::string& name, std::string* error) override;
    std::string Describe() const override { return "localStorage[zorvi.replays/...]"; }
    std::size_t MaxKeptBytes() const override { return kMaxKeptBytes; }
};

}  // namespace zorvi
