// A run recorded with --record replays, headless, to a byte-identical state dump.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "tests/support/Replay.h"

using namespace zorvi;
using namespace zorvi::test;

TEST(RecordReplay, AScriptedPlayRunAndItsRecordingEndInTheSameState) {
    OwnFolder folder;
    Options options;
    options.scene = "GamePlay";
    options.seed = 3;
    options.inputFile = ZORVI_SCRIPTS_DIR "/gameplay.txt";
    options.recordFile = (folder.path / "rec.txt").string();
    const std::string played = HeadlessDump(options, folder.path);

    Options replay;
    replay.scene = "GamePlay";
    replay.seed = 3;
    replay.inputFile = options.recordFile;
    const std::string replayed = HeadlessDump(replay, folder.path);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played, replayed);
    // The script's last line is at tick 200; it runs one tick beyond.
    EXPECT_EQ(Json::parse(played)["tick"], 201);
    const std::string recording = ReadText(options.recordFile);
    EXPECT_EQ(recording.rfind("# zorvi recording; replay: ./zorvi play --headless --scene "
                              "GamePlay --seed 3 --size 1280x720",
                              0),
              0u)
        << recording;
}
