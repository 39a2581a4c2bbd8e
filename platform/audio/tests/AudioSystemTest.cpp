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
#include "platform/audio/tests/TestOutputs.h"

namespace zorvi {
namespace {

void Frames(AudioSystem& audio, int count) {
    for (int i = 0; i < count; ++i) audio.Advance(kFrame);
}

class AudioVoices : public ::testing::TestWithParam<Output> {
protected:
    std::unique_ptr<AudioSystem> Make(int maxVoices = AudioSystem::kDefaultMaxVoices) {
        auto device = MakeOutput(GetParam(), maxVoices);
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
    auto device = MakeOutput(GetParam(), 4 + AudioSystem::kAsideVoices);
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

INSTANTIATE_TEST_SUITE_P(Outputs, AudioVoices, ::testing::ValuesIn(BuiltOutputs()),
                         [](const auto& info) {
                             return info.param == Output::Null ? std::string("NullDevice")
                                                               : std::string("OpenAl");
                         });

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

}  // namespace
}  // namespace zorvi
