// Sources on objects through the real engine: play, stop, loop, volume, and the record of plays;
// clips loaded on demand or decoded ahead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullDevice.h"
#include "platform/core/Engine.h"

using namespace zorvi;

namespace {
struct Sources : testing::Test {
    Engine engine;
    std::unique_ptr<AudioService> audio;
    AudioClipRef beep;
    void SetUp() override {
        engine.Log().SetEcho(false);
        audio = std::make_unique<AudioService>(engine, std::make_unique<NullDevice>());
        engine.AddSubsystem(audio.get());
        // A tenth of a second of silence at 1 kHz: six ticks long.
        beep.clip = AudioClip::FromSamples("beep", 1, 1000, std::vector<int16_t>(100, 0), nullptr);
        beep.name = "beep";
        engine.Tick();
    }
    AudioSource* MakeSource(bool playOnAwake) {
        Object* o = engine.CreateObject("Speaker");
        o->SetActive(false);
        auto* s = o->AddComponent<AudioSource>();
        s->clip = beep;
        s->playOnAwake = playOnAwake;
        o->SetActive(true);
        return s;
    }
};
}  // namespace

TEST_F(Sources, PlayRunsForTheClipsLengthAndIsRecorded) {
    AudioSource* s = MakeSource(false);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_NEAR(s->ClipLength(), 0.1f, 1e-6f);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    for (int i = 0; i < 5; ++i) engine.Tick();
    EXPECT_TRUE(s->IsPlaying());
    engine.Tick();
    EXPECT_FALSE(s->IsPlaying());  // real time, whatever the time scale
    ASSERT_EQ(audio->PlayedSounds().size(), 1u);
    EXPECT_EQ(audio->PlayedSounds()[0].name, "beep");
    EXPECT_EQ(audio->PlayedSounds()[0].tick, 0);
}

TEST_F(Sources, PlayOnAwakeLoopStopAndDisabledSources) {
    AudioSource* s = MakeSource(true);
    EXPECT_TRUE(s->IsPlaying());
    s->loop = true;
    engine.Tick();  // the live voice takes the change
    for (int i = 0; i < 30; ++i) engine.Tick();
    EXPECT_TRUE(s->IsPlaying());
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    s->SetEnabled(false);
    s->Play();  // a disabled source neither plays nor records
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(audio->PlayedSounds().size(), 1u);
    // Destroying the object stops its sound.
    s->SetEnabled(true);
    s->Play();
    engine.Destroy(&s->GetObject());
    engine.Tick();
    EXPECT_EQ(audio->System().PlayingCount(), 0);
}

TEST_F(Sources, ListenerVolumeScalesEverything) {
    AudioSource* s = MakeSource(false);
    s->volume = 0.5f;
    s->Play();
    AudioListener::SetVolume(engine, 0.4f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(engine), 0.4f);
    EXPECT_FLOAT_EQ(audio->System().ListenerVolume(), 0.4f);  // the output's master gain
    EXPECT_NEAR(audio->System().EffectiveGain(s->Voice()), 0.5f, 1e-6f);
}

// Every fault of a named sound is logged once, naming the file, and the name stays silent; a
// good clip is read once and kept.
TEST(SoundLoading, EachFaultIsLoggedOnceAndEveryClipIsReadOnce) {
    const auto assets =
        std::filesystem::temp_directory_path() / ("zorvi-sounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "sounds");
    std::filesystem::copy_file(std::string(ZORVI_AUDIO_TEST_DATA) + "/tone_stereo.ogg",
                               assets / "sounds" / "tone.ogg");
    std::ofstream(assets / "sounds" / "broken.ogg") << "OggS and then nothing of a stream";
    std::ofstream(assets / "sounds" / "empty.wav");
    EngineConfig config;
    config.assetsDir = assets.string();
    Engine engine(config);
    engine.Log().SetEcho(false);
    AudioService audio(engine, std::make_unique<NullDevice>());
    struct Case {
        const char* name;
        const char* logged;  // null for a clip that loads
    };
    for (const Case& c : {Case{"tone", nullptr}, Case{"broken", "broken.ogg: truncated Ogg page"},
                          Case{"empty", "empty.wav: file is empty"},
                          Case{"missing", "missing.wav|.ogg: no such sound"},
                          Case{"../tone", "a name outside assets/sounds"}}) {
        SCOPED_TRACE(c.name);
        const size_t before = engine.Log().History().size();
        const auto clip = audio.LoadClip(c.name);
        std::string logged;
        for (size_t i = before; i < engine.Log().History().size(); ++i)
            logged += engine.Log().History()[i].message;
        if (c.logged) {
            EXPECT_FALSE(clip);
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
            EXPECT_NE(logged.find("it stays silent"), std::string::npos) << logged;
        } else {
            ASSERT_TRUE(clip);
            EXPECT_EQ(logged, "");
            EXPECT_TRUE(clip->Encoded());
            EXPECT_EQ(clip->FrameCount(), 4410u);
        }
        const size_t again = engine.Log().History().size();
        EXPECT_EQ(audio.LoadClip(c.name), clip);
        EXPECT_EQ(engine.Log().History().size(), again);
    }
    std::filesystem::remove_all(assets);
}
