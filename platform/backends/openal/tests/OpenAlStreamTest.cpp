// Encoded clips on the real OpenAL mixer: its loopback device renders exactly the frames a test
// asks for, so a stream's refills, loops and faults can be heard tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/VorbisStream.h"
#include "platform/audio/tests/OggFixtures.h"
#include "platform/backends/openal/OpenAlDevice.h"

namespace zorvi {
namespace {

constexpr int kRate = 24000;
constexpr int kTickFrames = kRate / 60;
constexpr int kWindow = kRate / 200;  // 5 ms

// Every test tone is a steady sine: a window without it is a gap.
constexpr float kHeard = 0.1f;
constexpr float kSilent = 0.001f;

class Streams : public ::testing::Test {
protected:
    // Streams every encoded clip, through three buffers of 50 ms.
    void Make(std::size_t streamAboveBytes = 0) {
        OpenAlStreaming streaming;
        streaming.streamAboveBytes = streamAboveBytes;
        streaming.buffers = 3;
        streaming.bufferSeconds = 0.05;
        std::string error;
        auto made = OpenAlDevice::CreateLoopback(
            [this](const std::string& m) { logged.push_back(m); }, 8, kRate, &error, streaming);
        ASSERT_TRUE(made) << error;
        device = made.get();
        audio = std::make_unique<AudioSystem>(
            std::move(made), [this](const std::string& m) { logged.push_back(m); }, 8);
    }
    std::shared_ptr<const AudioClip> Clip(const test::Bytes& bytes, const char* name) {
        std::string error;
        auto clip = test::ClipOr(AudioClip::Open(bytes, name), &error);
        EXPECT_TRUE(clip) << error;
        return clip;
    }
    // Ticks of the game: the clock moves (which feeds the streams) unless `fed` is false, and
    // the mixer renders the tick's frames. The loudest sample of each 5 ms window, left channel.
    std::vector<float> Ticks(int count, bool fed = true) {
        std::vector<float> stereo(2 * kTickFrames);
        std::vector<float> left;
        for (int i = 0; i < count; ++i) {
            if (fed) audio->Advance(1.0 / 60.0);
            EXPECT_TRUE(device->RenderLoopback(stereo));
            for (int f = 0; f < kTickFrames; ++f) left.push_back(stereo[2 * f]);
        }
        std::vector<float> peaks;
        for (std::size_t at = 0; at + kWindow <= left.size(); at += kWindow) {
            float peak = 0;
            for (std::size_t i = at; i < at + kWindow; ++i)
                peak = std::max(peak, std::abs(left[i]));
            peaks.push_back(peak);
        }
        return peaks;
    }
    static std::size_t CountBelow(const std::vector<float>& peaks, float level) {
        return static_cast<std::size_t>(
            std::count_if(peaks.begin(), peaks.end(), [&](float p) { return p < level; }));
    }

    OpenAlDevice* device = nullptr;
    std::unique_ptr<AudioSystem> audio;
    std::vector<std::string> logged;
};

TEST_F(Streams, MusicLoopsWithoutAGapAndEndsWithItsLastPass) {
    Make();
    ASSERT_NE(device, nullptr);
    const auto clip = Clip(test::ReadFixture("tone_mono.ogg"), "tone");  // 0.25 s
    ASSERT_TRUE(clip);
    const VoiceHandle voice = audio->Play(clip, {.loop = true});
    ASSERT_NE(voice, kNoVoice);
    EXPECT_EQ(device->StreamingCount(), 1);
    // A second: four passes, each seam inside a buffer.
    const auto peaks = Ticks(60);
    EXPECT_EQ(CountBelow(peaks, kHeard), 0u);
    EXPECT_EQ(device->RenderingCount(), 1);
    EXPECT_EQ(logged, std::vector<std::string>{});

    // No longer looping: the pass under way is the last, on the clock and in the output alike.
    audio->SetLoop(voice, false);
    const auto last = Ticks(30);
    EXPECT_FALSE(audio->IsPlaying(voice));
    EXPECT_EQ(device->StreamingCount(), 0);
    EXPECT_EQ(device->RenderingCount(), 0);
    EXPECT_LT(last.back(), kSilent);
    EXPECT_GT(last.front(), kHeard);
}

// A short clip is decoded once, on its first play, into a buffer that later plays reuse.
TEST_F(Streams, ShortClipsAreDecodedOnceAndPlayFromTheirBuffer) {
    Make(std::size_t{256} << 10);
    ASSERT_NE(device, nullptr);
    const auto clip = Clip(test::ReadFixture("tone_stereo.ogg"), "tone");
    ASSERT_TRUE(clip);
    const std::uint64_t before = VorbisStream::FramesDecodedEver();
    audio->Play(clip, {});
    EXPECT_EQ(VorbisStream::FramesDecodedEver() - before, clip->FrameCount());
    EXPECT_EQ(device->StreamingCount(), 0);
    EXPECT_EQ(CountBelow(Ticks(6), kHeard), 0u);  // 0.1 s of its 0.2 s
    audio->Play(clip, {});
    EXPECT_EQ(VorbisStream::FramesDecodedEver() - before, clip->FrameCount());
}

// A frame that takes longer than the queued music (a long load, a hidden browser tab) lets the
// source run dry; the next feed refills it and plays on.
TEST_F(Streams, MusicThatRanDryPlaysOnAtTheNextFeed) {
    Make();
    ASSERT_NE(device, nullptr);
    const auto clip = Clip(test::ReadFixture("tone_mono.ogg"), "tone");
    ASSERT_TRUE(clip);
    const VoiceHandle voice = audio->Play(clip, {.loop = true});
    const auto starved = Ticks(30, false);  // half a second; 0.15 s was queued
    EXPECT_LT(starved.back(), kSilent);
    EXPECT_EQ(device->RenderingCount(), 0);
    const auto again = Ticks(30);
    EXPECT_EQ(CountBelow(again, kHeard), 0u);
    EXPECT_EQ(device->RenderingCount(), 1);
    EXPECT_TRUE(audio->IsPlaying(voice));
}

// Damage behind sealed pages: the music is silent from where its data fails, says so once in
// the log, and its voice runs on the clock as it would on any other output.
TEST_F(Streams, DamagedMusicFallsSilentWithOneLogLine) {
    const test::Bytes tone = test::ReadFixture("tone_mono.ogg");
    for (std::size_t streamAbove : {std::size_t{0}, std::size_t{256} << 10}) {
        SCOPED_TRACE(streamAbove == 0 ? "streamed" : "decoded whole");
        logged.clear();
        Make(streamAbove);
        ASSERT_NE(device, nullptr);
        // Half a second promised, a quarter there: each pass is half tone, half silence.
        const auto cut = Clip(test::WithLastGranule(tone, 11025), "cut");
        const auto broken = Clip(test::WithBrokenSetup(tone), "broken");
        ASSERT_TRUE(cut && broken);
        const VoiceHandle cutVoice = audio->Play(cut, {.loop = true});
        const auto peaks = Ticks(120);
        EXPECT_GT(CountBelow(peaks, kSilent), peaks.size() / 3);
        EXPECT_LT(CountBelow(peaks, kHeard), peaks.size() * 2 / 3);
        EXPECT_TRUE(audio->IsPlaying(cutVoice));
        audio->Stop(cutVoice);

        const VoiceHandle brokenVoice = audio->Play(broken, {});
        EXPECT_EQ(CountBelow(Ticks(6), kSilent), 6 * kTickFrames / kWindow);
        EXPECT_TRUE(audio->IsPlaying(brokenVoice));
        audio->Play(broken, {});
        Ticks(6);
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_EQ(logged[0].rfind("audio: sound \"cut\" is damaged: its data ends at 0.2", 0), 0u)
            << logged[0];
        EXPECT_NE(logged[0].find("of 0.50 s; silence from there"), std::string::npos) << logged[0];
        EXPECT_EQ(logged[1].rfind("audio: sound \"broken\" cannot be decoded (not a valid Ogg "
                                  "Vorbis stream",
                                  0),
                  0u)
            << logged[1];
        audio.reset();
    }
}

}  // namespace
}  // namespace zorvi
