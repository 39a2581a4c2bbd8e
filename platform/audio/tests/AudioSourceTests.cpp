// Sources on objects through the real engine: play, stop, loop, volume, and the record of plays;
// clips loaded on demand or decoded ahead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/AudioSource.h"
#include "platform/audio/NullDevice.h"

using namespace zorvi;

namespace {
struct Sources : testing::Test {
    Engine engine;
    std::unique_ptr<AudioService> audio;
    AudioClipRef beep;
    void SetUp() override {
        engine.log().SetEcho(false);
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
    AudioListener::SetVolume(0.4f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.4f);
    EXPECT_FLOAT_EQ(audio->System().ListenerVolume(), 0.4f);  // the output's master gain
    EXPECT_NEAR(audio->System().EffectiveGain(s->Voice()), 0.5f, 1e-6f);
}

namespace {
struct LoadResult {
    bool loaded;
    size_t frames;
    std::string logged;
};
std::vector<LoadResult> LoadAll(const std::string& assets, const std::vector<std::string>& names,
                                bool prefetch) {
    EngineConfig config;
    config.assetsDir = assets;
    Engine engine(config);
    engine.log().SetEcho(false);
    AudioService audio(engine, std::make_unique<NullDevice>());
    // Twice: the second call must not start the same work again.
    if (prefetch) audio.Prefetch(names), audio.Prefetch(names);
    std::vector<LoadResult> out;
    for (const std::string& name : names) {
        const size_t before = engine.log().History().size();
        const auto clip = audio.LoadClip(name);
        std::string logged;
        for (size_t i = before; i < engine.log().History().size(); ++i)
            logged += engine.log().History()[i].message;
        out.push_back({clip != nullptr, clip ? clip->FrameCount() : 0, logged});
        // A second load is the cached one, logged no more.
        const size_t again = engine.log().History().size();
        EXPECT_EQ(audio.LoadClip(name), clip) << name;
        EXPECT_EQ(engine.log().History().size(), again) << name;
    }
    return out;
}
}  // namespace

TEST(SoundPrefetch, GivesTheSameClipsAndTheSameFaultsAsLoadingOnDemand) {
    const auto assets =
        std::filesystem::temp_directory_path() / ("zorvi-prefetch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "sounds");
    std::filesystem::copy_file(std::string(ZORVI_AUDIO_TEST_DATA) + "/tone_stereo.ogg",
                               assets / "sounds" / "tone.ogg");
    std::ofstream(assets / "sounds" / "broken.ogg") << "OggS and then nothing of a stream";
    std::ofstream(assets / "sounds" / "empty.wav");
    const std::vector<std::string> names = {"tone", "broken", "empty", "missing", "../tone"};
    const auto plain = LoadAll(assets.string(), names, false);
    const auto fetched = LoadAll(assets.string(), names, true);
    ASSERT_EQ(plain.size(), fetched.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(plain[i].loaded, fetched[i].loaded) << names[i];
        EXPECT_EQ(plain[i].frames, fetched[i].frames) << names[i];
        EXPECT_EQ(plain[i].logged, fetched[i].logged) << names[i];
        EXPECT_EQ(plain[i].loaded, plain[i].logged.empty()) << names[i] << ": " << plain[i].logged;
    }
    EXPECT_TRUE(plain[0].loaded);
    EXPECT_GT(plain[0].frames, 0u);
    std::filesystem::remove_all(assets);
}
