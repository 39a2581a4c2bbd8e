// Keeping fights: the last ten and the best, within a size, touching nothing of anyone else's;
// the folder beside the preference file, written whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/replay/FolderReplayStorage.h"
#include "platform/replay/ReplayShelf.h"

using namespace zorvi;

namespace {
namespace fs = std::filesystem;

ReplayRules Rules() {
    ReplayRules rules;
    rules.gameVersion = "7";
    rules.dataHash = "0123456789abcdef";
    rules.scenes = {"Arena"};
    return rules;
}

std::string FightScoring(std::int32_t score) {
    Replay r;
    r.gameVersion = "7";
    r.dataHash = "0123456789abcdef";
    r.scene = "Arena";
    r.start.clock.tick = 0;
    r.summary.score = score;
    r.input = "1 quit\n";
    return EncodeReplay(r);
}

std::vector<std::uint64_t> Numbers(ReplayKeeper& keeper) {
    std::vector<ReplayKeeper::Entry> entries;
    std::string error;
    EXPECT_TRUE(keeper.Kept(&entries, &error)) << error;
    std::vector<std::uint64_t> numbers;
    for (const auto& e : entries) numbers.push_back(e.number);
    return numbers;
}

struct Folder {
    Folder() {
        path = fs::temp_directory_path() /
               ("zorvi-shelf-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::permissions(path / "replays", fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
};
}  // namespace

TEST(ReplayShelf, KeepsTheLastTenAndTheBestScoringOne) {
    ReplayKeeper keeper(std::make_unique<MemoryReplayStorage>(), Rules());
    // Fight 3 scores best; fight 9 scores as much later and is not the best.
    const std::int32_t scores[] = {100, 0, 900, 200, 0, 0, 300, 0, 900, 0, 0, 0, 0, 0, 0};
    for (std::int32_t score : scores) {
        std::string name, error;
        ASSERT_TRUE(keeper.Keep(FightScoring(score), score, &name, &error)) << error;
    }
    EXPECT_EQ(Numbers(keeper), (std::vector<std::uint64_t>{3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // A keeper that starts afresh reads the scores from the replays themselves.
    auto& items = static_cast<MemoryReplayStorage&>(keeper.Storage()).items;
    auto copy = std::make_unique<MemoryReplayStorage>();
    copy->items = items;
    ReplayKeeper again(std::move(copy), Rules());
    std::string error;
    ASSERT_TRUE(again.Keep(FightScoring(0), 0, nullptr, &error)) << error;
    EXPECT_EQ(Numbers(again), (std::vector<std::uint64_t>{3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(ReplayShelf, OnlyAReplayOfThisGameIsTheBestAndOthersAgeOut) {
    auto storage = std::make_unique<MemoryReplayStorage>();
    // Kept by an older game: it scored more, but no longer replays.
    ReplayRules older = Rules();
    older.dataHash = "fedcba9876543210";
    Replay old;
    old.gameVersion = "7";
    old.dataHash = older.dataHash;
    old.scene = "Arena";
    old.start.clock.tick = 0;
    old.summary.score = 5000;
    old.input = "1 quit\n";
    storage->items[ReplayKeeper::NameOf(1)] = EncodeReplay(old);
    storage->items[ReplayKeeper::NameOf(2)] = "damaged";
    ReplayKeeper keeper(std::move(storage), Rules());
    std::string error;
    ASSERT_TRUE(keeper.Keep(FightScoring(10), 10, nullptr, &error));
    std::vector<ReplayKeeper::Entry> entries;
    ASSERT_TRUE(keeper.Kept(&entries, &error));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[0].score);
    EXPECT_FALSE(entries[1].score);
    EXPECT_EQ(entries[2].score, 10);
    // Each says why it does not replay, and is reported once, not at every listing.
    EXPECT_NE(entries[0].fault.find("another version of the game"), std::string::npos)
        << entries[0].fault;
    EXPECT_EQ(entries[1].fault, "not a replay file");
    EXPECT_EQ(entries[2].fault, "");
    EXPECT_EQ(keeper.TakeFaults(),
              (std::vector<std::string>{ReplayKeeper::NameOf(1) + ": " + entries[0].fault,
                                        ReplayKeeper::NameOf(2) + ": not a replay file"}));
    ASSERT_TRUE(keeper.Kept(&entries, &error));
    EXPECT_TRUE(keeper.TakeFaults().empty());
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(keeper.Keep(FightScoring(0), 0, nullptr, &error));
    // Fight 3 (10 points) stays as the best; the old and the damaged ones have aged out.
    EXPECT_EQ(Numbers(keeper), (std::vector<std::uint64_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST(ReplayShelf, StaysWithinItsSizeKeepingTheNewestAndTheBest) {
    ReplayKeeper keeper(std::make_unique<MemoryReplayStorage>(), Rules());
    const std::string large(5 << 20, 'x');  // each of these is 5 MiB
    std::string error;
    ASSERT_TRUE(keeper.Keep(large, 50, nullptr, &error));
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(keeper.Keep(large, 0, nullptr, &error));
    // 16 MiB hold three: the best (the first), and the two newest.
    EXPECT_EQ(Numbers(keeper), (std::vector<std::uint64_t>{1, 4, 5}));
}

TEST(ReplayShelf, AFailedWriteLetsNothingGoAndASecondCopyNeverWritesOver) {
    auto owned = std::make_unique<MemoryReplayStorage>();
    MemoryReplayStorage* storage = owned.get();
    ReplayKeeper keeper(std::move(owned), Rules());
    std::string error;
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(keeper.Keep(FightScoring(k), k, nullptr, &error));
    storage->failWrites = true;
    EXPECT_FALSE(keeper.Keep(FightScoring(99), 99, nullptr, &error));
    EXPECT_EQ(error, "no space left on the device");
    EXPECT_EQ(storage->items.size(), 10u);
    storage->failWrites = false;
    // Another copy of the game took the next number meanwhile: this one takes the one after.
    storage->items[ReplayKeeper::NameOf(11)] = FightScoring(1);
    std::string name;
    ASSERT_TRUE(keeper.Keep(FightScoring(2), 2, &name, &error));
    EXPECT_EQ(name, "fight-000012.zorvi-replay");
}

TEST(ReplayShelf, NamesOfItsOwnFormOnly) {
    EXPECT_EQ(ReplayKeeper::NameOf(7), "fight-000007.zorvi-replay");
    EXPECT_EQ(ReplayKeeper::NameOf(1234567), "fight-1234567.zorvi-replay");
    EXPECT_EQ(ReplayKeeper::NumberOf("fight-000007.zorvi-replay"), 7u);
    for (const char* other :
         {"fight-7.zorvi-replay", "fight-0000007.zorvi-replay", "fight-000000.zorvi-replay",
          "fight-00000a.zorvi-replay", "fight-000007.zorvi-replay.tmp-12", "notes.txt",
          "fight-.zorvi-replay"})
        EXPECT_EQ(ReplayKeeper::NumberOf(other), 0u) << other;
}

TEST(ReplayShelf, AFolderBesideThePreferencesWrittenWholeAndOthersFilesLeftAlone) {
    Folder folder;
    const std::string prefs = (folder.path / "prefs.json").string();
    EXPECT_EQ(FolderReplayStorage::FolderFor(prefs), (folder.path / "replays").string());
    EXPECT_EQ(FolderReplayStorage::FolderFor("prefs.json"), "replays");
    // A store that keeps nothing keeps no fights either.
    EXPECT_FALSE(FolderReplayStorage::BesidePreferences("/dev/null"));
    EXPECT_FALSE(FolderReplayStorage::BesidePreferences(folder.path.string()));
    auto storage = FolderReplayStorage::BesidePreferences(prefs);
    ASSERT_TRUE(storage);
    ReplayKeeper keeper(std::move(storage), Rules());
    std::string error;
    ASSERT_TRUE(keeper.Keep(FightScoring(1), 1, nullptr, &error)) << error;
    const fs::path replays = folder.path / "replays";
    ASSERT_TRUE(fs::is_regular_file(replays / "fight-000001.zorvi-replay"));
    // Someone else's files, a folder of the right name and a writer's leftover stay; the
    // leftover of a writer that is gone does not.
    std::ofstream(replays / "notes.txt") << "mine";
    fs::create_directories(replays / "fight-000005.zorvi-replay");
    std::ofstream(replays / "fight-000002.zorvi-replay.tmp-999999999") << "half";
    for (int k = 0; k < 12; ++k) ASSERT_TRUE(keeper.Keep(FightScoring(0), 0, nullptr, &error));
    EXPECT_TRUE(fs::exists(replays / "notes.txt"));
    EXPECT_TRUE(fs::is_directory(replays / "fight-000005.zorvi-replay"));
    EXPECT_FALSE(fs::exists(replays / "fight-000002.zorvi-replay.tmp-999999999"));
    std::size_t ours = 0;
    for (const auto& entry : fs::directory_iterator(replays))
        if (ReplayKeeper::NumberOf(entry.path().filename().string()) && entry.is_regular_file())
            ++ours;
    EXPECT_EQ(ours, 11u);
}

TEST(ReplayShelf, AFolderThatCannotBeWrittenSaysWhyAndKeepsWhatItHas) {
    Folder folder;
    // The parent must be there: the replays' folder is all that is made.
    FolderReplayStorage nowhere((folder.path / "missing" / "replays").string());
    bool taken = true;
    std::string error;
    EXPECT_FALSE(nowhere.Create("fight-000001.zorvi-replay", "x", &taken, &error));
    EXPECT_FALSE(taken);
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.path / "missing"));
    // A file where the folder would be.
    std::ofstream(folder.path / "replays") << "not a folder";
    FolderReplayStorage file((folder.path / "replays").string());
    EXPECT_FALSE(file.Create("fight-000001.zorvi-replay", "x", &taken, &error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    std::vector<std::string> names;
    EXPECT_FALSE(file.List(&names, &error));
    fs::remove(folder.path / "replays");
    // A folder that cannot be written (unless this runs as root, which writes anywhere).
    FolderReplayStorage storage((folder.path / "replays").string());
    ASSERT_TRUE(storage.Create("fight-000001.zorvi-replay", "one", &taken, &error)) << error;
    EXPECT_FALSE(storage.Create("fight-000001.zorvi-replay", "two", &taken, &error));
    EXPECT_TRUE(taken);
    EXPECT_EQ(storage.Read("fight-000001.zorvi-replay", &error).value_or(""), "one");
    if (::geteuid() != 0) {
        fs::permissions(folder.path / "replays", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(storage.Create("fight-000002.zorvi-replay", "x", &taken, &error));
        EXPECT_FALSE(taken);
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    }
}
