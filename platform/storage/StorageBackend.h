#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvi {

// What reading the whole store gave.
struct StorageRead {
    enum class Status {
        Ok,          // bytes hold the stored text
        Missing,     // nothing stored yet: a first run
        Unreadable,  // read, and found unusable (too large); error says why
        Failed,      // could not be read now (no file handles, EIO, no permission); says
                     // nothing about the document, which must be left alone
        NotAFile,    // a folder, FIFO or device is in its place; never renamed or replaced
    };
    Status status = Status::Missing;  // what was found
    std::string bytes;                // the document when Ok
    std::string error;                // why, when Unreadable
};

// Where the preference store keeps its one document: a file on the desktop, the browser's local
// storage on the web. The store only ever reads or replaces the document whole.
class StorageBackend {
public:
    virtual ~StorageBackend() = default;

    // Reads the whole document; more than maxBytes counts as unreadable.
    virtual StorageRead ReadAll(std::size_t maxBytes) = 0;
    // Replaces the document atomically and durably before returning: afterwards storage holds
    // either the old or the new document, never a mix, even if the process dies mid-way.
    // Refuses to replace anything but a plain document.
    virtual bool WriteAll(std::string_view bytes, std::string* error) = 0;
    // Moves an unreadable document out of the way under a new name that never replaces an earlier
    // one; movedTo names where it went. Refuses anything but a plain document.
    virtual bool SetAside(std::string* movedTo, std::string* error) = 0;
    // Where the document lives, for messages.
    virtual std::string Describe() const = 0;
    // Keeps other copies of the game from writing until Unlock, so that a read, change and
    // write is one step; false and error when the lock cannot be had. Storage that only one
    // copy can reach at a time needs none.
    virtual bool Lock(std::string* /*error*/) { return true; }
    virtual void Unlock() {}
};

}  // namespace zorvi
