#include "platform/storage/FileStorageBackend.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zorvi {

namespace {

namespace fs = std::filesystem;

// Another copy holds the lock only while it writes, a few milliseconds; much longer means it
// is stopped or stuck, and a write that fails is better than a game that hangs.
constexpr int kLockTries = 200;
constexpr useconds_t kLockPause = 10000;

// Past this many set-aside copies something is badly wrong; stop looking for a free name.
constexpr int kMaxSetAside = 10000;

// As many links as the system itself follows before it calls it a loop.
constexpr int kMaxLinks = 40;

std::string Why(const char* what, int code) {
    return std::string(what) + ": " + std::strerror(code);
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Makes a rename durable: the folder entry itself must reach the disk.
bool SyncFolder(const std::string& folder, std::string* error) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(error, Why("cannot open folder to sync it", errno));
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
    int code = errno;
    ::close(fd);
    return ok || Fail(error, Why("folder sync failed", code));
}

bool WriteFully(int fd, std::string_view bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// True for a regular file or nothing at all; never for a folder, device or link.
bool PlainOrAbsent(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

std::string FolderOf(const std::string& path) {
    fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string TempFor(const std::string& file) {
    return file + ".tmp-" + std::to_string(::getpid());
}

// Removes temp files of file's writers that are gone; a live writer's file is left alone.
void RemoveStaleTemps(const std::string& file) {
    std::string prefix = fs::path(file).filename().string() + ".tmp-";
    std::error_code ec;
    fs::directory_iterator it(FolderOf(file), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t writer = static_cast<pid_t>(std::stol(digits));
        bool gone = writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH);
        if (gone) ::unlink(it->path().c_str());
    }
}

}  // namespace

FileStorageBackend::FileStorageBackend(std::string path) : path(std::move(path)) {
    folder = FolderOf(this->path);
    lockPath = this->path + ".lock";
    // Past a file-size limit the write must fail with EFBIG, not kill the game with SIGXFSZ.
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
    RemoveStaleTemps(this->path);
    std::string target;
    if (Resolve(&target, nullptr) && target != this->path) RemoveStaleTemps(target);
}

FileStorageBackend::~FileStorageBackend() {
    if (lockFd >= 0) ::close(lockFd);
}

bool FileStorageBackend::Lock(std::string* error) {
    if (lockFd < 0) {
        std::error_code ec;
        fs::create_directories(folder, ec);  // a first run has no data folder yet
        lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        // flock needs no write access: a lock file left by another user still serves.
        if (lockFd < 0 && errno == EACCES)
            lockFd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lockFd < 0) return Fail(error, Why(("cannot open " + lockPath).c_str(), errno));
    }
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Fail(error, Why(("cannot lock " + lockPath).c_str(), errno));
        ::usleep(kLockPause);
    }
    return Fail(error, lockPath + " is held by another copy of the game");
}

void FileStorageBackend::Unlock() {
    if (lockFd >= 0) ::flock(lockFd, LOCK_UN);
}

std::string FileStorageBackend::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] == '\0') {
            const passwd* user = ::getpwuid(::getuid());
            home = user && user->pw_dir ? user->pw_dir : nullptr;
        }
        base = home && home[0] != '\0' ? std::string(home) + "/.local/share" : std::string(".");
    }
    return base + "/zorvi/prefs.json";
}

bool FileStorageBackend::Resolve(std::string* target, std::string* error) const {
    std::string at = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat info;
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno != ENOENT) return Fail(error, Why(("cannot look at " + at).c_str(), errno));
            *target = at;  // nothing there yet
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            // Named by its real folder, for messages: "data/../real/prefs.json" says less.
            std::error_code ec;
            fs::path real = fs::canonical(FolderOf(at), ec);
            *target = ec || at == path ? at : (real / fs::path(at).filename()).string();
            return true;
        }
        std::error_code ec;
        fs::path next = fs::read_symlink(at, ec);
        if (ec) return Fail(error, "cannot read the link " + at + ": " + ec.message());
        // A relative link is taken from the folder the link is in.
        if (next.is_relative()) next = fs::path(at).parent_path() / next;
        at = next.string();
    }
    return Fail(error, path + " leads through more than " + std::to_string(kMaxLinks) +
                           " symbolic links (" + std::strerror(ELOOP) + ")");
}

StorageRead FileStorageBackend::ReadAll(std::size_t maxBytes) {
    StorageRead result;
    // Non-blocking so a FIFO planted in the file's place cannot hang the game.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;  // nothing stored there yet
        // An open error says nothing about the document (EMFILE, EIO, EACCES): leave it be.
        result.status = StorageRead::Status::Failed;
        result.error = Why("cannot open", errno);
        return result;
    }
    struct stat info;
    result.status = StorageRead::Status::Failed;
    if (::fstat(fd, &info) != 0) {
        result.error = Why("cannot stat", errno);
    } else if (S_ISDIR(info.st_mode)) {
        result.status = StorageRead::Status::NotAFile;
        result.error = "a folder is in its place";
    } else if (!S_ISREG(info.st_mode)) {
        result.status = StorageRead::Status::NotAFile;
        result.error = "not a regular file";
    } else if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        result.status = StorageRead::Status::Unreadable;
        result.error = "larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        std::string bytes;
        char buffer[16384];
        bool ok = true;
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.error = Why("read failed", errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > maxBytes) {  // grew while we read
                result.status = StorageRead::Status::Unreadable;
                result.error = "larger than " + std::to_string(maxBytes) + " bytes";
                ok = false;
                break;
            }
        }
        if (ok) {
            result.status = StorageRead::Status::Ok;
            result.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

bool FileStorageBackend::WriteAll(std::string_view bytes, std::string* error) {
    std::string target;
    if (!Resolve(&target, error)) return false;
    // A rename over a device or FIFO would replace it (as root, even /dev/null).
    if (!PlainOrAbsent(target)) return Fail(error, target + " is not a regular file");
    std::error_code ec;
    fs::create_directories(folder, ec);  // a first run has no data folder yet
    const std::string tempPath = TempFor(target);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        int code = errno;
        if (code == ENOENT && target != path)
            return Fail(error, path + " is a link to " + target + ", whose folder does not exist");
        return Fail(error, Why(("cannot create " + tempPath).c_str(), code));
    }
    bool ok = WriteFully(fd, bytes);
    int code = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return Fail(error, Why(("cannot write " + tempPath).c_str(), code));
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        code = errno;
        ::unlink(tempPath.c_str());
        return Fail(error, Why(("cannot replace " + target).c_str(), code));
    }
    return SyncFolder(FolderOf(target), error);
}

bool FileStorageBackend::SetAside(std::string* movedTo, std::string* error) {
    std::string target;
    if (!Resolve(&target, error)) return false;
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Fail(error, target + " is not a regular file");
    for (int n = 1; n <= kMaxSetAside; ++n) {
        std::string candidate = target + ".corrupt-" + std::to_string(n);
        if (Exists(candidate)) continue;
        if (::rename(target.c_str(), candidate.c_str()) != 0)
            return Fail(error, Why(("cannot rename to " + candidate).c_str(), errno));
        if (movedTo) *movedTo = candidate;
        // The move is done; a folder that cannot be synced does not undo it.
        (void)SyncFolder(FolderOf(target), nullptr);
        return true;
    }
    return Fail(error, "more than " + std::to_string(kMaxSetAside) + " set-aside copies exist");
}

}  // namespace zorvi
