#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/storage/FileStorageBackend.h"

namespace zorvi::test {

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("zorvi_storage_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// While it lives, the process is out of file handles: the next open fails with EMFILE, as it
// does when a game has too many files open at once.
class NoFreeFileHandles {
public:
    NoFreeFileHandles() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        const rlimit none{static_cast<rlim_t>(lowestFree), saved_.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoFreeFileHandles() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeFileHandles(const NoFreeFileHandles&) = delete;
    NoFreeFileHandles& operator=(const NoFreeFileHandles&) = delete;

private:
    rlimit saved_{};
};

// The store's file, for tests that watch or bend what goes through it: every call reaches the
// file unless the test overrides it.
class OverFile : public StorageBackend {
public:
    explicit OverFile(const std::string& path) : file_(path) {}
    StorageRead ReadAll(std::size_t maxBytes) override { return file_.ReadAll(maxBytes); }
    bool WriteAll(std::string_view bytes, std::string* error) override {
        return file_.WriteAll(bytes, error);
    }
    bool SetAside(std::string* movedTo, std::string* error) override {
        return file_.SetAside(movedTo, error);
    }
    std::string Describe() const override { return file_.Describe(); }
    bool Lock(std::string* error) override { return file_.Lock(error); }
    void Unlock() override { file_.Unlock(); }

private:
    FileStorageBackend file_;
};

// The file, counting the documents written through it.
class CountedFile final : public OverFile {
public:
    CountedFile(const std::string& path, int* writes) : OverFile(path), writes_(writes) {}
    bool WriteAll(std::string_view bytes, std::string* error) override {
        ++*writes_;
        return OverFile::WriteAll(bytes, error);
    }

private:
    int* writes_;
};

}  // namespace zorvi::test
