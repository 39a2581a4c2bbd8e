/*
 * Keeps each replay as one file in a folder, through POSIX calls that let a name appear only once
 * its contents are complete. Create writes and syncs a temporary file named after the replay and
 * its own process id, then gives it the final name. List skips such temporary files and deletes
 * those whose process is gone, so the two must agree on the name pattern. Read, Create and Remove
 * first refuse a name that could lead out of the folder. The folder's path is the one thing held
 * between calls; everything else is looked up on disk each time.
 */
#include "platform/replay/FolderReplayStorage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/backends/headless/RunFiles.h"

namespace zorvi {

namespace {
namespace fs = std::filesystem;

// Stands between the replay's name and the process id. Replay names must not contain it, since
// List skips every entry that does.
constexpr std::string_view kTempMark = ".tmp-";

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string Why(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

// A write may take fewer bytes than offered, so the rest is offered again. On false, errno still
// holds the cause, which Create reports.
bool WriteFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// A name that stays inside the folder.
bool PlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}
}  // namespace

FolderReplayStorage::FolderReplayStorage(std::string folder) : folder_(std::move(folder)) {}

std::string FolderReplayStorage::FolderFor(const std::string& prefsFile) {
    const fs::path p(prefsFile);
    // "saves/prefs.json" gives "saves/replays"; a bare "prefs.json" gives "replays" in the working
    // directory.
    return (p.has_parent_path() ? p.parent_path() / "replays" : fs::path("replays")).string();
}

std::unique_ptr<FolderReplayStorage> FolderReplayStorage::BesidePreferences(
    const std::string& prefsFile) {
    struct stat info {};
    // A preference file that does not exist yet fails stat and still gets its storage.
    if (::stat(prefsFile.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return nullptr;
    return std::make_unique<FolderReplayStorage>(FolderFor(prefsFile));
}

bool FolderReplayStorage::List(std::vector<std::string>* names, std::string* error) {
    names->clear();
    std::error_code ec;
    // A missing folder and a failed lookup both come back as false here; an unset ec means
    // missing, which is a success with no names.
    if (!fs::exists(folder_, ec)) return !ec || Fail(error, folder_ + ": " + ec.message());
    if (!fs::is_directory(folder_, ec)) return Fail(error, folder_ + " is not a folder");
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t mark = name.rfind(kTempMark);
        if (mark != std::string::npos) {
            // A temporary file of a writer that is gone (it died before linking its replay).
            const std::string digits = name.substr(mark + kTempMark.size());
            // Nine digits at most keep stol from overflowing and fit a 32-bit pid_t.
            if (!digits.empty() && digits.size() <= 9 &&
                digits.find_first_not_of("0123456789") == std::string::npos) {
                const pid_t writer = pid_t(std::stol(digits));
                // Signal 0 delivers nothing and only asks whether the process exists. A living
                // process of another user gives EPERM, not ESRCH, so its file stays.
                if (writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH)
                    ::unlink(it->path().c_str());
            }
            continue;
        }
        std::error_code kind;
        if (it->is_regular_file(kind)) names->push_back(name);
    }
    if (ec) return Fail(error, "cannot list " + folder_ + ": " + ec.message());
    return true;
}

std::optional<std::string> FolderReplayStorage::Read(const std::string& name, std::string* error) {
    if (!PlainName(name)) {
        Fail(error, name + " is not a replay's name");
        return std::nullopt;
    }
    return ReadRunFile(folder_ + "/" + name, error, Replay::kMaxFileBytes);
}

bool FolderReplayStorage::Create(const std::string& name, std::string_view bytes, bool* taken,
                                 std::string* error) {
    *taken = false;
    if (!PlainName(name)) return Fail(error, name + " is not a replay's name");
    // Past a file-size limit the write must fail, not end the game with SIGXFSZ.
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
    // Only the replays' own folder is made: a parent that is missing means the preferences
    // have no home either.
    if (::mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST)
        return Fail(error, Why("cannot make the folder " + folder_, errno));
    struct stat info {};
    if (::stat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail(error, folder_ + " is not a folder");

    const std::string file = folder_ + "/" + name;
    // It lies in the same folder because link and rename work only within one file system.
    const std::string temp = file + std::string(kTempMark) + std::to_string(::getpid());
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return Fail(error, Why("cannot write " + temp, errno));
    // Synced before it is linked: otherwise a crash could leave the final name on a file without
    // its contents.
    const bool written = WriteFully(fd, bytes) && ::fsync(fd) == 0;
    // Saved at once, as close and unlink may overwrite errno.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return Fail(error, Why("cannot write " + temp, writeError));
    }
    // A link fails where the name is taken, which a rename would replace.
    bool linked = ::link(temp.c_str(), file.c_str()) == 0;
    int linkError = errno;
    if (!linked && linkError != EEXIST) {
        // File systems without hard links: the name's absence is checked, then renamed to.
        struct stat existing {};
        if (::lstat(file.c_str(), &existing) == 0) {
            linkError = EEXIST;
        } else {
            linked = ::rename(temp.c_str(), file.c_str()) == 0;
            linkError = errno;
        }
    }
    ::unlink(temp.c_str());
    if (!linked) {
        *taken = linkError == EEXIST;
        return Fail(error, Why("cannot write " + file, linkError));
    }
    // The new name must reach the disk too.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool FolderReplayStorage::Remove(const std::string& name, std::string* error) {
    if (!PlainName(name)) return Fail(error, name + " is not a replay's name");
    const std::string file = folder_ + "/" + name;
    struct stat info {};
    // lstat looks at a link itself, not its target. A file already gone counts as removed, here
    // and again at the unlink, since another process may delete it in between.
    if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT || Fail(error, Why(file, errno));
    if (S_ISDIR(info.st_mode)) return Fail(error, file + " is a folder");
    return ::unlink(file.c_str()) == 0 || errno == ENOENT || Fail(error, Why(file, errno));
}

}  // namespace zorvi
