// Every data file and every clip of the game removed, truncated or filled with random bytes, one
// at a time, and the real game run headless on the result: a required file gives one clear
// message naming it and exit status 1; a sound leaves the game playing, silent there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int exit = -1;
    std::string errors;
};

// The game on a copy of the assets, its messages kept.
GameRun Play(const fs::path& assets, const fs::path& scratch) {
    const std::string errFile = (scratch / "stderr.txt").string();
    const std::string prefs = (scratch / "prefs.json").string();
    pid_t child = fork();
    if (child == 0) {
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        ::dup2(null, 1);
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        ::execl(ZORVI_EXECUTABLE, ZORVI_EXECUTABLE, "--headless", "--scene", "GamePlay", "--ticks",
                "30", "--assets", assets.c_str(), "--prefs", prefs.c_str(),
                static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text.str()};
}

std::vector<std::string> DataFiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(ZORVI_GAME_ASSETS))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), ZORVI_GAME_ASSETS).string());
    std::sort(files.begin(), files.end());
    return files;
}

class AssetFault : public ::testing::TestWithParam<std::string> {};

TEST_P(AssetFault, RequiredFilesStopTheGameOnceAndClipsGoSilent) {
    const std::string name = GetParam();
    // Sounds, models (a broken one draws the primitives it stands for; the script's record is
    // not the game's at all), and scenes outside the game's flow such as the showcase (checked
    // when they load).
    const bool flowScene =
        std::any_of(zorvi::Game::Scenes().begin(), zorvi::Game::Scenes().end(),
                    [&](const std::string& s) { return name == "scenes/" + s + ".json"; });
    const bool optional = name.rfind("sounds/", 0) == 0 || name.rfind("models/", 0) == 0 ||
                          (name.rfind("scenes/", 0) == 0 && !flowScene);
    char pattern[] = "/tmp/zorvi_assets_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path scratch = pattern;
    const fs::path assets = scratch / "assets";
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(name)));
    for (const char* fault : {"removed", "truncated", "random bytes"}) {
        SCOPED_TRACE(name + " " + fault);
        fs::remove_all(assets);
        fs::copy(ZORVI_GAME_ASSETS, assets, fs::copy_options::recursive);
        const fs::path file = assets / name;
        const auto size = fs::file_size(file);
        if (std::string(fault) == "removed") {
            fs::remove(file);
        } else if (std::string(fault) == "truncated") {
            fs::resize_file(file, size / 2);
        } else {
            std::string junk(size, '\0');
            for (char& c : junk) c = static_cast<char>(random());
            std::ofstream(file, std::ios::binary | std::ios::trunc) << junk;
        }
        GameRun run = Play(assets, scratch);
        if (optional) {
            EXPECT_EQ(run.exit, 0) << run.errors;
            if (name.rfind("sounds/", 0) == 0) {
                EXPECT_NE(run.errors.find(fs::path(name).stem().string()), std::string::npos)
                    << run.errors;
            }
        } else {
            EXPECT_EQ(run.exit, 1) << run.errors;
            const auto lines = std::count(run.errors.begin(), run.errors.end(), '\n');
            EXPECT_EQ(lines, 1) << run.errors;
            // A removed template is named by the file that asks for it.
            EXPECT_NE(run.errors.find(fs::path(name).stem().string()), std::string::npos)
                << run.errors;
        }
    }
    fs::remove_all(scratch);
}

std::string Name(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, AssetFault, ::testing::ValuesIn(DataFiles()), Name);

}  // namespace
