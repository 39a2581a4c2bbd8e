#include "tests/support/Replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/Game.h"
#include "app/Runner.h"
#include "platform/core/Engine.h"

namespace zorvi::test {

OwnFolder::OwnFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // A count of its own: two folders made in one test are two folders.
    static int made = 0;
    path = std::filesystem::temp_directory_path() /
           ("zorvi-replay-" + std::to_string(::getpid()) + "-" + info->name() + "-" +
            std::to_string(++made));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

OwnFolder::~OwnFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string HeadlessDump(Options options, const std::filesystem::path& folder,
                         const std::string& startingPrefs) {
    // One preference file, emptied before each run: its path shows in the log, so it must
    // not differ between a run and its replay.
    const auto prefs = folder / "prefs.json";
    std::filesystem::remove(prefs);
    if (!startingPrefs.empty()) std::ofstream(prefs, std::ios::binary) << startingPrefs;
    options.headless = true;
    options.prefsFile = prefs.string();
    options.dumpFile = (folder / "dump.json").string();
    const int code = MakeHeadlessRunner()->Run(
        [](const Options& o) {
            auto game = std::make_unique<Game>(o);
            game->GetEngine().Log().SetEcho(false);
            return game;
        },
        options);
    EXPECT_EQ(code, 0) << "the run of " << options.inputFile << " failed";
    return ReadText(options.dumpFile);
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace zorvi::test
