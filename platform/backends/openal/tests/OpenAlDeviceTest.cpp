#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <AL/al.h>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/tests/TestOutputs.h"
#include "platform/backends/openal/OpenAlDevice.h"

namespace zorvi {
namespace {

// A seeded mix of plays, stops and frames must give the same answers with and without sound.
TEST(AudioOutputs, SameScriptSameAnswersWithAndWithoutSound) {
    std::vector<std::shared_ptr<const AudioClip>> clips = {Tone(0.1), Tone(0.37, 22050, 2),
                                                           Tone(1.3)};
    std::vector<std::string> traces[2];
    for (int run = 0; run < 2; ++run) {
        AudioSystem audio(MakeOutput(run == 0 ? Output::Null : Output::OpenAl, 8), nullptr, 8);
        std::mt19937 random(1234);
        std::vector<VoiceHandle> handles;
        for (int step = 0; step < 400; ++step) {
            int action = static_cast<int>(random() % 10);
            if (action < 4) {
                PlayParams p;
                p.pitch = 0.5f + static_cast<float>(random() % 30) / 10.0f;
                p.loop = random() % 5 == 0;
                p.priority = static_cast<int>(random() % 257);
                handles.push_back(audio.Play(clips[random() % clips.size()], p));
            } else if (action == 4 && !handles.empty()) {
                audio.Stop(handles[random() % handles.size()]);
            } else {
                audio.Advance(kFrame);
            }
            std::string line;
            for (VoiceHandle h : handles) line += audio.IsPlaying(h) ? '1' : '0';
            traces[run].push_back(line + " " + std::to_string(audio.PlayingCount()));
        }
    }
    EXPECT_EQ(traces[0], traces[1]);
}

TEST(OpenAlOutput, SourcesFollowTheVoicesAndTheListenerGain) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    auto device = OpenAlDevice::Create(nullptr, 8, &error);
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(device->SourceCount(), 8);
    const OpenAlDevice* al = device.get();
    AudioSystem audio(std::move(device), nullptr, 8);
    auto clip = Tone(30.0);  // long enough that OpenAL's own clock cannot finish it during the test
    VoiceHandle a = audio.Play(clip, {});
    VoiceHandle b = audio.Play(Tone(30.0, 44100, 2), {.loop = true});
    EXPECT_EQ(al->RenderingCount(), 2);
    audio.Stop(a);
    EXPECT_EQ(al->RenderingCount(), 1);

    audio.SetListenerVolume(0.25f);
    ALfloat gain = -1.0f;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f);

    // Our clock, not OpenAL's, ends the voice, and the source is silenced with it.
    audio.SetLoop(b, false);
    audio.Advance(31.0);
    EXPECT_FALSE(audio.IsPlaying(b));
    EXPECT_EQ(al->RenderingCount(), 0);
    clip.reset();
    audio.Advance(kFrame);  // lets the device free the buffers of dead clips
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Volumes above 1 must reach the ear: OpenAL clamps a source's gain to 1 unless told otherwise,
// which would flatten every lifted sound to the level of a plain one. The real mixer's loopback
// output, measured as the loudest sample of a steady tone.
TEST(OpenAlOutput, VolumesAboveOneAreHeardLouder) {
    std::string error;
    auto made = OpenAlDevice::CreateLoopback(nullptr, 4, 24000, &error);
    if (!made) GTEST_SKIP() << error;
    OpenAlDevice* device = made.get();
    AudioSystem audio(std::move(made), nullptr, 4);
    audio.SetListenerVolume(0.5f);
    std::vector<std::int16_t> samples(24000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(600.0 * std::sin(0.1 * static_cast<double>(i)));
    auto tone = AudioClip::FromSamples("sine", 1, 24000, std::move(samples), nullptr);
    auto loudest = [&](const PlayParams& params) {
        VoiceHandle voice = audio.Play(tone, params);
        std::vector<float> stereo(2 * 400);
        float peak = 0;
        for (int tick = 0; tick < 6; ++tick) {
            EXPECT_TRUE(device->RenderLoopback(stereo));
            // The first ticks hold the mixer's fade-in.
            if (tick >= 3)
                for (float s : stereo) peak = std::max(peak, std::abs(s));
        }
        audio.Stop(voice);
        return peak;
    };
    const float plain = loudest({});
    ASSERT_GT(plain, 0.001f);
    EXPECT_NEAR(loudest({.volume = 4.0f}) / plain, 4.0f, 0.1f);
    EXPECT_NEAR(loudest({.volume = 40.0f}) / plain, AudioSystem::kMaxVolume, 0.4f);
    // A positional sound lifted by 10 at 10 units stands where a plain one does up close.
    EXPECT_NEAR(loudest({.volume = 10.0f, .spatialBlend = 1.0f, .position = {0, 0, 10}}) / plain,
                1.0f, 0.05f);
}

}  // namespace
}  // namespace zorvi
