// The sound registry through the real engine: scenes loaded from a small data folder with real
// WAV files, played on a silent device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "audio/AudioManager.h"
#include "audio/SoundRegistryTypes.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/NullDevice.h"
#include "platform/core/Engine.h"

using namespace zorvi;
namespace fs = std::filesystem;

namespace {
// A mono 16-bit WAV of silence, `seconds` long at 1 kHz.
void WriteWav(const fs::path& file, double seconds) {
    // The size fields come from the sample count, so it is worked out first: 0.25 s gives 250
    // samples and 500 bytes, 2 s gives 2000 samples and 4000 bytes.
    const uint32_t samples = uint32_t(seconds * 1000);
    const uint32_t bytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    // Both helpers write an integer's bytes as they lie in memory, which gives WAV's little-endian
    // order on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // A RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make the 36.
    u32(36 + bytes);
    out << "WAVEfmt ";
    // Chunk length 16, PCM, one channel, 1000 samples a second, so 2000 bytes a second at 2 bytes
    // a frame and 16 bits a sample.
    u32(16), u16(1), u16(1), u32(1000), u32(2000), u16(2), u16(16);
    out << "data";
    u32(bytes);
    for (uint32_t i = 0; i < samples; ++i) u16(0);
}

// One sound of a registry as JSON text. Names go in unescaped, so they must hold no quotes or
// backslashes.
std::string Entry(const std::string& name, const std::string& clip, float volume = 1,
                  bool loop = false) {
    return R"({"name": ")" + name + R"(", "clip": ")" + clip + R"(", "volume": )" +
           std::to_string(volume) + R"(, "pitch": 1, "priority": 128, "loop": )" +
           (loop ? "true" : "false") + "}";
}

// Each test gets its own data folder and a fresh engine. Tests name sounds by their index in the
// lists written in SetUp, so reordering those lists breaks them.
struct Registry : testing::Test {
    fs::path folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AudioService> audio;

    void SetUp() override {
        // The process id keeps parallel runs apart, and the counter keeps apart the tests of one
        // process.
        static int count = 0;
        folder = fs::temp_directory_path() /
                 ("zorvi-registry-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        fs::create_directories(folder / "sounds");
        fs::create_directories(folder / "scenes");
        WriteWav(folder / "sounds" / "long.wav", 2.0);
        WriteWav(folder / "sounds" / "short.wav", 0.25);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // an engine reads it.
        std::ofstream(folder / "sounds" / "broken.wav") << "RIFF, but nothing after it";
        // Indices: 0 and 1 are the themes, 2 to 4 damageVoice and its variants, 5 and 6 the
        // beamAttackVoice variants, which have no base entry, 7 and 8 the two clickSound entries.
        const std::string sounds =
            Entry("themeSong", "long", 0.8f, true) + "," + Entry("themeSongStartScreen", "long") +
            "," + Entry("damageVoice", "short") + "," + Entry("damageVoice1", "short") + "," +
            Entry("damageVoice2", "short") + "," + Entry("beamAttackVoice1", "short") + "," +
            Entry("beamAttackVoice2", "short") + "," + Entry("clickSound", "short", 0.4f) + "," +
            Entry("clickSound", "long", 0.9f);
        // All three scenes carry the same registry, so going from one to another brings in a
        // second one.
        for (const char* scene : {"StartScreen", "GamePlay", "WaitScreen"})
            std::ofstream(folder / "scenes" / (std::string(scene) + ".json"))
                << R"({"objects": [{"name": "Registry", "components": [{"type": "AudioManager",
                      "sounds": [)" +
                       sounds + "]}]}]}";
        std::ofstream(folder / "scenes" / "Damaged.json")
            << R"({"objects": [{"name": "Registry", "components": [{"type": "AudioManager",
                  "sounds": [)" +
                   Entry("missing", "nothere") + "," + Entry("damaged", "broken") + "," +
                   Entry("fine", "short") + "]}]}]}";
        Start(1);
    }
    // Replaces the engine and its audio, so the random sequence begins again from the seed. The
    // data folder stays as it is.
    void Start(uint64_t seed) {
        audio.reset();
        engine.reset();
        EngineConfig config;
        config.assetsDir = folder.string();
        config.seed = seed;
        engine = std::make_unique<Engine>(config);
        engine->Log().SetEcho(false);
        audio = std::make_unique<AudioService>(*engine, std::make_unique<NullDevice>());
        engine->AddSubsystem(audio.get());
        // Scene files name their components by type, so the types are registered before a test
        // loads its first scene.
        RegisterAudioSourceTypes(engine->Types());
        RegisterSoundRegistryTypes(engine->Types());
        engine->Tick();
    }
    void TearDown() override {
        engine.reset();
        audio.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void Load(const std::string& scene) {
        engine->LoadScene(scene);
        engine->Tick();
    }
    // Needs a scene with a registry to be loaded, since the instance is dereferenced unchecked.
    AudioManager& Live() { return *AudioManager::Instance(*engine); }
    bool Playing(size_t entry) { return Live().sounds[entry].source->IsPlaying(); }
    // Run before a Play, so that what sounds afterwards was started by that Play alone.
    void StopAll() {
        for (Sound& s : Live().sounds) s.source->Stop();
    }
};
}  // namespace

TEST_F(Registry, VoiceVariantsAreDrawnAndOnlyBaseNamesAreSubstituted) {
    Load("GamePlay");
    int first = 0, second = 0;
    for (int i = 0; i < 200; ++i) {
        StopAll();
        // A copy of the generator: drawing from it foretells the engine's next draw without using
        // it up. Play must therefore draw from this same range first, a positive value choosing
        // variant 1.
        Random predicted = engine->Random();
        const bool expectFirst = predicted.Range(-10.0f, 10.0f) > 0;
        Live().Play("damageVoice");
        EXPECT_FALSE(Playing(2)) << "the entry named after the base is never played";
        ASSERT_EQ(Playing(3), expectFirst);
        ASSERT_EQ(Playing(4), !expectFirst);
        (expectFirst ? first : second)++;
    }
    // An even draw gives about 100 of each in 200, with a standard deviation near 7, so 60 leaves
    // wide room.
    EXPECT_GT(first, 60);
    EXPECT_GT(second, 60);

    // A numbered name plays directly and draws nothing.
    StopAll();
    Random before = engine->Random();
    Live().Play("beamAttackVoice1");
    EXPECT_TRUE(Playing(5));
    EXPECT_FALSE(Playing(6));
    // The copy and the engine's generator still agree on the next value, so Play took nothing from
    // it.
    EXPECT_EQ(before.Next(), engine->Random().Next());
}

TEST_F(Registry, TheSameSeedDrawsTheSameVariants) {
    auto run = [&](uint64_t seed) {
        Start(seed);
        Load("GamePlay");
        std::string picks;
        for (int i = 0; i < 40; ++i) {
            // Without this, a variant left over from an earlier round could be recorded as this
            // round's pick.
            StopAll();
            Live().Play("beamAttackVoice");
            picks += Playing(5) ? '1' : Playing(6) ? '2' : '-';
        }
        return picks;
    };
    const std::string a = run(7);
    // A dash marks a round in which neither variant sounded. Without this check, two silent runs
    // would compare equal.
    EXPECT_EQ(a.find('-'), std::string::npos);
    EXPECT_EQ(a, run(7));
}

TEST_F(Registry, LookupTakesTheFirstOfAName) {
    Load("GamePlay");
    AudioManager& r = Live();
    AudioSource& firstClick = *r.sounds[7].source;
    AudioSource& secondClick = *r.sounds[8].source;

    // The two entries differ in length, so 0.25 rather than 2 shows that the first one answered.
    EXPECT_FLOAT_EQ(r.GetSoundLength("clickSound"), 0.25f);
    EXPECT_FLOAT_EQ(r.GetSoundLength("themeSong"), 2.0f);
    EXPECT_EQ(r.GetSoundLength("clicksound"), 0.0f);  // case counts
    EXPECT_EQ(r.GetSoundLength("nothing"), 0.0f);

    r.Play("clickSound");
    EXPECT_TRUE(firstClick.IsPlaying());
    EXPECT_FALSE(secondClick.IsPlaying());
    // Differs from the entry's 0.4, so that the restore below can tell the two apart.
    firstClick.volume = 0.3f;
    r.AdjustSoundVolume("clickSound", 0.7f);
    EXPECT_FLOAT_EQ(firstClick.volume, 0.7f);
    EXPECT_FLOAT_EQ(secondClick.volume, 0.9f);
    r.AdjustSoundVolumeBack("clickSound");
    EXPECT_FLOAT_EQ(firstClick.volume, 0.4f);  // the entry's volume, not the one before
    r.StopSound("clickSound");
    EXPECT_FALSE(firstClick.IsPlaying());

    // Unknown names do nothing, say nothing.
    const size_t logged = engine->Log().History().size();
    r.Play("nothing");
    r.StopSound("nothing");
    r.AdjustSoundVolume("nothing", 0.1f);
    r.AdjustSoundVolumeBack("nothing");
    EXPECT_EQ(engine->Log().History().size(), logged);
}

TEST_F(Registry, OneRegistrySurvivesSceneLoadsAndTheThemeFollowsTheScene) {
    enum { kTheme = 0, kStartTheme = 1 };
    Load("StartScreen");
    AudioManager* first = AudioManager::Instance(*engine);
    ASSERT_NE(first, nullptr);
    engine->Tick();
    EXPECT_TRUE(Playing(kStartTheme));
    EXPECT_FALSE(Playing(kTheme));
    first->Play("themeSong");  // to see that a load keeps it going

    Load("GamePlay");  // brings a registry of its own
    EXPECT_EQ(engine->FindObjectsOfType<AudioManager>().size(), 2u);
    EXPECT_TRUE(Playing(kTheme));
    EXPECT_TRUE(Playing(kStartTheme));  // until the watch sees the new scene
    engine->Tick();
    // The same address as before the load: the older registry stays and the newcomer is the one
    // removed.
    EXPECT_EQ(AudioManager::Instance(*engine), first);
    EXPECT_EQ(engine->FindObjectsOfType<AudioManager>().size(), 1u);
    EXPECT_TRUE(Playing(kTheme));
    EXPECT_FALSE(Playing(kStartTheme));

    Load("WaitScreen");
    engine->Tick();
    EXPECT_EQ(AudioManager::Instance(*engine), first);
    // This scene wants neither theme, so the one carried over from play stops as well.
    EXPECT_FALSE(Playing(kTheme));
    EXPECT_FALSE(Playing(kStartTheme));
}

TEST_F(Registry, AMissingOrDamagedClipLogsOnceAndThatNameStaysSilent) {
    Load("Damaged");
    ASSERT_EQ(engine->ActiveSceneName(), "Damaged");
    std::vector<std::string> errors;
    for (const LogMessage& m : engine->Log().History())
        if (m.kind == LogKind::Error) errors.push_back(m.message);
    // The good entry adds no error. This must be an ASSERT, as the lines below index both
    // messages, which come in entry order.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("\"nothere\""), std::string::npos);
    EXPECT_NE(errors[0].find("sounds/nothere.wav"), std::string::npos);
    EXPECT_NE(errors[1].find("\"broken\""), std::string::npos);
    EXPECT_NE(errors[1].find("sounds/broken.wav"), std::string::npos);

    Live().Play("missing");
    Live().Play("damaged");
    Live().Play("fine");
    engine->Tick();
    // Entries without a usable clip still have a source to ask, and playing them leaves it
    // stopped.
    EXPECT_FALSE(Playing(0));
    EXPECT_FALSE(Playing(1));
    // Two bad entries ahead of it do not keep a good one from loading and playing.
    EXPECT_TRUE(Playing(2));
    EXPECT_EQ(Live().GetSoundLength("missing"), 0.0f);
}
