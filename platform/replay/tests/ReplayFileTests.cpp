// The replay file: what is written reads back as it was, and the one reader refuses, by kind and
// with a message, every file that would not replay as it was recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/replay/DataHash.h"
#include "platform/replay/Deflate.h"
#include "platform/replay/ReplayFile.h"

using namespace zorvi;

namespace {
namespace fs = std::filesystem;

// What the running game accepts. Version, data hash and scene equal those in Sample(), so an
// unchanged sample decodes and each refusal comes from the one thing a test altered.
ReplayRules Rules() {
    ReplayRules rules;
    rules.gameVersion = "7";
    rules.dataHash = "0123456789abcdef";
    rules.scenes = {"Arena"};
    // Each setting has a name, whether it is a whole number, and its inclusive lowest and highest
    // value. The sample's Kind of 2 sits right on its upper bound.
    rules.settings = {{"Rate", false, 0, 2}, {"Kind", true, 0, 2}, {"Best", true, 0, 2147483647.0}};
    return rules;
}

// A replay that Rules() accepts, with values chosen to expose loss in the round trip. Contents()
// also builds on it, so a value that breaks a rule here would make the refusal tests fail for the
// wrong reason.
Replay Sample() {
    Replay r;
    r.gameVersion = "7";
    r.dataHash = "0123456789abcdef";
    // The largest 64-bit value, which a double cannot hold exactly. The file carries the seed as
    // text, and a JSON number in its place is refused.
    r.seed = 18446744073709551615ull;
    r.scene = "Arena";
    r.width = 1920;
    r.height = 1080;
    r.start.clock.tick = 615;
    // A double can need 17 significant digits in text to come back bit for bit, as the round-trip
    // test demands.
    r.start.clock.gameTime = 10.016666666666669;
    r.start.clock.realTime = 10.25;
    r.start.clock.deltaTime = 1.0 / 60;
    r.start.clock.realDeltaTime = 1.0 / 60;
    r.start.clock.timeScale = 1;
    r.start.gameTimeCarry = -3.5e-16;
    r.start.realTimeCarry = 1.25e-17;
    // The second number, the increment, must be odd. This one ends in 9; a test below puts in one
    // ending in 2 and expects a refusal.
    r.start.random = {0x8000000000000001ull, 0xabcdef0123456789ull};
    // The names are in alphabetical order, as nlohmann::json's default object keeps its keys. The
    // round trip compares the list in order and then looks for Rate at index 2.
    r.settings = {{"Best", std::int32_t(300)}, {"Kind", std::int32_t(2)}, {"Rate", 0.7f}};
    r.summary = {300, 3, FightEnd::GameOver};
    r.insets = {0, 132.75f, 0.1f, 21};
    // The ticks in these lines count apart from the start clock: the quit at 30 makes Ticks() 30
    // although the clock starts at 615. Exactly one quit is allowed, and it must come last.
    r.input =
        "12 touchDown 0 640.5 300.25\n14 keyDown k\n20 size 800 600\n25 insets 132.75 0 0 21\n"
        "30 quit\n";
    return r;
}

// A file of this version around these compressed bytes, with their length and checksum.
std::string Wrapped(const std::string& packed, std::uint32_t version = Replay::kFormatVersion) {
    // Lowest byte first, whatever the machine's own byte order: 1 becomes 01 00 00 00.
    auto u32 = [](std::uint32_t v) {
        std::string s;
        for (int k = 0; k < 4; ++k) s.push_back(char((v >> (8 * k)) & 0xff));
        return s;
    };
    // The header is 16 bytes: magic, version, packed length and checksum, four each. The checksum
    // covers the packed bytes alone, so a test can change the version without having to recompute
    // it.
    return "ZRPL" + u32(version) + u32(std::uint32_t(packed.size())) + u32(Crc32(packed)) + packed;
}

// A file with `contents` (as JSON text) packed and checksummed as the writer does.
std::string Packed(const std::string& contents, std::uint32_t version = Replay::kFormatVersion) {
    // Length and checksum are right for any contents, so the reader gets past the header and has
    // to judge the contents themselves.
    return Wrapped(ZlibCompress(contents), version);
}

// The sample's contents as JSON, to be changed by a test.
nlohmann::json Contents() {
    const std::string bytes = EncodeReplay(Sample());
    std::string text, error;
    // The zlib stream starts after the 16 header bytes. The limit of 1 MiB is ample for the
    // sample.
    EXPECT_TRUE(ZlibInflate(std::string_view(bytes).substr(16), 1 << 20, &text, &error));
    return nlohmann::json::parse(text);
}

// Decodes against Rules() and gives the kind of refusal, or None if the replay was accepted. In
// that case the message is left as it was.
ReplayFault FaultOf(std::string_view bytes, std::string* message = nullptr) {
    const ReplayResult replay = DecodeReplay(bytes, Rules());
    if (replay) return ReplayFault::None;
    if (message) *message = replay.Error().message;
    return replay.Error().kind;
}

// A scratch folder for one test, removed when it goes out of scope. It takes its name from the
// running test, so it has to be created inside a test body. The process number keeps test programs
// that run at the same time apart.
struct Folder {
    Folder() {
        path = fs::temp_directory_path() /
               ("zorvi-replayfile-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was cut short may have left a folder of the same name, and its files
        // would disturb the test.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        fs::remove_all(path, ec);
    }
    fs::path path;
};
}  // namespace

TEST(ReplayFile, WhatIsWrittenReadsBackExactly) {
    const Replay r = Sample();
    const std::string bytes = EncodeReplay(r);
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("ZRPL\x01\0\0\0", 8));
    const ReplayResult back = DecodeReplay(bytes, Rules());
    ASSERT_TRUE(back) << back.Error().message;
    EXPECT_EQ(back->gameVersion, r.gameVersion);
    EXPECT_EQ(back->dataHash, r.dataHash);
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->scene, r.scene);
    EXPECT_EQ(back->width, 1920);
    EXPECT_EQ(back->height, 1080);
    EXPECT_EQ(back->insets, r.insets);
    // The clocks and the generator bit for bit: the replay goes on from exactly there.
    EXPECT_EQ(back->start.clock.tick, 615);
    EXPECT_EQ(back->start.clock.gameTime, r.start.clock.gameTime);
    EXPECT_EQ(back->start.clock.realTime, r.start.clock.realTime);
    EXPECT_EQ(back->start.clock.deltaTime, r.start.clock.deltaTime);
    EXPECT_EQ(back->start.clock.realDeltaTime, r.start.clock.realDeltaTime);
    EXPECT_EQ(back->start.clock.timeScale, 1.0f);
    EXPECT_EQ(back->start.gameTimeCarry, r.start.gameTimeCarry);
    EXPECT_EQ(back->start.realTimeCarry, r.start.realTimeCarry);
    EXPECT_EQ(back->start.random, r.start.random);
    EXPECT_EQ(back->settings, r.settings);
    // Besides the value, this checks the kind: std::get throws if the setting came back as an
    // integer.
    EXPECT_EQ(std::get<float>(back->settings[2].value), 0.7f);
    EXPECT_EQ(back->summary, r.summary);
    EXPECT_EQ(back->input, r.input);
    EXPECT_EQ(back->Ticks(), 30);
    // The same replay is the same bytes.
    EXPECT_EQ(EncodeReplay(*back), bytes);
}

TEST(ReplayFile, RefusesFilesThatAreNoRegularFileOrTooLarge) {
    Folder folder;
    const std::string fifo = (folder.path / "fifo").string();
    // Opening a FIFO to read normally waits for a writer, and there is none here. A reader that
    // opened it that way before checking its kind would hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (folder.path / "large.zorvi-replay").string();
    {
        // The inner block closes the stream, so all the bytes are in the file before it is read.
        // The size is one byte past the cap of 4194304, the smallest that must be refused.
        std::ofstream out(large, std::ios::binary);
        out << std::string(Replay::kMaxFileBytes + 1, 'Z');
    }
    struct Case {
        std::string file;
        ReplayFault fault;
        const char* says;
    } cases[] = {
        {folder.path.string(), ReplayFault::NotAFile, "is a folder, not a regular file"},
        {fifo, ReplayFault::NotAFile, "is a FIFO"},
        {"/dev/zero", ReplayFault::NotAFile, "is a device"},
        {(folder.path / "missing").string(), ReplayFault::NotAFile, "does not exist"},
        {large, ReplayFault::Oversized, "more than the 4194304"},
    };
    for (const Case& c : cases) {
        const ReplayResult read = ReadReplayFile(c.file, Rules());
        ASSERT_FALSE(read) << c.file;
        const ReplayRefusal& why = read.Error();
        EXPECT_EQ(why.kind, c.fault) << c.file;
        EXPECT_EQ(why.file, c.file);
        EXPECT_NE(why.message.find(c.says), std::string::npos) << why.message;
        // Position 0 means that the message begins with the file's name.
        EXPECT_EQ(why.message.rfind(c.file, 0), 0u) << why.message;
    }
    // The same bytes given directly are held to the same cap.
    std::string message;
    // These bytes are no replay either, yet Oversized is expected: the size is judged before the
    // magic.
    EXPECT_EQ(FaultOf(std::string(Replay::kMaxFileBytes + 1, 'Z'), &message),
              ReplayFault::Oversized);
    // A good file reads, its name before any message.
    const std::string good = (folder.path / "good.zorvi-replay").string();
    {
        std::ofstream out(good, std::ios::binary);
        out << EncodeReplay(Sample());
    }
    const ReplayResult read = ReadReplayFile(good, Rules());
    EXPECT_TRUE(read) << read.Error().message;
}

TEST(ReplayFile, RefusesOtherFilesFormatsTruncationAndDamage) {
    const std::string good = EncodeReplay(Sample());
    std::string flipped = good;
    // The middle of the file lies in the packed bytes, well past the header, so the length still
    // fits and the checksum is what fails.
    flipped[good.size() / 2] ^= 0x04;
    // Wrapped() gives these bytes a matching length and checksum, so the refusal has to come from
    // unpacking. The block's first byte, 0xff, has the invalid block type 3.
    const std::string badZlib = Wrapped(std::string("\x78\x9c\xff\xff\x00\x00\x00", 7));
    // The cases also fix the order of the checks. Eight bytes with another magic are NotAReplay,
    // but "ZRP" is Truncated, because what there is of it matches. "{}" lacks every member, yet
    // with version 2 the version is what gets reported. The spaces pack to far less than the file
    // cap, so they reach the separate limit on unpacked size.
    struct Case {
        const char* name;
        std::string bytes;
        ReplayFault fault;
        const char* says;
    } cases[] = {
        {"text", "hello, this is no replay", ReplayFault::NotAReplay, "not a replay file"},
        {"png", std::string("\x89PNG\r\n\x1a\n", 8), ReplayFault::NotAReplay, "not a replay"},
        {"empty", "", ReplayFault::Truncated, "empty"},
        {"magic alone", "ZRP", ReplayFault::Truncated, "ends after 3 of its 16 bytes"},
        {"half a header", good.substr(0, 10), ReplayFault::Truncated, "ends after 10"},
        {"half", good.substr(0, good.size() / 2), ReplayFault::Truncated, "truncated"},
        {"last byte gone", good.substr(0, good.size() - 1), ReplayFault::Truncated, "truncated"},
        {"version 2", Packed("{}", 2), ReplayFault::FormatVersion,
         "format version 2; this game reads version 1"},
        {"version 0", Packed("{}", 0), ReplayFault::FormatVersion, "format version 0"},
        {"a byte changed", flipped, ReplayFault::Damaged, "checksum does not match"},
        {"bytes after", good + "!", ReplayFault::Damaged, "bytes after its end"},
        {"no zlib", badZlib, ReplayFault::Damaged, "damaged"},
        {"no JSON", Packed("{\"game\":"), ReplayFault::Damaged, "not JSON"},
        {"deep", Packed(std::string(100, '[') + std::string(100, ']')), ReplayFault::Damaged,
         "nested"},
        {"unpacks too far", Packed(std::string(Replay::kMaxUnpackedBytes + 1, ' ')),
         ReplayFault::Oversized, "more than 16777216 bytes unpacked"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(FaultOf(c.bytes, &message), c.fault) << c.name << ": " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    }
}

TEST(ReplayFile, RefusesContentsThatAreNotAReplaysOrWouldActOutsideTheFight) {
    struct Case {
        const char* name;
        // Edits the parsed contents of a good replay in place. Each case makes one change, so the
        // expected message can be traced to it.
        std::function<void(nlohmann::json&)> change;
        ReplayFault fault;
        const char* says;
    } cases[] = {
        {"member missing", [](auto& j) { j.erase("start"); }, ReplayFault::Damaged, "no \"start\""},
        {"unknown member", [](auto& j) { j["extra"] = 1; }, ReplayFault::Damaged,
         "unknown member \"extra\""},
        {"seed as a number", [](auto& j) { j["seed"] = 1; }, ReplayFault::Damaged, "seed"},
        {"screen too large",
         [](auto& j) {
             // nlohmann::json turns this list into the array [20000, 10], which has the right
             // shape but too large a width.
             j["screen"] = {20000, 10};
         },
         ReplayFault::Damaged, "screen"},
        {"even increment", [](auto& j) { j["start"]["random"][1] = "0000000000000002"; },
         ReplayFault::Damaged, "random"},
        {"negative time", [](auto& j) { j["start"]["gameTime"] = -1; }, ReplayFault::Damaged,
         "gameTime"},
        {"unknown end", [](auto& j) { j["summary"]["ended"] = "won"; }, ReplayFault::Damaged,
         "ended"},
        {"unknown scene", [](auto& j) { j["scene"] = "Elsewhere"; }, ReplayFault::Damaged,
         "not a scene of the game"},
        {"a dump line", [](auto& j) { j["input"] = "5 dump /tmp/x.json\n30 quit\n"; },
         ReplayFault::Damaged, "only input events"},
        {"a click line", [](auto& j) { j["input"] = "5 click /Canvas/Button\n30 quit\n"; },
         ReplayFault::Damaged, "only input events"},
        {"no quit", [](auto& j) { j["input"] = "5 keyDown k\n"; }, ReplayFault::Damaged,
         "does not end with quit"},
        {"two quits", [](auto& j) { j["input"] = "5 quit\n30 quit\n"; }, ReplayFault::Damaged,
         "one last quit"},
        {"bad line", [](auto& j) { j["input"] = "5 touchDown -3 1 1\n30 quit\n"; },
         ReplayFault::Damaged, "line 1"},
        {"longer than an hour",
         [](auto& j) { j["input"] = std::to_string(Replay::kMaxTicks + 1) + " quit\n"; },
         ReplayFault::Oversized, "more than the 216000"},
        {"other data", [](auto& j) { j["data"] = "fedcba9876543210"; }, ReplayFault::OtherGame,
         "this replay was made with another version of the game"},
        {"other game", [](auto& j) { j["game"] = "8"; }, ReplayFault::OtherGame,
         "this replay was made with another version of the game"},
        {"rate too high",
         [](auto& j) {
             // A list holding one pair that starts with a string becomes an object, here {"float":
             // 9}. That is the form of a setting in the file: its kind, then its value. The shape
             // is right, so the fault is Settings and not Damaged.
             j["settings"]["Rate"] = {{"float", 9}};
         },
         ReplayFault::Settings, "\"Rate\" is 9, outside 0 to 2"},
        {"negative best",
         [](auto& j) {
             j["settings"]["Best"] = {{"int", -1}};
         },
         ReplayFault::Settings, "\"Best\" is -1"},
        {"kind out of range",
         [](auto& j) {
             j["settings"]["Kind"] = {{"int", 3}};
         },
         ReplayFault::Settings, "outside 0 to 2"},
        {"kind as a float",
         [](auto& j) {
             // The value 1 lies within 0 to 2. It is refused because Rules() declares Kind a whole
             // number.
             j["settings"]["Kind"] = {{"float", 1}};
         },
         ReplayFault::Settings, "a whole number in the game"},
        {"unknown setting",
         [](auto& j) {
             // Well formed, but Rules() has no setting of this name.
             j["settings"]["Other"] = {{"int", 1}};
         },
         ReplayFault::Settings, "\"Other\" is no setting"},
        {"setting's shape", [](auto& j) { j["settings"]["Rate"] = 0.5; }, ReplayFault::Damaged,
         "Rate"},
        {"not an object", [](auto& j) { j = nlohmann::json::array({1}); }, ReplayFault::Damaged,
         "the replay is not an object"},
        {"scene as a number", [](auto& j) { j["scene"] = 3; }, ReplayFault::Damaged,
         "\"scene\" is not text"},
        {"long version", [](auto& j) { j["game"] = std::string(300, '7'); }, ReplayFault::Damaged,
         "\"game\" is too long"},
        {"time as text", [](auto& j) { j["start"]["realTime"] = "1"; }, ReplayFault::Damaged,
         "\"realTime\" is not a number"},
        {"summary's extra", [](auto& j) { j["summary"]["rank"] = 1; }, ReplayFault::Damaged,
         "\"summary\" has an unknown member \"rank\""},
        {"fractional score", [](auto& j) { j["summary"]["score"] = 1.5; }, ReplayFault::Damaged,
         "\"score\" is not a whole number"},
        {"negative kills", [](auto& j) { j["summary"]["kills"] = -1; }, ReplayFault::Damaged,
         "\"kills\" is out of range"},
        {"settings as a list", [](auto& j) { j["settings"] = nlohmann::json::array(); },
         ReplayFault::Damaged, "\"settings\" is not an object"},
        {"long setting key",
         [](auto& j) {
             // This key is unknown to Rules() as well, but its length is reported first, as
             // Damaged.
             j["settings"][std::string(300, 'k')] = {{"int", 1}};
         },
         ReplayFault::Damaged, "a setting's key is too long"},
        {"float past a float",
         [](auto& j) {
             // A double can hold 1e300, but a float ends near 3.4e38. The number is refused before
             // the range 0 to 2 is considered.
             j["settings"]["Rate"] = {{"float", 1e300}};
         },
         ReplayFault::Damaged, "is not a float"},
        {"int past 32 bits",
         [](auto& j) {
             // 2 to the power of 40 is 1099511627776, past the 2147483647 that a 32-bit integer
             // can hold.
             j["settings"]["Best"] = {{"int", 1ll << 40}};
         },
         ReplayFault::Damaged, "is not a 32-bit integer"},
        {"insets out of range",
         [](auto& j) {
             // Four numbers as required, but the right inset is negative. The next case has valid
             // numbers and one too few.
             j["insets"] = {0, -1, 0, 0};
         },
         ReplayFault::Damaged, "\"insets\" is not [LEFT, RIGHT, TOP, BOTTOM]"},
        {"three insets",
         [](auto& j) {
             j["insets"] = {1, 2, 3};
         },
         ReplayFault::Damaged, "\"insets\""},
        {"a short insets line", [](auto& j) { j["input"] = "5 insets 1 2 3\n30 quit\n"; },
         ReplayFault::Damaged, "line 1"},
        {"input as lines", [](auto& j) { j["input"] = {"30 quit"}; }, ReplayFault::Damaged,
         "\"input\" is not text"},
    };
    for (const Case& c : cases) {
        // Fresh contents for each case, so that no change carries over into the next.
        nlohmann::json j = Contents();
        c.change(j);
        std::string message;
        // Packing again computes a new length and checksum. Without that, each case would end at
        // the checksum and not reach the check it is meant for.
        EXPECT_EQ(FaultOf(Packed(j.dump()), &message), c.fault) << c.name << ": " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    }
    // Another version of the game is said before settings it may read otherwise.
    nlohmann::json both = Contents();
    both["data"] = "fedcba9876543210";
    both["settings"]["Rate"] = {{"float", 9}};
    // Either change alone is refused, the first as OtherGame and the second as Settings. With both
    // present, the data hash must decide.
    EXPECT_EQ(FaultOf(Packed(both.dump())), ReplayFault::OtherGame);
}

TEST(ReplayFile, DataHashFollowsWhatTheSimulationReadsAndNothingElse) {
    Folder folder;
    const fs::path assets = folder.path;
    fs::create_directories(assets / "scenes");
    fs::create_directories(assets / "sounds");
    // Opening the stream this way empties an existing file, so a second write replaces the
    // contents. The stream closes when the lambda returns, before the next hash is taken.
    auto write = [&](const fs::path& file, const std::string& bytes) {
        std::ofstream out(assets / file, std::ios::binary);
        out << bytes;
    };
    // A sound: an Ogg identification header (mono, 44100 Hz) and a last page at frame 88200.
    auto ogg = [](std::uint64_t frames, char sample) {
        std::string id = std::string("OggS\0\x02", 6) + std::string(22, '\0') + '\x01';
        // The rate is stored lowest byte first: 44 ac 00 00 is 0xac44, or 44100. At that rate
        // 88200 frames last two seconds. The sample character fills the rest, so it changes the
        // bytes but not the length.
        id += std::string("\x01vorbis\0\0\0\0\x01\x44\xac\0\0", 16) + std::string(20, sample);
        std::string last = std::string("OggS\0\x04", 6);
        // The page's position is a 64-bit number, lowest byte first: 88200 is 0x15888, written as
        // 88 58 01 and five zero bytes.
        for (int k = 0; k < 8; ++k) last.push_back(char((frames >> (8 * k)) & 0xff));
        return id + last + std::string(30, sample);
    };
    write("scenes/Arena.json", "{\"objects\": [{\"name\": \"A\", \"x\": 1.5}]}");
    write("sounds/boom.ogg", ogg(88200, 'a'));
    std::string error;
    // Reads the folder anew at each call, so each comparison below sees the files as they are at
    // that moment.
    const auto hash = [&] { return SimulationDataHash(assets.string(), "7", &error).value(); };
    const std::string first = hash();
    EXPECT_EQ(first.size(), 16u);
    // The game's version is part of the hash: the same files under version "8" must give another
    // one.
    EXPECT_EQ(SimulationDataHash(assets.string(), "8", &error).value() == first, false);
    // Reformatted JSON and other samples of the same length change nothing.
    write("scenes/Arena.json", "{\n  \"objects\": [\n    {\"x\": 1.5, \"name\": \"A\"}\n  ]\n}\n");
    write("sounds/boom.ogg", ogg(88200, 'b'));
    // A file in the sounds folder that is not a sound must not count.
    write("sounds/notes.txt", "not a sound");
    EXPECT_EQ(hash(), first);
    // A value, a new template, a sound's length: another game.
    write("scenes/Arena.json", "{\"objects\": [{\"name\": \"A\", \"x\": 2.5}]}");
    EXPECT_NE(hash(), first);
    write("scenes/Arena.json", "{\"objects\": [{\"name\": \"A\", \"x\": 1.5}]}");
    // With the old value back, the hash is the first one again, so it depends on contents and not
    // on when a file was written. It also means that the next difference can only come from the
    // sound.
    EXPECT_EQ(hash(), first);
    // One frame more is enough: the length counts exactly and is not rounded to a coarser unit.
    write("sounds/boom.ogg", ogg(88201, 'a'));
    EXPECT_NE(hash(), first);
    // The sound is put back first, so that the new template alone accounts for the last
    // difference.
    write("sounds/boom.ogg", ogg(88200, 'a'));
    fs::create_directories(assets / "templates");
    write("templates/Shot.json", "{}");
    EXPECT_NE(hash(), first);
}
