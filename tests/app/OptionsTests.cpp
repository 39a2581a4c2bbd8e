// The command line: numbers in range or refused (never wrapped), folders refused as scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Options.h"

using namespace zorvi;

namespace {
std::string FaultOf(std::vector<std::string> args) {
    args.insert(args.begin(), "zorvi");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::string error;
    return ParseOptions(int(argv.size()), argv.data(), &error) ? "ok" : error;
}
}  // namespace

TEST(Options, NumbersAreRangeCheckedAndFoldersAreNoScripts) {
    const std::string dir = std::filesystem::temp_directory_path().string();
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
        {{"--input", dir}, "--input needs a script file, not the folder"},
        {{"--test-types"}, "ok"},
    };
    for (const auto& [args, want] : cases) {
        SCOPED_TRACE(args.back());
        EXPECT_EQ(FaultOf(args).rfind(want, 0), 0u) << FaultOf(args);
    }
}
