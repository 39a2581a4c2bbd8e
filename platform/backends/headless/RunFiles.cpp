/*
 * Checks and reads the files named for a run, and explains a refusal in a message that names the
 * file. The CheckFile functions look at a path without opening it, so a caller can refuse it
 * before a run starts; ReadRunFile() opens the file and repeats the check on what it opened.
 * Fits() holds the rules both reading paths share: a regular file, no larger than the limit.
 * Messages go through Say(), so callers may pass a null error pointer.
 */
#include "platform/backends/headless/RunFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zorvi {

namespace {
void Say(std::string* error, const std::string& message) {
    if (error) *error = message;
}

// Why a file that is there is no regular file, in the file's own terms.
std::string NotRegular(const std::string& file, mode_t mode) {
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO (a named pipe)"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "a special file";
    return file + " is " + kind + ", not a regular file";
}

std::string TooLarge(const std::string& file, uint64_t size, uint64_t maxBytes) {
    return file + " is " + std::to_string(size) + " bytes, more than the " +
           std::to_string(maxBytes) + " a run reads of one file";
}

std::string CannotOpen(const std::string& file, int error) {
    if (error == ENOENT) return file + " does not exist";
    return file + " cannot be opened: " + std::strerror(error);
}

bool Fits(const std::string& file, const struct stat& st, uint64_t maxBytes, std::string* error) {
    if (!S_ISREG(st.st_mode)) {
        Say(error, NotRegular(file, st.st_mode));
        return false;
    }
    // The type has been checked by now, so st_size is the length of a regular file. A file of
    // exactly maxBytes passes.
    if (uint64_t(st.st_size) > maxBytes) {
        Say(error, TooLarge(file, uint64_t(st.st_size), maxBytes));
        return false;
    }
    return true;
}
}  // namespace

bool CheckFileToRead(const std::string& file, std::string* error, uint64_t maxBytes) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        Say(error, CannotOpen(file, errno));
        return false;
    }
    return Fits(file, st, maxBytes, error);
}

std::optional<std::string> ReadRunFile(const std::string& file, std::string* error,
                                       uint64_t maxBytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Say(error, CannotOpen(file, errno));
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> text;
    // Asks about the open descriptor, not the path, so the answer holds for the very file that is
    // read, even if the name has since been given to another.
    if (::fstat(fd, &st) != 0) {
        Say(error, CannotOpen(file, errno));
    } else if (Fits(file, st, maxBytes, error)) {
        std::string data(size_t(st.st_size), '\0');
        size_t got = 0;
        int failed = 0;
        // A file that grows while it is read is still held to the limit.
        for (;;) {
            // Growing a full buffer first also covers an empty file: a read of zero bytes would
            // return 0 and look like the end.
            if (got == data.size()) {
                if (data.size() > maxBytes) break;
                // One byte beyond the limit is enough to prove a file too large. With a limit of
                // 100 and a file of 10 bytes, the buffer goes from 10 to 101; if all 101 fill up,
                // the loop stops and the file is refused.
                data.resize(std::min<uint64_t>(maxBytes + 1, data.size() + 65536));
            }
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            // A signal interrupted the read before any data came, so it's simply tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed = errno;
                break;
            }
            if (n == 0) break;
            got += size_t(n);
        }
        if (failed) {
            Say(error, file + " cannot be read: " + std::strerror(failed));
        } else if (got > maxBytes) {
            Say(error, TooLarge(file, got, maxBytes));
        } else {
            // Cuts off the unused tail, and also fits the text to a file that shrank after its
            // size was taken.
            data.resize(got);
            text = std::move(data);
        }
    }
    ::close(fd);
    return text;
}

// Compares device and inode, so two spellings of a path, a symbolic link and its target, or two
// hard links count as the same file. If either can't be looked up, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CheckFileToWrite(const std::string& file, std::string* error) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            // A new file, but only in a folder that is there: a long run must not end in a
            // write that cannot happen.
            const size_t slash = file.find_last_of('/');
            // Keeps the slash, so "/a.txt" gives "/" and not an empty name, and "out/a.txt" gives
            // "out/". A bare name belongs to the current folder.
            const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
            struct stat dir {};
            if (::stat(folder.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode)) return true;
            Say(error, file + " cannot be written: its folder " + folder + " does not exist");
            return false;
        }
        Say(error, file + " cannot be written: " + std::strerror(errno));
        return false;
    }
    // An existing regular file is accepted, to be overwritten; a folder, pipe or device is
    // refused.
    if (!S_ISREG(st.st_mode)) {
        Say(error, NotRegular(file, st.st_mode));
        return false;
    }
    return true;
}

}  // namespace zorvi
