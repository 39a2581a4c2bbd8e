// The files a run is pointed at from outside (command-line options, script lines). What it reads
// must be a regular file of bounded size and what it writes a regular file or a new path: a
// FIFO, a device or a folder is refused at once, where reading one would hang for ever or fill
// the memory, and writing one would hang or go nowhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorvi {

/// The most a run reads of one file (an input script, and any later input such as a replay).
constexpr uint64_t kMaxRunFileBytes = uint64_t(64) << 20;

/// Whether `file` can be read whole: a regular file (or a link to one) of at most `maxBytes`.
/// Otherwise false and `error` says why, naming the file.
bool CheckFileToRead(const std::string& file, std::string* error,
                     uint64_t maxBytes = kMaxRunFileBytes);

/// Reads `file` whole under CheckFileToRead's rules, applied to the opened file itself, so that
/// nothing put in its place after a check is read and opening a FIFO never waits for a writer.
std::optional<std::string> ReadRunFile(const std::string& file, std::string* error,
                                       uint64_t maxBytes = kMaxRunFileBytes);

/// Whether `file` may be written: a regular file (or a link to one), which is replaced, or a
/// path where nothing is yet. Otherwise false and `error` says why, naming the file.
bool CheckFileToWrite(const std::string& file, std::string* error);

/// Whether two paths name one file that exists (through links or other spellings).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace zorvi
