/*
 * Gives a fuzz process its scratch folder, writes input files and names the source assets. The
 * folder is created by the first Scratch call and removed when the process exits normally.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zorvi::fuzz {

namespace fs = std::filesystem;

namespace {
// Each worker of a parallel run has its own folder, removed when it ends normally.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        path = (fs::temp_directory_path() / ("zorvi-fuzz-" + std::to_string(::getpid()))).string();
        std::error_code ec;
        // Clears what an earlier process with the same id may have left after a crash.
        fs::remove_all(path, ec);
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
}  // namespace

const std::string& Scratch() {
    static ScratchFolder folder;
    return folder.path;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        // Stops the run, so that no target goes on to read an old or partial input.
        std::abort();
    }
}

std::string GameAssets() {
    return ZORVI_SOURCE_ASSETS;
}

}  // namespace zorvi::fuzz
