// Headless runs of the real game for record-and-replay tests, each in a folder of its own.
#pragma once

#include <filesystem>
#include <string>

#include "app/Options.h"

namespace zorvi::test {

/// A fresh folder unique to this process and test, removed by the destructor.
struct OwnFolder {
    OwnFolder();
    ~OwnFolder();
    std::filesystem::path path;
};

/// Runs the game headless with `options` (its preferences starting empty in `folder`, or as the
/// preference file `startingPrefs` when given) and returns the final state dump's text; fails
/// the test when the run fails.
std::string HeadlessDump(Options options, const std::filesystem::path& folder,
                         const std::string& startingPrefs = {});

std::string ReadText(const std::filesystem::path& file);

}  // namespace zorvi::test
