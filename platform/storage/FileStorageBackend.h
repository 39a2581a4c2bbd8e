#pragma once

#include <string>

#include "platform/storage/StorageBackend.h"

namespace zorvi {

// The store as one file. Writes go to "<file>.tmp-<pid>" in the same folder, are flushed and
// synced, then renamed over the file, and the folder is synced too. A file reached through
// symbolic links is written, and set aside, where the links lead, so the links stay.
class FileStorageBackend final : public StorageBackend {
public:
    // Uses the given file; its folder is created on the first write. Temp files left by writers
    // that died are removed.
    explicit FileStorageBackend(std::string path);

    // $XDG_DATA_HOME/zorvi/prefs.json when that variable holds an absolute path, else
    // ~/.local/share/zorvi/prefs.json.
    static std::string DefaultPath();

    // Reads the file; a directory, a device, a FIFO or an over-long file is unreadable.
    StorageRead ReadAll(std::size_t maxBytes) override;
    // Temp file, fsync, rename, fsync of the folder, all beside the file the links lead to. A
    // link to nothing creates that file, but never a folder for it.
    bool WriteAll(std::string_view bytes, std::string* error) override;
    // Renames the file (where the links lead) to "<file>.corrupt-N" with the first N not yet
    // taken, beside it.
    bool SetAside(std::string* movedTo, std::string* error) override;
    // The file's path.
    std::string Describe() const override { return path; }
    // An advisory lock on "<file>.lock" (the file itself is replaced by every write, so it
    // cannot carry the lock); gives up after a short wait rather than hang the game.
    bool Lock(std::string* error) override;
    void Unlock() override;
    ~FileStorageBackend() override;

    // The file's path.
    const std::string& Path() const { return path; }

private:
    // The file that path names through any symbolic links; false with why on a loop.
    bool Resolve(std::string* target, std::string* error) const;

    std::string path;
    std::string folder;
    std::string lockPath;
    int lockFd = -1;
};

}  // namespace zorvi
