#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "platform/storage/FileStorageBackend.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/tests/TempFolder.h"

namespace zorvi {
namespace {

using test::ReadFile;
using test::TempFolder;
namespace fs = std::filesystem;

void SleepMicroseconds(long us) {
    timespec t{us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0) {
    }
}

// Two documents of very different sizes, so a torn or truncated write cannot pass for either;
// each is what the store itself writes for that content.
std::string Document(const std::string& scratchPath, int phase) {
    std::string values = "\"Phase\":{\"int\":" + std::to_string(phase) + "}";
    for (int i = 0; phase == 1 && i < 2000; ++i)
        values += ",\"Pad" + std::to_string(i) + "\":{\"float\":" + std::to_string(i * 0.25) + "}";
    test::WriteFile(scratchPath, "{\"version\":1,\"values\":{" + values + "}}");
    return PreferenceStore(scratchPath).Serialize();
}

// A child rewrites the store in a loop with alternating contents and is killed at seeded random
// moments; after every kill the store must be exactly the old or the new document.
TEST(AtomicWrite, KilledWriterLeavesTheOldOrTheNewStoreWhole) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    std::string docs[2];
    for (int phase : {0, 1}) docs[phase] = Document(dir / "scratch.json", phase);
    ASSERT_GT(docs[1].size(), 40 * docs[0].size());

    // Kill times are spread over a few write durations so that kills land at every stage.
    FileStorageBackend writer(path);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(writer.WriteAll(docs[i % 2], nullptr));
    long writeMicros = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count() /
                                         20);
    long window = std::max(200L, 4 * writeMicros);
    ASSERT_TRUE(writer.WriteAll(docs[0], nullptr));

    std::mt19937 random(20240611);
    int seen[2] = {0, 0};
    // Until both contents have turned up the kills go on, over a widening window: on a busy
    // machine the writer may not get to run at all within the first windows.
    const int minimumKills = 150, maximumKills = 3000;
    int kills = 0;
    for (int round = 0; round < maximumKills; ++round) {
        if (round >= minimumKills) {
            if (seen[0] > 0 && seen[1] > 0) break;
            if (round % 50 == 0) window = std::min(2 * window, 2000000L);
        }
        ++kills;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileStorageBackend backend(path);
            for (unsigned k = 1;; ++k) backend.WriteAll(docs[k % 2], nullptr);
        }
        SleepMicroseconds(std::uniform_int_distribution<long>(0, window)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        ASSERT_TRUE(fs::exists(path)) << "round " << round;
        std::string now = ReadFile(path);
        bool whole = now == docs[0] || now == docs[1];
        ASSERT_TRUE(whole) << "round " << round << ": " << now.size() << " bytes";
        ++seen[now == docs[1] ? 1 : 0];

        // Reopening never sees a fault, and sweeps the dead writer's temp file away.
        std::vector<std::string> messages;
        PreferenceStore store(path, [&](const std::string& m) { messages.push_back(m); });
        ASSERT_TRUE(messages.empty()) << messages[0];
        EXPECT_EQ(store.GetInt("Phase", -1), now == docs[1] ? 1 : 0);
        for (const auto& entry : fs::directory_iterator(dir.path)) {
            std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find("prefs.json.tmp-"), std::string::npos) << name;
            EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
        }
    }
    // Both contents must have turned up, or the kills never raced the writes.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    std::printf("[ info     ] %d kills, window %ld us: old/new seen %d/%d\n", kills, window,
                seen[0], seen[1]);
}

}  // namespace
}  // namespace zorvi
