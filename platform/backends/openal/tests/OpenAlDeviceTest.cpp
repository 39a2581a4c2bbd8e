#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
}  // namespace zorvi
