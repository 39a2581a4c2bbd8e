// Runs a fuzz target's entry over files and folders of inputs, without libFuzzer: how the
// normal test suite replays the seed corpora and every input that once crashed or hung.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {
int RunFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.string().c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int faults = 0, ran = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path at(argv[i]);
        std::error_code ec;
        if (fs::is_directory(at, ec)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::recursive_directory_iterator(at, ec))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) faults += RunFile(f), ++ran;
        } else if (fs::exists(at, ec)) {
            faults += RunFile(at), ++ran;
        } else {
            std::fprintf(stderr, "replay: %s does not exist\n", argv[i]);
            ++faults;
        }
    }
    std::printf("replay: %d inputs, %d unreadable\n", ran, faults);
    return faults == 0 ? 0 : 1;
}
