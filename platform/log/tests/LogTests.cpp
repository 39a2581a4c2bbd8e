/*
 * Exercises the log through its public interface: how entries are labelled, how the bounded
 * history counts its losses, what happens when a listener logs, and where a module's messages go.
 * Each test builds its own Log, so no state passes between them, and turns the echo off to keep
 * its messages out of standard error.
 */
#include <gtest/gtest.h>
#include <memory>

#include <string>
#include <vector>

#include "platform/log/Log.h"

namespace zorvi {
namespace {

// The cast is unchecked, so a subject given with this function must be a null-terminated string.
std::string Describe(const void* subject, const char* step) {
    return std::string(static_cast<const char*>(subject)) + "." + step;
}

TEST(Log, EntriesKeepKindSourceAndRunningStep) {
    Log log;
    log.SetEcho(false);
    std::vector<LogMessage> heard;
    log.AddListener([&](const LogMessage& m) { heard.push_back(m); });

    log.Write(LogKind::Warning, "physics", "body left out");
    {
        Log::Scope outer(log, {"Turret", "Update", &Describe});
        {
            // Guards must end in reverse order of creation, since each puts back the context it
            // found.
            Log::Scope inner(log, {"Bullet", "Awake", &Describe});
            log.Write(LogKind::Info, "made");
        }
        // A nested step gives the outer one back, not an empty context.
        log.Write(LogKind::Error, "render", "GL error");
    }
    log.Write(LogKind::Info, "after");

    // Stops the test here on a wrong count, because the indexing below would run past a shorter
    // vector.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].source, "physics");
    EXPECT_EQ(heard[0].kind, LogKind::Warning);
    EXPECT_EQ(heard[0].stackTrace, "");
    EXPECT_EQ(heard[1].source, "Bullet.Awake");
    EXPECT_EQ(heard[1].stackTrace, "Bullet.Awake");
    EXPECT_EQ(heard[2].source, "render");
    EXPECT_EQ(heard[2].stackTrace, "Turret.Update");
    EXPECT_EQ(heard[3].source, "engine");
    EXPECT_EQ(heard[3].stackTrace, "");
    EXPECT_EQ(log.History().size(), 4u);
}

TEST(Log, HistoryIsARingThatCountsWhatItDropped) {
    Log log;
    log.SetEcho(false);
    log.SetCapacity(3);
    // Ten writes into three places keep 7, 8 and 9 and drop 0 to 6.
    for (int i = 0; i < 10; ++i) log.Write(LogKind::Error, "core", std::to_string(i));
    ASSERT_EQ(log.History().size(), 3u);
    EXPECT_EQ(log.History().front().message, "7");
    EXPECT_EQ(log.History().back().message, "9");
    EXPECT_EQ(log.Dropped(), 7u);
    // Shrinking drops 7 and 8 at once, without waiting for a write, so the count goes from 7 to 9.
    log.SetCapacity(0);  // at least one entry is always kept
    ASSERT_EQ(log.History().size(), 1u);
    EXPECT_EQ(log.History().front().message, "9");
    EXPECT_EQ(log.Dropped(), 9u);
}

TEST(Log, AListenerThatLogsDoesNotRecurse) {
    Log log;
    log.SetEcho(false);
    int calls = 0;
    log.AddListener([&](const LogMessage&) {
        ++calls;
        // Written while "first" is still being delivered: it is expected in the history but not at
        // the listener, hence one call and two entries.
        log.Write(LogKind::Info, "echo");
    });
    log.Write(LogKind::Info, "first");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.History().size(), 2u);
}

// There is no log of the process: a module writes to the one its host gave it, and without one
// to standard error, so that two engines' logs never take each other's messages.
TEST(Log, AModuleWritesToTheLogItWasGivenOrElseToStandardError) {
    Log mine, other;
    mine.SetEcho(false);
    other.SetEcho(false);
    WriteTo(&mine, LogKind::Warning, "storage", "store set aside");
    ASSERT_EQ(mine.History().size(), 1u);
    EXPECT_EQ(mine.History()[0].source, "storage");
    EXPECT_EQ(mine.History()[0].kind, LogKind::Warning);

    // The capture must begin before the write, or the text would escape it.
    testing::internal::CaptureStderr();
    WriteTo(nullptr, LogKind::Error, "physics", "step failed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Error] physics: step failed\n");
    EXPECT_EQ(mine.History().size(), 1u);
    EXPECT_TRUE(other.History().empty());
}

}  // namespace
}  // namespace zorvi
