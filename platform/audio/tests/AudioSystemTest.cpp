#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullDevice.h"
#ifdef ZORVI_HAVE_OPENAL
#include <AL/al.h>

#include "platform/audio/OpenAlDevice.h"
#endif

namespace zorvi {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::shared_ptr<const AudioClip> Tone(double seconds, int rate = 8000, int channels = 1) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate) * channels, 1000);
    return AudioClip::FromSamples("tone", channels, rate, std::move(samples), nullptr);
}

void Frames(AudioSystem& audio, int count) {
    for (int i = 0; i < count; ++i) audio.Advance(kFrame);
}

enum class Output { Null, OpenAl };

// Failure messages name the output instead of dumping its bytes.
void PrintTo(Output output, std::ostream* out) {
    *out << (output == Output::Null ? "NullDevice" : "OpenAl");
}

std::unique_ptr<AudioDevice> MakeDevice(Output output, int slots) {
#ifdef ZORVI_HAVE_OPENAL
    if (output == Output::OpenAl) {
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::string error;
        auto device = OpenAlDevice::Create(nullptr, slots, &error);
        EXPECT_TRUE(device) << error;
        return device;
    }
#endif
    return std::make_unique<NullDevice>();
}

class AudioVoices : public ::testing::TestWithParam<Output> {
protected:
    std::unique_ptr<AudioSystem> Make(int maxVoices = AudioSystem::kDefaultMaxVoices) {
        auto device = MakeDevice(GetParam(), maxVoices);
        if (GetParam() == Output::OpenAl) {
            EXPECT_TRUE(device->IsAudible());
        }
        return std::make_unique<AudioSystem>(
            std::move(device), [this](const std::string& m) { messages.push_back(m); }, maxVoices);
    }
    std::vector<std::string> messages;
};

TEST_P(AudioVoices, NonLoopingVoiceEndsAfterLengthOverPitch) {
    struct Case {
        float pitch;
        int lastPlayingFrame;  // the voice is still playing after this many frames, not after one
                               // more
    };
    auto clip = Tone(0.5);
    for (Case c : {Case{1.0f, 29}, Case{2.0f, 14}, Case{0.5f, 59}}) {
        SCOPED_TRACE(c.pitch);
        auto audio = Make();
        VoiceHandle voice = audio->Play(clip, {.pitch = c.pitch});
        ASSERT_NE(voice, kNoVoice);
        EXPECT_TRUE(audio->IsPlaying(voice));
        Frames(*audio, c.lastPlayingFrame);
        EXPECT_TRUE(audio->IsPlaying(voice));
        Frames(*audio, 1);
        EXPECT_FALSE(audio->IsPlaying(voice));
        EXPECT_EQ(audio->PlayingCount(), 0);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_P(AudioVoices, PitchChangeMidwayUsesTheNewRateForTheRest) {
    auto audio = Make();
    VoiceHandle voice = audio->Play(Tone(1.0), {});
    Frames(*audio, 30);  // 0.5 s of clip at pitch 1
    audio->SetPitch(voice, 2.0f);
    Frames(*audio, 14);  // 0.4667 s more of clip
    EXPECT_TRUE(audio->IsPlaying(voice));
    Frames(*audio, 1);
    EXPECT_FALSE(audio->IsPlaying(voice));
}

TEST_P(AudioVoices, LoopStopAndHandleLifetime) {
    auto audio = Make();
    auto clip = Tone(0.25);
    VoiceHandle looping = audio->Play(clip, {.loop = true});
    Frames(*audio, 600);
    EXPECT_TRUE(audio->IsPlaying(looping));
    EXPECT_NEAR(audio->PlaybackTime(looping), 0.0, 1e-6);  // 10 s is 40 whole passes

    Frames(*audio, 6);  // 0.1 s into a pass; the pass ends 0.15 s later
    audio->SetLoop(looping, false);
    Frames(*audio, 8);
    EXPECT_TRUE(audio->IsPlaying(looping));
    Frames(*audio, 1);
    EXPECT_FALSE(audio->IsPlaying(looping));

    VoiceHandle stopped = audio->Play(clip, {.loop = true});
    audio->Stop(stopped);
    EXPECT_FALSE(audio->IsPlaying(stopped));
    audio->Stop(stopped);  // harmless twice

    // The slot is reused by the next play, but the old handle must not come back to life.
    VoiceHandle next = audio->Play(clip, {});
    EXPECT_TRUE(audio->IsPlaying(next));
    EXPECT_NE(next, stopped);
    EXPECT_FALSE(audio->IsPlaying(stopped));
    audio->SetVolume(stopped, 0.0f);  // dead handles are ignored
    EXPECT_FLOAT_EQ(audio->EffectiveGain(next), 1.0f);

    EXPECT_EQ(audio->Play(nullptr, {}), kNoVoice);
    EXPECT_FALSE(audio->IsPlaying(kNoVoice));
    EXPECT_FALSE(audio->IsPlaying(0xDEADBEEFCAFEull));
}

TEST_P(AudioVoices, BadNumbersAreClampedNotTrusted) {
    auto audio = Make();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    VoiceHandle voice = audio->Play(Tone(0.5), {.volume = 70.0f, .pitch = nan, .priority = -40});
    EXPECT_FLOAT_EQ(audio->EffectiveGain(voice), AudioSystem::kMaxVolume);
    audio->SetVolume(voice, -1.0f);
    EXPECT_FLOAT_EQ(audio->EffectiveGain(voice), 0.0f);
    Frames(*audio, 30);
    EXPECT_FALSE(audio->IsPlaying(voice));  // NaN pitch fell back to 1

    VoiceHandle zeroPitch = audio->Play(Tone(0.5), {.pitch = 0.0f, .spatialBlend = nan});
    Frames(*audio, 60 * 40);  // 40 s at the minimum pitch 0.01 covers 0.4 s of clip
    EXPECT_TRUE(audio->IsPlaying(zeroPitch));
    audio->Advance(-5.0);
    audio->Advance(std::numeric_limits<double>::infinity());
    audio->Advance(nan);
    EXPECT_TRUE(audio->IsPlaying(zeroPitch));

    audio->SetListenerVolume(nan);
    EXPECT_EQ(audio->ListenerVolume(), 0.0f);
    audio->SetListenerVolume(3.0f);
    EXPECT_EQ(audio->ListenerVolume(), 1.0f);
    audio->SetListenerPose(glm::vec3(nan), glm::quat(0, 0, 0, 0));  // ignored
}

TEST_P(AudioVoices, PriorityDecidesWhoIsDropped) {
    auto audio = Make(4);
    auto clip = Tone(2.0);
    VoiceHandle vital = audio->Play(clip, {.priority = 0});
    VoiceHandle oldLow = audio->Play(clip, {.priority = 200});
    VoiceHandle newLow = audio->Play(clip, {.priority = 200});
    VoiceHandle middle = audio->Play(clip, {.priority = 50});
    EXPECT_EQ(audio->PlayingCount(), 4);

    // Full: a more important voice drops the least important, the older among equals.
    VoiceHandle higher = audio->Play(clip, {.priority = 100});
    EXPECT_TRUE(audio->IsPlaying(higher));
    EXPECT_FALSE(audio->IsPlaying(oldLow));
    EXPECT_TRUE(audio->IsPlaying(newLow));

    // A less important play than everything playing is refused.
    EXPECT_EQ(audio->Play(clip, {.priority = 256}), kNoVoice);
    // An equal one replaces the stale copy.
    VoiceHandle same = audio->Play(clip, {.priority = 200});
    EXPECT_TRUE(audio->IsPlaying(same));
    EXPECT_FALSE(audio->IsPlaying(newLow));
    EXPECT_TRUE(audio->IsPlaying(vital));
    EXPECT_TRUE(audio->IsPlaying(middle));
    EXPECT_EQ(audio->PlayingCount(), 4);
    EXPECT_EQ(audio->DroppedCount(), 3u);

    // An ended voice frees its slot for anyone.
    audio->Stop(middle);
    EXPECT_NE(audio->Play(clip, {.priority = 256}), kNoVoice);
}

// What only the presentation plays sits on voices of its own: a full set of the game's voices
// neither loses one to it nor takes one from it, and the counts leave it out.
TEST_P(AudioVoices, AsideVoicesNeverTouchTheGamesVoices) {
    auto device = MakeDevice(GetParam(), 4 + AudioSystem::kAsideVoices);
    AudioSystem audio(
        std::move(device), [this](const std::string& m) { messages.push_back(m); }, 4);
    auto clip = Tone(1.0);
    std::vector<VoiceHandle> game;
    for (int i = 0; i < 4; ++i) game.push_back(audio.Play(clip, {.priority = 256}));
    std::vector<VoiceHandle> aside;
    for (int i = 0; i < AudioSystem::kAsideVoices + 2; ++i)
        aside.push_back(audio.PlayAside(clip, {.priority = 0}));
    for (VoiceHandle v : game) EXPECT_TRUE(audio.IsPlaying(v));
    EXPECT_EQ(audio.PlayingCount(), 4);
    EXPECT_EQ(audio.MaxVoices(), 4);
    EXPECT_EQ(audio.DroppedCount(), 0u);
    // When all of its own are busy the oldest aside voice goes, never a game one.
    EXPECT_FALSE(audio.IsPlaying(aside[0]));
    EXPECT_FALSE(audio.IsPlaying(aside[1]));
    EXPECT_TRUE(audio.IsPlaying(aside.back()));
    // A game play with every game voice busy drops a game voice as before, not an aside one.
    const VoiceHandle newest = audio.Play(clip, {.priority = 0});
    EXPECT_NE(newest, kNoVoice);
    EXPECT_FALSE(audio.IsPlaying(game[0]));
    for (size_t i = 2; i < aside.size(); ++i) EXPECT_TRUE(audio.IsPlaying(aside[i]));
    EXPECT_EQ(audio.DroppedCount(), 1u);
}

TEST_P(AudioVoices, SpatialBlendScalesByDistance) {
    auto audio = Make();
    auto clip = Tone(1.0);
    struct Case {
        float blend;
        glm::vec3 position;
        float gain;
    };
    // Inverse-distance attenuation from 1 unit, with the listener 10 units from the source.
    const Case cases[] = {
        {0.0f, {0, 0, 10}, 0.8f},
        {1.0f, {0, 0, 10}, 0.08f},
        {0.5f, {0, 0, 10}, 0.8f * 0.55f},
        {1.0f, {0.5f, 0, 0}, 0.8f},        // inside the full-volume radius
        {1.0f, {0, 0, 5000}, 0.8f / 500},  // beyond the far distance it stops falling
    };
    for (const Case& c : cases) {
        VoiceHandle v =
            audio->Play(clip, {.volume = 0.8f, .spatialBlend = c.blend, .position = c.position});
        EXPECT_NEAR(audio->EffectiveGain(v), c.gain, 1e-5f) << c.blend;
    }
    VoiceHandle moving =
        audio->Play(clip, {.volume = 1.0f, .spatialBlend = 1.0f, .position = {0, 0, 2}});
    EXPECT_NEAR(audio->EffectiveGain(moving), 0.5f, 1e-6f);
    audio->SetPosition(moving, {0, 0, 4});
    EXPECT_NEAR(audio->EffectiveGain(moving), 0.25f, 1e-6f);
    audio->SetListenerPose({0, 0, 3}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    EXPECT_NEAR(audio->EffectiveGain(moving), 1.0f, 1e-6f);
    // The listener volume scales the output, not the voice's own gain.
    audio->SetListenerVolume(0.5f);
    EXPECT_NEAR(audio->EffectiveGain(moving), 1.0f, 1e-6f);
    EXPECT_EQ(audio->ListenerVolume(), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Outputs, AudioVoices,
#ifdef ZORVI_HAVE_OPENAL
                         ::testing::Values(Output::Null, Output::OpenAl),
#else
                         ::testing::Values(Output::Null),
#endif
                         [](const auto& info) {
                             return info.param == Output::Null ? std::string("NullDevice")
                                                               : std::string("OpenAl");
                         });

#ifdef ZORVI_HAVE_OPENAL

// A seeded mix of plays, stops and frames must give the same answers with and without sound.
TEST(AudioOutputs, SameScriptSameAnswersWithAndWithoutSound) {
    std::vector<std::shared_ptr<const AudioClip>> clips = {Tone(0.1), Tone(0.37, 22050, 2),
                                                           Tone(1.3)};
    std::vector<std::string> traces[2];
    for (int run = 0; run < 2; ++run) {
        AudioSystem audio(MakeDevice(run == 0 ? Output::Null : Output::OpenAl, 8), nullptr, 8);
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

// Without any usable output (as on a machine with no sound card) the system still works, silently,
// after exactly one log message. Runs in a fresh process so OpenAL reads the driver list anew.
TEST(AudioFallback, NoDeviceMeansNullDeviceAndOneMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            std::vector<std::string> messages;
            AudioSystem audio([&](const std::string& m) { messages.push_back(m); });
            VoiceHandle v = audio.Play(Tone(0.5), {});
            Frames(audio, 30);
            bool ok = !audio.Device().IsAudible() && audio.Device().Name() == "null" &&
                      messages.size() == 1 &&
                      messages[0].find("without sound") != std::string::npos && !audio.IsPlaying(v);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
}  // namespace zorvi
