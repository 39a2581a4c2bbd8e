#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/storage/FileStorageBackend.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/tests/TempFolder.h"

namespace zorvi {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
namespace fs = std::filesystem;

// Root reads any file, so permission checks drop to nobody first.
bool Unprivileged() {
    return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
}

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Logged {
    std::vector<std::string> messages;
    StorageLogFn Fn() {
        return [this](const std::string& m) { messages.push_back(m); };
    }
};

std::string Doc(const std::string& values) {
    return "{\"version\":1,\"values\":{" + values + "}}";
}

TEST(PreferenceStore, RoundTripKeepsEveryValueExactly) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    const std::vector<PreferenceEntry> entries = {
        {"", std::int32_t{7}},
        {"../../etc/passwd", 1.5f},
        {"AimSpeed", 0.7f},
        {"BulletSpeed", 13.0f},
        {"HighScore", std::numeric_limits<std::int32_t>::max()},
        {"Low", std::numeric_limits<std::int32_t>::min()},
        {"Max", std::numeric_limits<float>::max()},
        {"Negative zero", -0.0f},
        {"Tiny", std::numeric_limits<float>::denorm_min()},
        {"quote\" back\\slash\nnewline", 0.1f},
        {"\xC3\xA9t\xC3\xA9 \xE2\x9C\x93", std::int32_t{-3}},
    };
    Logged log;
    {
        PreferenceStore store(path, log.Fn());
        for (const auto& e : entries) {
            bool saved = std::holds_alternative<float>(e.value)
                             ? store.SetFloat(e.key, std::get<float>(e.value))
                             : store.SetInt(e.key, std::get<std::int32_t>(e.value));
            EXPECT_TRUE(saved) << e.key;
        }
    }
    PreferenceStore reopened(path, log.Fn());
    EXPECT_TRUE(log.messages.empty()) << log.messages[0];
    auto loaded = reopened.Entries();
    ASSERT_EQ(loaded.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(loaded[i].key, entries[i].key);
        ASSERT_EQ(loaded[i].value.index(), entries[i].value.index()) << entries[i].key;
        if (std::holds_alternative<float>(entries[i].value)) {
            float want = std::get<float>(entries[i].value);
            float got = std::get<float>(loaded[i].value);
            EXPECT_EQ(Bits(got), Bits(want)) << entries[i].key;
        } else {
            EXPECT_EQ(loaded[i].value, entries[i].value);
        }
    }
    // The document is the readable format of the README, with floats in their short form.
    auto doc = nlohmann::json::parse(ReadFile(path));
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["values"]["AimSpeed"].dump(), "{\"float\":0.7}");
    EXPECT_EQ(doc["values"]["HighScore"].dump(), "{\"int\":2147483647}");
    EXPECT_EQ(doc["values"], reopened.ToJson());
}

TEST(PreferenceStore, DefaultsAndTypeMismatch) {
    TempFolder dir;
    PreferenceStore store(dir / "prefs.json");
    EXPECT_EQ(store.GetFloat("Volume"), 0.0f);
    EXPECT_EQ(store.GetFloat("Volume", 0.4f), 0.4f);
    EXPECT_EQ(store.GetInt("ShootType", 2), 2);
    EXPECT_FALSE(store.HasKey("Volume"));

    store.SetFloat("Volume", 0.25f);
    store.SetInt("HighScore", 120);
    // Reading a key as the other type gives the caller's default, never a converted value.
    EXPECT_EQ(store.GetInt("Volume", -1), -1);
    EXPECT_EQ(store.GetFloat("HighScore", 9.0f), 9.0f);
    EXPECT_TRUE(store.HasKey("Volume"));
    // Writing with the other type replaces the value and its type.
    store.SetInt("Volume", 3);
    EXPECT_EQ(store.GetInt("Volume"), 3);
    EXPECT_EQ(store.GetFloat("Volume", 5.0f), 5.0f);
    // Keys are case-sensitive.
    EXPECT_FALSE(store.HasKey("volume"));
}

TEST(PreferenceStore, DeletesArePersisted) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    {
        PreferenceStore store(path);
        store.SetFloat("A", 1.0f);
        store.SetInt("B", 2);
        store.SetInt("C", 3);
        EXPECT_TRUE(store.DeleteKey("A"));
        EXPECT_TRUE(store.DeleteKey("missing"));
    }
    {
        PreferenceStore store(path);
        EXPECT_FALSE(store.HasKey("A"));
        EXPECT_EQ(store.GetInt("B"), 2);
        EXPECT_TRUE(store.DeleteAll());
    }
    PreferenceStore store(path);
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_TRUE(fs::exists(path));
}

TEST(PreferenceStore, RefusesWhatCannotBeStoredAndLogsBriefly) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    Logged log;
    PreferenceStore store(path, log.Fn());
    ASSERT_TRUE(store.SetFloat("Keep", 1.0f));
    const std::string before = ReadFile(path);

    EXPECT_FALSE(store.SetFloat("Keep", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(store.SetFloat("Inf", std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(store.SetInt("bad \xFF utf8", 1));
    EXPECT_FALSE(store.SetInt(std::string(PreferenceStore::kMaxKeyBytes + 1, 'k'), 1));
    EXPECT_TRUE(store.SetInt(std::string(PreferenceStore::kMaxKeyBytes, 'k'), 1));
    EXPECT_EQ(store.GetFloat("Keep"), 1.0f);
    EXPECT_FALSE(store.HasKey("Inf"));
    EXPECT_EQ(log.messages.size(), 4u);

    for (int i = 0; i < 100; ++i) store.SetFloat("Keep", NAN);
    EXPECT_EQ(log.messages.size(), 8u);  // a stuck caller cannot flood the log
    EXPECT_NE(before, ReadFile(path));   // only the accepted long key changed the file
}

TEST(PreferenceStore, KeyLimitHoldsOnLoadAndOnWrite) {
    TempFolder dir;
    auto docWith = [](std::size_t count) {
        std::string values;
        for (std::size_t i = 0; i < count; ++i)
            values += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":{\"int\":1}");
        return Doc(values);
    };
    const std::string path = dir / "prefs.json";
    WriteFile(path, docWith(PreferenceStore::kMaxKeys));
    Logged log;
    PreferenceStore store(path, log.Fn());
    EXPECT_EQ(store.Entries().size(), PreferenceStore::kMaxKeys);
    EXPECT_FALSE(store.SetInt("one too many", 1));
    EXPECT_TRUE(store.SetInt("k0", 2));  // existing keys stay writable
    EXPECT_EQ(log.messages.size(), 1u);

    WriteFile(path, docWith(PreferenceStore::kMaxKeys + 1));
    Logged log2;
    PreferenceStore over(path, log2.Fn());
    EXPECT_TRUE(over.Entries().empty());
    ASSERT_EQ(log2.messages.size(), 1u);
    EXPECT_NE(log2.messages[0].find("more than"), std::string::npos);
}

struct Corrupt {
    const char* what;
    std::string bytes;
    const char* reason;
};

TEST(PreferenceStore, UnreadableStoresAreSetAsideWithOneMessage) {
    const std::string deep(100000, '[');
    const std::string big = Doc("\"A\":{\"int\":1}") + std::string(2u << 20, ' ');
    const std::vector<Corrupt> cases = {
        {"empty file", "", "not valid JSON"},
        {"binary junk", std::string("\x00\x01\xFEgarbage", 10), "not valid JSON"},
        {"truncated", Doc("\"A\":{\"int\":1}").substr(0, 20), "not valid JSON"},
        {"array at the top", "[1,2]", "not a JSON object"},
        {"no version", "{\"values\":{}}", "version"},
        {"future version", "{\"version\":2,\"values\":{}}", "version"},
        {"version as text", "{\"version\":\"1\",\"values\":{}}", "version"},
        {"no values", "{\"version\":1}", "values"},
        {"values as array", "{\"version\":1,\"values\":[]}", "values"},
        {"unknown member", "{\"version\":1,\"values\":{},\"x\":0}", "unknown member"},
        {"NaN", Doc("\"A\":{\"float\":NaN}"), "not valid JSON"},
        {"double overflow", Doc("\"A\":{\"float\":1e400}"), "not valid JSON"},
        {"key not a string", Doc("1:{\"int\":1}"), "not valid JSON"},
        {"key not UTF-8", Doc("\"\xFF\":{\"int\":1}"), "not valid JSON"},
        {"deep nesting", deep, "nested deeper"},
        {"huge file", big, "larger than"},
        {"100 MB", std::string(100u << 20, ' '), "larger than"},
        {"NUL-filled", std::string(4096, '\0'), "not valid JSON"},
        {"UTF-8 cut short in a key", Doc("\"\xE2\x82\":{\"int\":1}"), "not valid JSON"},
        {"infinity", Doc("\"A\":{\"float\":Infinity}"), "not valid JSON"},
    };
    for (const Corrupt& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir / "prefs.json";
        WriteFile(path, c.bytes);
        Logged log;
        PreferenceStore store(path, log.Fn());
        EXPECT_TRUE(store.Entries().empty());
        EXPECT_EQ(store.GetFloat("A", 0.5f), 0.5f);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find(path), std::string::npos) << log.messages[0];
        EXPECT_NE(log.messages[0].find(c.reason), std::string::npos) << log.messages[0];
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(ReadFile(path + ".corrupt-1"), c.bytes);  // kept whole for a human to look at
        // The store carries on normally and writes a good document in the old place.
        EXPECT_TRUE(store.SetInt("A", 1));
        Logged again;
        EXPECT_EQ(PreferenceStore(path, again.Fn()).GetInt("A"), 1);
        EXPECT_TRUE(again.messages.empty());
    }
}

// A value that is bad on its own reads as its default; the document and every other value are
// kept, and the bad entry is written back untouched so that nothing is lost.
TEST(PreferenceStore, BadValuesReadAsDefaultsAndTheRestIsKept) {
    const std::string longKey(PreferenceStore::kMaxKeyBytes + 1, 'x');
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"bare number", "\"A\":0.5"},
        {"empty entry", "\"A\":{}"},
        {"null", "\"A\":null"},
        {"two types", "\"A\":{\"float\":1,\"int\":2}"},
        {"unknown type", "\"A\":{\"string\":\"x\"}"},
        {"float as text", "\"A\":{\"float\":\"0.5\"}"},
        {"NaN as text", "\"A\":{\"float\":\"NaN\"}"},
        {"float as bool", "\"A\":{\"float\":true}"},
        {"float as array", "\"A\":{\"float\":[0.5]}"},
        {"1e308", "\"A\":{\"float\":1e308}"},
        {"-1e308", "\"A\":{\"float\":-1e308}"},
        {"float overflow", "\"A\":{\"float\":1e39}"},
        {"int with fraction", "\"A\":{\"int\":1.5}"},
        {"int as float text", "\"A\":{\"int\":1e3}"},
        {"int too big", "\"A\":{\"int\":3000000000}"},
        {"int too small", "\"A\":{\"int\":-2147483649}"},
        {"nested inside", "\"A\":{\"float\":{\"float\":{\"float\":1}}}"},
        {"key too long", "\"" + longKey + "\":{\"int\":1}"},
    };
    for (const auto& [what, entry] : cases) {
        SCOPED_TRACE(what);
        TempFolder dir;
        const std::string path = dir / "prefs.json";
        WriteFile(path, Doc("\"Keep\":{\"int\":7}," + entry + ",\"Volume\":{\"float\":0.25}"));
        Logged log;
        PreferenceStore store(path, log.Fn());
        EXPECT_EQ(store.GetInt("Keep"), 7);
        EXPECT_EQ(store.GetFloat("Volume"), 0.25f);
        EXPECT_EQ(store.GetFloat("A", 0.5f), 0.5f);
        EXPECT_EQ(store.GetInt("A", 3), 3);
        EXPECT_EQ(store.Entries().size(), 2u);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find(path), std::string::npos) << log.messages[0];
        EXPECT_NE(log.messages[0].find("the rest is kept"), std::string::npos) << log.messages[0];
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
        // A later write keeps the bad entry as it was; a reader finds the same values.
        ASSERT_TRUE(store.SetInt("Other", 1));
        nlohmann::json before = nlohmann::json::parse(Doc(entry))["values"];
        nlohmann::json after = nlohmann::json::parse(ReadFile(path))["values"];
        ASSERT_EQ(before.size(), 1u);
        EXPECT_EQ(after[before.begin().key()], before.begin().value());
        PreferenceStore again(path, [](const std::string&) {});
        EXPECT_EQ(again.GetInt("Keep"), 7);
        EXPECT_EQ(again.GetInt("Other"), 1);
        // Setting the bad key replaces it with a good value.
        ASSERT_TRUE(again.SetInt("A", 9));
        EXPECT_EQ(PreferenceStore(path).GetInt("A"), 9);
    }
}

// Two copies of the game on one store: each writes onto what the other stored, and the high
// score only ever goes up, whichever copy saves last.
TEST(PreferenceStore, TwoCopiesKeepEachOthersChangesAndTheHigherScore) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    PreferenceStore first(path);
    PreferenceStore second(path);
    ASSERT_TRUE(first.RaiseInt("HighScore", 500));
    ASSERT_TRUE(second.SetFloat("Volume", 0.3f));
    ASSERT_TRUE(second.RaiseInt("HighScore", 300));  // lower than the other copy's
    ASSERT_TRUE(first.SetInt("ShootType", 2));
    EXPECT_EQ(second.GetInt("HighScore"), 500);  // it read the stored one while writing
    ASSERT_TRUE(second.DeleteKey("Nothing"));
    PreferenceStore reader(path);
    EXPECT_EQ(reader.GetInt("HighScore"), 500);
    EXPECT_EQ(reader.GetFloat("Volume"), 0.3f);
    EXPECT_EQ(reader.GetInt("ShootType"), 2);
    ASSERT_TRUE(second.RaiseInt("HighScore", 800));
    EXPECT_EQ(PreferenceStore(path).GetInt("HighScore"), 800);
    // The settings' own reset is the one way down.
    ASSERT_TRUE(first.DeleteAll());
    EXPECT_EQ(PreferenceStore(path).GetInt("HighScore", -1), -1);
    ASSERT_TRUE(second.RaiseInt("HighScore", 10));
    EXPECT_EQ(PreferenceStore(path).GetInt("HighScore"), 10);
}

// A hold takes its changes at once and writes them together, onto what another copy stored
// meanwhile: the other copy's changes stay and the higher score wins either way.
TEST(PreferenceStore, AHoldWritesItsChangesOnceOntoWhatIsStoredThen) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    int writes = 0;
    PreferenceStore store(std::make_unique<test::CountedFile>(path, &writes));
    PreferenceStore other(path);
    ASSERT_TRUE(store.SetInt("HighScore", 100));
    writes = 0;

    store.HoldWrites();
    EXPECT_TRUE(store.SetFloat("Volume", 0.25f));
    EXPECT_TRUE(store.SetFloat("Volume", 0.5f));
    EXPECT_TRUE(store.RaiseInt("HighScore", 300));
    EXPECT_TRUE(store.SetInt("ShootType", 2));
    EXPECT_FALSE(store.SetFloat("Bad", NAN));  // refused at once, not at the write
    EXPECT_EQ(store.GetFloat("Volume"), 0.5f);
    EXPECT_EQ(store.GetInt("HighScore"), 300);
    EXPECT_EQ(writes, 0);
    ASSERT_TRUE(other.RaiseInt("HighScore", 500));
    ASSERT_TRUE(other.SetInt("Other", 7));
    EXPECT_FALSE(PreferenceStore(path).HasKey("Volume"));

    EXPECT_TRUE(store.WriteHeld());
    EXPECT_EQ(writes, 1);
    PreferenceStore reader(path);
    EXPECT_EQ(reader.GetFloat("Volume"), 0.5f);
    EXPECT_EQ(reader.GetInt("ShootType"), 2);
    EXPECT_EQ(reader.GetInt("HighScore"), 500);
    EXPECT_EQ(reader.GetInt("Other"), 7);
    EXPECT_FALSE(reader.HasKey("Bad"));

    // A hold that changed nothing writes nothing; after it, every change writes through.
    store.HoldWrites();
    EXPECT_TRUE(store.SetFloat("Volume", 0.5f));
    EXPECT_TRUE(store.WriteHeld());
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(store.SetFloat("Volume", 0.75f));
    EXPECT_EQ(writes, 2);
}

// A store that goes with a hold still open (the run ended inside a tick) writes what it kept;
// a hold whose write fails keeps its changes for the next write that works.
TEST(PreferenceStore, AHoldIsNeverLost) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    {
        PreferenceStore store(path);
        store.HoldWrites();
        ASSERT_TRUE(store.RaiseInt("HighScore", 40));
    }
    EXPECT_EQ(PreferenceStore(path).GetInt("HighScore"), 40);

    Logged log;
    PreferenceStore store(path, log.Fn());
    FileStorageBackend locker(path);
    ASSERT_TRUE(locker.Lock(nullptr));
    store.HoldWrites();
    ASSERT_TRUE(store.SetFloat("Volume", 0.5f));
    ASSERT_TRUE(store.RaiseInt("HighScore", 60));
    EXPECT_FALSE(store.WriteHeld());
    EXPECT_EQ(log.messages.size(), 1u);
    locker.Unlock();
    EXPECT_TRUE(store.SetInt("ShootType", 1));
    PreferenceStore reader(path);
    EXPECT_EQ(reader.GetFloat("Volume"), 0.5f);
    EXPECT_EQ(reader.GetInt("HighScore"), 60);
    EXPECT_EQ(reader.GetInt("ShootType"), 1);
}

// A lock that another copy never lets go of fails the write instead of hanging the game; the
// value lasts the run and is saved once the lock is free again.
TEST(PreferenceStore, AHeldLockFailsTheWriteAndTheNextOneSaves) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    Logged log;
    PreferenceStore store(path, log.Fn());
    FileStorageBackend other(path);
    ASSERT_TRUE(other.Lock(nullptr));
    EXPECT_FALSE(store.RaiseInt("HighScore", 40));
    EXPECT_EQ(store.GetInt("HighScore"), 40);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("another copy"), std::string::npos) << log.messages[0];
    other.Unlock();
    EXPECT_TRUE(store.SetFloat("Volume", 0.5f));
    PreferenceStore reader(path);
    EXPECT_EQ(reader.GetInt("HighScore"), 40);
    EXPECT_EQ(reader.GetFloat("Volume"), 0.5f);
}

TEST(PreferenceStore, FoldersAndFifosInPlaceAreNeverRenamedOrReplaced) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        TempFolder dir;
        const std::string path = dir / "prefs.json";
        if (fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else {
            fs::create_directories(path + "/inside");
        }
        Logged log;
        PreferenceStore store(path, log.Fn());  // must not block on the FIFO
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find(fifo ? "not a regular file" : "folder"), std::string::npos)
            << log.messages[0];
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
        EXPECT_FALSE(store.SetFloat("Volume", 0.4f));  // not saved...
        EXPECT_EQ(store.GetFloat("Volume"), 0.4f);     // ...but kept for the run
        EXPECT_EQ(fifo ? fs::is_fifo(path) : fs::is_directory(path / fs::path("inside")), true);
        EXPECT_EQ(log.messages.size(), 1u);
    }
}

TEST(PreferenceStore, SetAsideNeverReplacesAnEarlierCopy) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    WriteFile(path + ".corrupt-1", "first");
    fs::create_directories(path + ".corrupt-2");
    WriteFile(path, "second");
    PreferenceStore one(path, [](const std::string&) {});
    WriteFile(path, "third");
    PreferenceStore two(path, [](const std::string&) {});
    EXPECT_EQ(ReadFile(path + ".corrupt-1"), "first");
    EXPECT_TRUE(fs::is_directory(path + ".corrupt-2"));
    EXPECT_EQ(ReadFile(path + ".corrupt-3"), "second");
    EXPECT_EQ(ReadFile(path + ".corrupt-4"), "third");
}

// Runs check() in a child process, so limits and users it changes end with it; returns whether
// it passed.
template <typename Check>
bool InChild(Check check) {
    pid_t child = fork();
    if (child == 0) _exit(check() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A good store that cannot be opened right now must survive to the next run untouched.
TEST(PreferenceStore, AStoreThatCannotBeOpenedIsLeftAsItIs) {
    TempFolder dir;
    fs::permissions(dir.path, fs::perms::all);
    const std::string path = dir / "prefs.json";
    const std::string good = Doc("\"HighScore\":{\"int\":900}");
    auto leftAlone = [&](const char* reason) {
        Logged log;
        PreferenceStore store(path, log.Fn());
        const bool kept = !store.SetInt("HighScore", 5) && store.GetInt("HighScore") == 5;
        return kept && log.messages.size() == 1 &&
               log.messages[0].find(reason) != std::string::npos &&
               !fs::exists(path + ".corrupt-1");
    };
    WriteFile(path, good);
    // Out of file handles: the open fails with EMFILE.
    EXPECT_TRUE(InChild([&] {
        const rlimit none{3, 3};
        return setrlimit(RLIMIT_NOFILE, &none) == 0 && leftAlone("Too many open files");
    }));
    chmod(path.c_str(), 0);
    EXPECT_TRUE(InChild([&] { return Unprivileged() && leftAlone("Permission denied"); }));
    chmod(path.c_str(), 0644);
    EXPECT_EQ(ReadFile(path), good);
    EXPECT_EQ(PreferenceStore(path).GetInt("HighScore"), 900);
}

// A child's check that failed, said on stderr, since only pass or fail comes back.
bool Holds(bool holds, const char* what) {
    if (!holds) std::fprintf(stderr, "failed: %s\n", what);
    return holds;
}

// Good values that could not be read at start-up (out of file handles, no permission for a
// moment) are read at the first write that works: the run's high score is saved onto them, the
// player's own choices too, and the defaults the game wrote back meanwhile replace nothing.
TEST(PreferenceStore, AStoreThatCouldNotBeOpenedIsSavedAtTheFirstWriteThatWorks) {
    TempFolder dir;
    fs::permissions(dir.path, fs::perms::all);
    const std::string path = dir / "prefs.json";
    struct Fault {
        const char* what;
        const char* reason;
        std::function<void()> inject, lift;
    };
    std::unique_ptr<test::NoFreeFileHandles> noHandles;
    const std::vector<Fault> faults = {
        {"out of file handles", "Too many open files",
         [&] { noHandles = std::make_unique<test::NoFreeFileHandles>(); },
         [&] { noHandles.reset(); }},
        {"no permission", "Permission denied", [&] { chmod(path.c_str(), 0); },
         [&] { chmod(path.c_str(), 0644); }},
    };
    for (const Fault& fault : faults) {
        for (bool lasting : {false, true}) {
            SCOPED_TRACE(std::string(fault.what) + (lasting ? ", over several writes" : ", once"));
            WriteFile(path, Doc("\"AimSpeed\":{\"float\":0.9},\"FireRate\":{\"float\":1},"
                                "\"HighScore\":{\"int\":50},\"Volume\":{\"float\":0.8}"));
            EXPECT_TRUE(InChild([&] {
                if (geteuid() == 0 && (chown(dir.path.c_str(), 65534, 65534) != 0 ||
                                       chown(path.c_str(), 65534, 65534) != 0))
                    return false;
                if (!Unprivileged()) return false;
                Logged log;
                fault.inject();
                PreferenceStore store(path, log.Fn());
                if (!lasting) fault.lift();
                bool fromDefaults = Holds(store.Entries().empty(), "starts from the defaults");
                // As the game starts: the start-up volume and a settings screen store what they
                // read (the slider's own event once more); the player picks an aim; a fight.
                store.SetFloat("Volume", store.GetFloat("Volume", 0.4f));
                const float fireRate = store.GetFloat("FireRate", 0.5f);
                store.SetFloat("FireRate", fireRate);
                store.SetFloat("FireRate", fireRate);
                store.SetFloat("AimSpeed", store.GetFloat("AimSpeed", 0.7f));
                bool chose = store.SetFloat("AimSpeed", 0.6f);
                bool scored = store.RaiseInt("HighScore", 120) && store.RaiseInt("HighScore", 200);
                bool whileFailing = Holds(chose == !lasting && scored == !lasting, "results");
                if (lasting) {
                    fault.lift();
                    scored = Holds(store.RaiseInt("HighScore", 210), "the first write that works");
                }
                const int high = lasting ? 210 : 200;
                PreferenceStore reader(path);
                bool saved = Holds(reader.GetInt("HighScore") == high &&
                                       reader.GetFloat("AimSpeed") == 0.6f &&
                                       store.GetInt("HighScore") == high,
                                   "the score and the choice are saved");
                bool kept = Holds(reader.GetFloat("Volume") == 0.8f &&
                                      reader.GetFloat("FireRate") == 1.0f &&
                                      store.GetFloat("Volume") == 0.8f,
                                  "the stored settings stay");
                // What went wrong when it opened, and that it works now: nothing in between.
                bool said =
                    Holds(log.messages.size() == 2 &&
                              log.messages[0].find(fault.reason) != std::string::npos &&
                              log.messages[1].find("can be used again") != std::string::npos,
                          "two messages");
                return fromDefaults && whileFailing && scored && saved && kept && said;
            }));
        }
    }
}

// A damaged store that cannot be set aside (every set-aside name up to 10,000 taken), whether
// found at start-up or during the run, and whether reached straight or through a link, is kept
// byte for byte: the game plays on, says once that it cannot save until the store is moved, and
// saves again once it is.
TEST(PreferenceStore, ADamagedStoreThatCannotBeSetAsideIsKeptAndNeverWrittenOver) {
    for (bool linked : {false, true}) {
        for (bool duringTheRun : {false, true}) {
            SCOPED_TRACE(std::string(linked ? "through a link" : "straight") +
                         (duringTheRun ? ", damaged during the run" : ", found at start-up"));
            TempFolder dir;
            const std::string real = dir / "prefs.json";
            const std::string path = linked ? dir / "link.json" : real;
            if (linked) fs::create_symlink(real, path);
            for (int n = 1; n <= 10000; ++n) WriteFile(real + ".corrupt-" + std::to_string(n), "");
            const std::string damaged = "{\"version\":1,\"values\":{\"HighScore\":{\"int\":9";
            WriteFile(real, duringTheRun ? Doc("\"HighScore\":{\"int\":90}") : damaged);
            Logged log;
            PreferenceStore store(path, log.Fn());
            EXPECT_EQ(store.GetInt("HighScore"), duringTheRun ? 90 : 0);
            if (duringTheRun) WriteFile(real, damaged);
            EXPECT_FALSE(store.SetFloat("Volume", 0.4f));
            EXPECT_FALSE(store.RaiseInt("HighScore", 300));
            EXPECT_FALSE(store.DeleteAll());
            EXPECT_FALSE(store.SetInt("HighScore", 5));
            EXPECT_EQ(store.GetInt("HighScore"), 5);  // the game plays on with its values
            EXPECT_EQ(ReadFile(real), damaged);
            EXPECT_FALSE(fs::exists(real + ".corrupt-10001"));
            EXPECT_EQ(fs::is_symlink(path), linked);
            ASSERT_EQ(log.messages.size(), 1u);
            const std::string& said = log.messages[0];
            EXPECT_NE(said.find(path), std::string::npos) << said;
            EXPECT_NE(said.find("not valid JSON"), std::string::npos) << said;
            EXPECT_NE(said.find("more than 10000 set-aside copies"), std::string::npos) << said;
            EXPECT_NE(said.find("nothing is saved until it is moved"), std::string::npos) << said;
            // The player moves it away: the next write saves this run's values in its place.
            fs::rename(real, dir / "kept-by-hand.json");
            EXPECT_TRUE(store.SetFloat("Volume", 0.5f));
            EXPECT_EQ(ReadFile(dir / "kept-by-hand.json"), damaged);
            PreferenceStore reader(path);
            EXPECT_EQ(reader.GetInt("HighScore"), 5);
            EXPECT_EQ(reader.GetFloat("Volume"), 0.5f);
            EXPECT_EQ(fs::is_symlink(path), linked);
            EXPECT_EQ(log.messages.size(), 2u);
        }
    }
}

// Links are followed to the file they lead to, absolute, relative or in a chain: the links stay
// links, the temp file and the rename happen beside the real file, a dead writer's temp file
// there is swept, and a damaged file is set aside beside itself.
TEST(PreferenceStore, AStoreBehindLinksIsWrittenWhereTheyLead) {
    struct Links {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link (in the folder), target
    };
    const std::vector<Links> cases = {
        {"absolute", {{"data/prefs.json", "@/real/prefs.json"}}},
        {"relative", {{"data/prefs.json", "../real/prefs.json"}}},
        {"a chain", {{"data/prefs.json", "../real/hop.json"}, {"real/hop.json", "prefs.json"}}},
    };
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    for (const Links& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "real");
        for (const auto& [link, target] : c.links)
            fs::create_symlink(target[0] == '@' ? dir / target.substr(2) : target, dir / link);
        const std::string path = dir / "data/prefs.json";
        const std::string real = dir / "real/prefs.json";
        WriteFile(real, Doc("\"HighScore\":{\"int\":50}"));
        const std::string deadTemp = real + ".tmp-" + std::to_string(gone);
        WriteFile(deadTemp, "half");
        Logged log;
        {
            PreferenceStore store(path, log.Fn());
            EXPECT_FALSE(fs::exists(deadTemp));
            EXPECT_EQ(store.GetInt("HighScore"), 50);
            EXPECT_TRUE(store.RaiseInt("HighScore", 200));
            EXPECT_TRUE(store.SetFloat("Volume", 0.3f));
        }
        for (const auto& [link, target] : c.links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        PreferenceStore reader(real);
        EXPECT_EQ(reader.GetInt("HighScore"), 200);
        EXPECT_EQ(reader.GetFloat("Volume"), 0.3f);
        for (const char* folder : {"data", "real"})
            for (const auto& entry : fs::directory_iterator(dir / folder))
                EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();

        WriteFile(real, "damaged");
        PreferenceStore again(path, log.Fn());
        EXPECT_EQ(ReadFile(real + ".corrupt-1"), "damaged");
        EXPECT_TRUE(again.SetInt("HighScore", 1));
        EXPECT_EQ(PreferenceStore(real).GetInt("HighScore"), 1);
        for (const auto& [link, target] : c.links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find(real + ".corrupt-1"), std::string::npos) << log.messages[0];
    }
}

// A link to nothing is a first run: the file it names is created, but never a folder for it. A
// loop of links is a clear message and the values in memory; nothing is written anywhere.
TEST(PreferenceStore, LinksToNothingAndLoopsOfLinksAreSafe) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;
        bool saves;
        const char* reason;  // said once, when it does not save
    };
    const std::vector<Case> cases = {
        {"to a file not made yet", {{"prefs.json", "real.json"}}, true, ""},
        {"into a missing folder",
         {{"prefs.json", "missing/deeper/prefs.json"}},
         false,
         "whose folder does not exist"},
        {"to itself", {{"prefs.json", "prefs.json"}}, false, "Too many levels of symbolic links"},
        {"a loop of two",
         {{"prefs.json", "other.json"}, {"other.json", "prefs.json"}},
         false,
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        for (const auto& [link, target] : c.links) fs::create_symlink(target, dir / link);
        const std::string path = dir / "prefs.json";
        Logged log;
        PreferenceStore store(path, log.Fn());
        EXPECT_EQ(store.SetInt("HighScore", 70), c.saves);
        EXPECT_EQ(store.SetInt("HighScore", 80), c.saves);
        EXPECT_EQ(store.GetInt("HighScore"), 80);
        for (const auto& [link, target] : c.links)
            EXPECT_EQ(fs::read_symlink(dir / link), target) << link;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> want = {"prefs.json", "prefs.json.lock"};
        if (c.links.size() == 2) want.insert(want.begin(), "other.json");
        if (c.saves) want.push_back("real.json");
        EXPECT_EQ(names, want);
        if (c.saves) {
            EXPECT_TRUE(log.messages.empty());
            EXPECT_EQ(PreferenceStore(dir / "real.json").GetInt("HighScore"), 80);
        } else {
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_NE(log.messages[0].find(c.reason), std::string::npos) << log.messages[0];
        }
    }
}

TEST(PreferenceStore, FailedSavesAreReportedOnceAndValuesLastTheRun) {
    TempFolder dir;
    WriteFile(dir / "file", "a file where a folder should be");
    const std::string path = dir / "file/prefs.json";
    Logged log;
    PreferenceStore store(path, log.Fn());
    EXPECT_TRUE(log.messages.empty());  // nothing there to read is a first run, not a fault
    EXPECT_FALSE(store.SetFloat("Volume", 0.3f));
    EXPECT_FALSE(store.SetFloat("Volume", 0.6f));
    EXPECT_FALSE(store.DeleteKey("Other"));
    EXPECT_EQ(store.GetFloat("Volume"), 0.6f);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find(path), std::string::npos) << log.messages[0];
}

// A full disk (a file-size limit here) and a read-only folder: one message, the values last
// the run, and the next write after the fault clears saves them all.
TEST(PreferenceStore, FullDiskAndReadOnlyFolderPlayOnAndWriteAgainLater) {
    for (bool fullDisk : {true, false}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "read-only folder");
        TempFolder dir;
        fs::permissions(dir.path, fs::perms::all);
        const std::string path = dir / "prefs.json";
        ASSERT_TRUE(PreferenceStore(path).SetInt("HighScore", 100));
        const std::string before = ReadFile(path);
        EXPECT_TRUE(InChild([&] {
            if (geteuid() == 0 && (chown(dir.path.c_str(), 65534, 65534) != 0 ||
                                   chown(path.c_str(), 65534, 65534) != 0))
                return false;
            if (!Unprivileged()) return false;
            Logged log;
            PreferenceStore store(path, log.Fn());
            if (fullDisk) {
                const rlimit small{64, RLIM_INFINITY};  // the soft limit, so it can be lifted
                if (setrlimit(RLIMIT_FSIZE, &small) != 0) return false;
            } else {
                chmod(dir.path.c_str(), 0555);
            }
            bool failed = !store.RaiseInt("HighScore", 200) && !store.SetFloat("Volume", 0.5f);
            bool oneMessage =
                log.messages.size() == 1 && log.messages[0].find(path) != std::string::npos;
            bool kept = store.GetInt("HighScore") == 200 && store.GetFloat("Volume") == 0.5f;
            bool untouched = ReadFile(path) == before;
            if (fullDisk) {
                const rlimit plenty{RLIM_INFINITY, RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &plenty);
            } else {
                chmod(dir.path.c_str(), 0755);
            }
            bool savedAgain = store.SetInt("ShootType", 1) && log.messages.size() == 2;
            PreferenceStore reader(path);
            bool allThere = reader.GetInt("HighScore") == 200 &&
                            reader.GetFloat("Volume") == 0.5f && reader.GetInt("ShootType") == 1;
            return failed && oneMessage && kept && untouched && savedAgain && allThere;
        }));
    }
}

TEST(PreferenceStore, FirstWriteCreatesTheDataFolder) {
    TempFolder dir;
    const std::string path = dir / "share/zorvi/prefs.json";
    PreferenceStore store(path);
    EXPECT_TRUE(store.SetInt("ShootType", 2));
    EXPECT_EQ(PreferenceStore(path).GetInt("ShootType"), 2);
}

TEST(PreferenceStore, EntriesAreSortedAndStringsDoNotCountAsNesting) {
    TempFolder dir;
    const std::string path = dir / "prefs.json";
    const std::string bracketKey = std::string(40, '[') + std::string(40, '{') + "\\\"";
    WriteFile(path,
              Doc("\"b\":{\"int\":1},\"" + bracketKey + "\":{\"int\":2},\"A\":{\"float\":3}"));
    Logged log;
    PreferenceStore store(path, log.Fn());
    EXPECT_TRUE(log.messages.empty());
    std::vector<std::string> keys;
    for (const auto& e : store.Entries()) keys.push_back(e.key);
    const std::string unescaped = std::string(40, '[') + std::string(40, '{') + "\"";
    EXPECT_EQ(keys, (std::vector<std::string>{"A", unescaped, "b"}));
    EXPECT_EQ(store.GetFloat("A"), 3.0f);  // a float written without a fraction
}

TEST(FileStorageBackend, DefaultPathFollowsXdgDataHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/ann", 1);
    setenv("XDG_DATA_HOME", "/data/ann", 1);
    EXPECT_EQ(PreferenceStore::DefaultPath(), "/data/ann/zorvi/prefs.json");
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(PreferenceStore::DefaultPath(), "/home/ann/.local/share/zorvi/prefs.json");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(PreferenceStore::DefaultPath(), "/home/ann/.local/share/zorvi/prefs.json");
    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace zorvi
