// Kept replays as files in one folder (natively DIR/replays beside DIR/prefs.json). Each is
// written to a temporary file, synced and linked to its name only if the name is free, so a
// replay is there whole or not at all and two copies of the game never write over each other.
#pragma once

#include <memory>
#include <string>

#include "platform/replay/ReplayShelf.h"

namespace zorvi {

class FolderReplayStorage final : public ReplayStorage {
public:
    /// The folder is made by the first write, inside a parent folder that must exist.
    explicit FolderReplayStorage(std::string folder);

    /// The replays' folder for the preference file `prefsFile`: "replays" beside it.
    static std::string FolderFor(const std::string& prefsFile);
    /// Storage in that folder; null when the preference file is no regular file (a device such
    /// as /dev/null, a folder): such a store keeps nothing, and neither is a fight kept.
    static std::unique_ptr<FolderReplayStorage> BesidePreferences(const std::string& prefsFile);

    /// Regular files only; a missing folder holds nothing.
    bool List(std::vector<std::string>* names, std::string* error) override;
    std::optional<std::string> Read(const std::string& name, std::string* error) override;
    bool Create(const std::string& name, std::string_view bytes, bool* taken,
                std::string* error) override;
    /// Removes a regular file (or a link), never a folder.
    bool Remove(const std::string& name, std::string* error) override;
    std::string Describe() const override { return folder_; }

private:
    std::string folder_;
};

}  // namespace zorvi
