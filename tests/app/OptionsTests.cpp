// The command line: numbers in range or refused (never wrapped); the files it names are regular
// files (read ones of bounded size), or refused before the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/Options.h"
#include "platform/backends/headless/RunFiles.h"
#include "platform/backends/headless/Script.h"

using namespace zorvi;
namespace fs = std::filesystem;

namespace {
// Drives the option parser, the script reader and the game's executable with good and bad command
// lines, and compares what each says. FaultOf turns one command line into one string, "ok" or the
// parser's message, so the parser's tests are tables of arguments and expected text. Tests that
// touch real files build a Files first, whose folder lasts as long as that local. The last test
// starts the program itself and holds its first line of stderr against what FaultOf gives for the
// same arguments.
std::string FaultOf(std::vector<std::string> args) {
    // The parser is handed a program name first, as main is. This insert has to come before the
    // pointers are taken, since it can move the strings they would point into.
    args.insert(args.begin(), "zorvi");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::string error;
    return ParseOptions(int(argv.size()), argv.data(), &error) ? "ok" : error;
}

// A folder of its own, with a FIFO, a script and a file just over the limit (sparse: no disk).
struct Files {
    fs::path dir, fifo, script, huge;
    Files() {
        char pattern[] = "/tmp/zorvi_options_XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern is a writable array and each
        // Files gets a folder of its own.
        dir = mkdtemp(pattern);
        fifo = dir / "fifo";
        script = dir / "script.txt";
        huge = dir / "huge.txt";
        // EXPECT and not ASSERT, because a fatal assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        std::ofstream(script) << "1 quit\n";
        std::ofstream(huge) << "1 quit\n";
        // The file starts as a good script, so only its size can be the reason to refuse it. One
        // byte over the limit gives the 67108865 that the messages below quote. The stream above
        // is a temporary, already closed when the size is set.
        fs::resize_file(huge, kMaxRunFileBytes + 1);
    }
    ~Files() { fs::remove_all(dir); }
};
}  // namespace

// The cases sit on both sides of a limit: 18446744073709551615 is the largest 64-bit unsigned
// value and passes, one more is refused, and so is -1, which a wrapping conversion would turn into
// that same largest value. Ticks stop at 1000000000000 and a side of the size at 16384.
TEST(Options, NumbersAreRangeChecked) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--seed", "18446744073709551615"}, "ok"},
        {{"--seed", "18446744073709551616"}, "--seed needs"},
        {{"--seed", "99999999999999999999"}, "--seed needs"},
        {{"--seed", "-1"}, "--seed needs"},
        {{"--ticks", "1000000000000"}, "ok"},
        {{"--ticks", "1000000000001"}, "--ticks needs"},
        {{"--ticks", "9223372036854775808"}, "--ticks needs"},
        {{"--size", "16384x1"}, "ok"},
        {{"--size", "16385x1"}, "--size needs"},
        {{"--size", "99999999999999999999x1"}, "--size needs"},
        {{"--size", "x"}, "--size needs"},
        {{"--test-types"}, "ok"},
        {{"--art", "primitive"}, "ok"},
        {{"--art", "models"}, "--art needs"},
        {{"--quality", "low"}, "ok"},
        {{"--quality"}, "--quality needs"},
        {{"--shadows", "map"}, "ok"},
        {{"--shadows", "soft"}, "--shadows needs"},
    };
    for (const auto& [args, want] : cases) {
        SCOPED_TRACE(args.back());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the table fixes "--seed needs" and leaves the rest of the message free.
        EXPECT_EQ(FaultOf(args).rfind(want, 0), 0u) << FaultOf(args);
    }
}

TEST(Options, FilesReadAreRegularAndBoundedAndFilesWrittenAreRegularOrNew) {
    const Files f;
    const std::string dir = f.dir.string(), fifo = f.fifo.string(), script = f.script.string();
    // Only a name: no file is made for it. It must be refused as an input, accepted as an output,
    // and still be absent at the end.
    const std::string fresh = (f.dir / "new.json").string();
    // A written file may be new or already there, but its folder must exist. The script passes as
    // a --dump when alone and fails once it is also the --input, even when spelled through "..",
    // so the two must be compared as files and not as text.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--input", script}, "ok"},
        {{"--input", fifo}, "--input: " + fifo + " is a FIFO (a named pipe), not a regular file"},
        {{"--input", "/dev/zero"}, "--input: /dev/zero is a device, not a regular file"},
        {{"--input", dir}, "--input: " + dir + " is a folder, not a regular file"},
        {{"--input", f.huge.string()},
         "--input: " + f.huge.string() +
             " is 67108865 bytes, more than the 67108864 a run reads of one file"},
        {{"--input", fresh}, "--input: " + fresh + " does not exist"},
        {{"--input", ""}, "--input needs a file"},
        {{"--dump", fresh}, "ok"},
        {{"--dump", script}, "ok"},
        {{"--dump", fifo}, "--dump: " + fifo + " is a FIFO (a named pipe), not a regular file"},
        {{"--dump", "/dev/null"}, "--dump: /dev/null is a device, not a regular file"},
        {{"--record", fresh}, "ok"},
        {{"--record", dir}, "--record: " + dir + " is a folder, not a regular file"},
        {{"--record", script + "/x"},
         "--record: " + script + "/x cannot be written: Not a directory"},
        {{"--dump", dir + "/gone/d.json"},
         "--dump: " + dir + "/gone/d.json cannot be written: its folder " + dir +
             "/gone/ does not exist"},
        {{"--input", script, "--record", script}, "--record: " + script + " is the --input script"},
        {{"--input", script, "--dump",
          dir + "/../" + f.dir.filename().string() + "/" + f.script.filename().string()},
         "--dump: " + dir + "/../" + f.dir.filename().string() + "/" +
             f.script.filename().string() + " is the --input script"},
    };
    for (const auto& [args, want] : cases) {
        SCOPED_TRACE(args.front() + " " + args.back());
        EXPECT_EQ(FaultOf(args), want);
    }
    EXPECT_FALSE(fs::exists(fresh));  // checking writes nothing
}

// The test makes no replay file, so these cases turn on which options may stand together. A tick
// count goes with --replay but not with --verify, and a device given as --input is reported as a
// device.
TEST(Options, AReplayBringsItsOwnSceneSeedSizeSettingsAndInput) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--replay", "r.zorvi-replay", "--headless", "--dump", "/tmp/d.json"}, "ok"},
        {{"--verify", "r.zorvi-replay", "--assets", "/tmp"}, "ok"},
        {{"--replay", "r.zorvi-replay", "--ticks", "9"}, "ok"},
        {{"--verify", "r.zorvi-replay", "--ticks", "9"}, "--ticks cannot go with --verify"},
        {{"--replay", "r.zorvi-replay", "--scene", "GamePlay"}, "--scene cannot go with --replay"},
        {{"--replay", "r.zorvi-replay", "--seed", "1"}, "--seed cannot go with --replay"},
        {{"--verify", "r.zorvi-replay", "--size", "640x480"}, "--size cannot go with --verify"},
        {{"--replay", "r.zorvi-replay", "--prefs", "p.json"}, "--prefs cannot go with --replay"},
        {{"--replay", "r.zorvi-replay", "--input", "/dev/null"}, "--input: /dev/null is a device"},
        {{"--replay", "r.zorvi-replay", "--record", "/tmp/new-record.txt"},
         "--record cannot go with --replay"},
        {{"--replay", "a", "--verify", "b"}, "only one of --replay and --verify"},
        {{"--replay"}, "--replay needs a replay file"},
    };
    for (const auto& [args, want] : cases) {
        // Labels a case with its third argument, usually the option under test; the remainder
        // keeps the index in range, so a lone "--replay" uses itself.
        SCOPED_TRACE(args[0] + " " + args[2 % args.size()]);
        EXPECT_EQ(FaultOf(args).rfind(want, 0), 0u) << FaultOf(args);
    }
    std::vector<std::string> args = {"zorvi", "--verify", "r.zorvi-replay"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // Called directly because FaultOf drops the parsed options. The line has no --headless, yet
    // the result must have it set.
    const auto verify = ParseOptions(int(argv.size()), argv.data(), nullptr);
    ASSERT_TRUE(verify);
    EXPECT_TRUE(verify->verify && verify->headless);
    EXPECT_EQ(verify->replayFile, "r.zorvi-replay");
}

TEST(Options, TheScriptReaderHoldsToTheSameRules) {
    // Checked again as the file is read, on the opened file: a FIFO put in the script's place
    // after the options were taken is refused at once, never waited on.
    const Files f;
    // The fault's message, or "" when the script reads.
    auto refusal = [](const std::string& file) {
        const Result<Script> script = LoadScript(file);
        return script ? std::string() : script.Error().message;
    };
    // Opening a FIFO to read normally waits for a writer, and this test has none, so a reader
    // without the check would hang here.
    EXPECT_EQ(refusal(f.fifo.string()),
              f.fifo.string() + " is a FIFO (a named pipe), not a regular file");
    EXPECT_EQ(refusal("/dev/zero"), "/dev/zero is a device, not a regular file");
    EXPECT_NE(refusal(f.huge.string()).find("more than the 67108864"), std::string::npos);

    // A script's own dumps and pictures are files it writes: refused before the run too.
    for (const char* verb : {"dump", "picture"}) {
        std::ofstream(f.script) << "5 " << verb << " " << f.fifo.string() << "\n6 quit\n";
        EXPECT_EQ(refusal(f.script.string()), f.script.string() + ": line 1: " + f.fifo.string() +
                                                  " is a FIFO (a named pipe), not a regular file")
            << verb;
    }
}

TEST(Options, TheGameRefusesAFifoAndADeviceWithStatusTwoBeforeReading) {
    const Files f;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--input", f.fifo.string()},
          std::vector<std::string>{"--input", "/dev/zero"},
          std::vector<std::string>{"--dump", f.fifo.string()},
          std::vector<std::string>{"--record", "/dev/null"}}) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const std::string errFile = (f.dir / "stderr.txt").string();
        const pid_t child = fork();
        if (child == 0) {
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::execl(ZORVI_EXECUTABLE, ZORVI_EXECUTABLE, "--headless", "--ticks", "1", "--prefs",
                    (f.dir / "prefs.json").c_str(), args[0].c_str(), args[1].c_str(),
                    static_cast<char*>(nullptr));
            // Reached only when the program could not be started. _exit leaves without running the
            // test process's exit handlers a second time, and 127 cannot pass for the expected 2.
            _exit(127);
        }
        int status = 0;
        // The child must have ended before its messages are read. A death by signal carries no
        // exit status, hence the check that follows.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        std::ifstream in(errFile);
        std::string first;
        std::getline(in, first);
        // The child also gets --headless, --ticks and --prefs, which are valid and must not change
        // the message.
        EXPECT_EQ(first, "zorvi: " + FaultOf(args));
    }
}
