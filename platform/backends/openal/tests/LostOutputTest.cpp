// A sound output that goes away in play, for real: OpenAL Soft's wave writer into /dev/full
// fails its first write, and OpenAL reports the device disconnected, as it does for a sound
// card pulled out. Its own program, since OpenAL reads its driver settings once a process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/tests/OggFixtures.h"
#include "platform/backends/openal/OpenAlDevice.h"

namespace zorvi {
namespace {

TEST(LostOutput, MusicAndVoicesPlayOnSilentlyWithOneLogLine) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const auto config = std::filesystem::temp_directory_path() /
                        ("zorvi-lost-output-" + std::to_string(::getpid()) + ".conf");
    std::ofstream(config) << "[wave]\nfile = /dev/full\n";
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    ::setenv("ALSOFT_CONF", config.c_str(), 1);
    std::vector<std::string> logged;
    const AudioLogFn log = [&](const std::string& m) { logged.push_back(m); };
    OpenAlStreaming streaming;
    streaming.streamAboveBytes = 0;
    std::string error;
    auto made = OpenAlDevice::Create(log, 8, &error, streaming);
    std::filesystem::remove(config);
    ASSERT_TRUE(made) << error;
    OpenAlDevice* device = made.get();
    AudioSystem audio(std::move(made), log, 8);
    const auto music =
        test::ClipOr(AudioClip::Open(test::ReadFixture("tone_mono.ogg"), "music"), &error);
    ASSERT_TRUE(music) << error;
    const VoiceHandle theme = audio.Play(music, {.loop = true});
    EXPECT_EQ(device->StreamingCount(), 1);

    // OpenAL's mixer thread finds the disk full at its first write; the game notices at the
    // next feed. Waiting for that event, not for a time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (device->IsAudible() && std::chrono::steady_clock::now() < giveUp) {
        audio.Advance(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(device->IsAudible()) << "OpenAL never reported the output lost";
    EXPECT_EQ(device->StreamingCount(), 0);
    EXPECT_TRUE(audio.IsPlaying(theme));

    // Plays, restarts, volumes and many frames afterwards are all silent and harmless.
    const VoiceHandle voice = audio.Play(music, {.volume = 0.5f});
    audio.Stop(theme);
    const VoiceHandle again = audio.Play(music, {.loop = true});
    for (int i = 0; i < 120; ++i) {
        audio.SetVolume(again, float(i % 10) / 10);
        audio.Advance(1.0 / 60.0);
    }
    EXPECT_FALSE(audio.IsPlaying(voice));  // ran its 0.25 s on the clock
    EXPECT_TRUE(audio.IsPlaying(again));
    EXPECT_EQ(device->StreamingCount(), 0);
    EXPECT_EQ(logged,
              std::vector<std::string>{"audio: the sound output was lost; the game plays on "
                                       "without sound"});
}

}  // namespace
}  // namespace zorvi
