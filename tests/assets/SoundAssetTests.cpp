#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/VorbisStream.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace zorvi {
namespace {

namespace fs = std::filesystem;

// What a clip must be for the game to use it: its file name, the length it may have, and
// whether its ends must fall silent (all but the looping play theme, whose ends meet).
struct ClipSpec {
    const char* name;
    double minSeconds;
    double maxSeconds;
    bool silentEnds;
};

constexpr ClipSpec kClips[] = {
    // The title screen moves on 2 s before its theme ends, so the theme must run past 60 s.
    {"themeSongStartScreen", 60.0, 90.0, true},
    {"themeSong", 20.0, 90.0, false},
    {"clickSound", 0.02, 0.5, true},
    {"cancelSound", 0.02, 0.5, true},
    {"openMenuSound", 0.02, 0.8, true},
    {"typeSound", 0.01, 0.2, true},
    {"countSound", 0.05, 0.6, true},
    {"quitGameVoice", 0.3, 2.5, true},
    {"startVoice", 0.2, 1.5, true},
    {"smallKickVoice", 0.1, 1.2, true},
    {"jumpKickVoice", 0.1, 1.2, true},
    {"bigJumpKickVoice", 0.2, 1.8, true},
    {"damageVoice1", 0.1, 1.2, true},
    {"damageVoice2", 0.1, 1.2, true},
    {"dieVoice1", 0.3, 2.5, true},
    {"dieVoice2", 0.3, 2.5, true},
    {"beamAttackVoice1", 0.2, 1.5, true},
    {"beamAttackVoice2", 0.2, 1.5, true},
    // The turret's own sound covers its rise and spin.
    {"turretHum", 1.2, 1.8, true},
    {"playerShot", 0.03, 0.4, true},
    {"hitFlash", 0.03, 0.4, true},
    {"explosionLoud", 0.5, 3.0, true},
    {"destroyTurret", 0.5, 3.0, true},
    {"destroyArmor", 0.1, 1.5, true},
    // The presentation layer's own, not a registry sound: shorter than its quickest beat.
    {"heartbeat", 0.3, 0.6, true},
};

fs::path ClipPath(const std::string& name) {
    return fs::path(ZORVI_SOUNDS_DIR) / (name + ".ogg");
}

std::shared_ptr<const AudioClip> LoadOrFail(const fs::path& path) {
    AudioClipResult loaded = AudioClip::Load(path.string());
    if (loaded) return std::move(loaded).Value();
    ADD_FAILURE() << loaded.Error().message;
    return nullptr;
}

double MeanAbs(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += std::abs(static_cast<int>(s[i]));
    return sum / static_cast<double>(count);
}

TEST(SoundAssets, EveryCommittedClipLoadsThroughTheGamesLoader) {
    std::uintmax_t totalBytes = 0;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(ZORVI_SOUNDS_DIR)) {
        if (entry.path().extension() != ".ogg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        LoadOrFail(entry.path());
        totalBytes += entry.file_size();
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(std::size(kClips)));
    // The web build carries every clip; together they keep it within its download budget.
    EXPECT_LT(totalBytes, 900u * 1024u);
}

TEST(SoundAssets, TheGamesLoaderDecodesTheSameSamplesAsTheDecoderOnItsOwn) {
    // The loader runs stb_vorbis in a memory arena of its own; that must not change a sample.
    // The game keeps its clips encoded, with the length of their headers, and a device streams
    // them in pieces of a quarter of a second: the same samples again.
    for (const ClipSpec& spec : kClips) {
        SCOPED_TRACE(spec.name);
        auto clip = LoadOrFail(ClipPath(spec.name));
        if (!clip) continue;
        AudioClipResult read = AudioClip::Open(ClipPath(spec.name).string());
        ASSERT_TRUE(read) << read.Error().message;
        const std::shared_ptr<const AudioClip> opened = *read;
        std::string error;
        auto stream = VorbisStream::Open(opened, &error);
        ASSERT_TRUE(stream) << error;
        const auto width = static_cast<std::size_t>(opened->Channels());
        std::vector<std::int16_t> streamed(opened->FrameCount() * width);
        const auto piece = static_cast<std::size_t>(opened->SampleRate() / 4);
        for (std::size_t at = 0; std::size_t n = stream->Read(streamed.data() + at * width, piece);)
            at += n;
        EXPECT_EQ(stream->Damage(), "");
        std::ifstream in(ClipPath(spec.name), std::ios::binary);
        std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        int channels = 0;
        int rate = 0;
        short* decoded = nullptr;
        int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()),
                                              &channels, &rate, &decoded);
        ASSERT_GT(frames, 0);
        std::vector<std::int16_t> expected(decoded, decoded + frames * channels);
        std::free(decoded);
        EXPECT_EQ(clip->Channels(), channels);
        EXPECT_EQ(clip->SampleRate(), rate);
        EXPECT_TRUE(clip->Samples() == expected);
        EXPECT_TRUE(streamed == expected);
    }
}

TEST(SoundAssets, EachNamedClipIsMonoLevelledAndOfSensibleLength) {
    // -1 dBFS with a hair of room for decoders that round differently from the one we measured.
    const double peakLimit = 32768.0 * std::pow(10.0, -0.95 / 20.0);
    for (const ClipSpec& spec : kClips) {
        SCOPED_TRACE(spec.name);
        auto clip = LoadOrFail(ClipPath(spec.name));
        if (!clip) continue;
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_TRUE(clip->SampleRate() == 22050 || clip->SampleRate() == 44100)
            << clip->SampleRate();
        EXPECT_GE(clip->Length(), spec.minSeconds);
        EXPECT_LE(clip->Length(), spec.maxSeconds);

        const auto& s = clip->Samples();
        double sum = 0;
        int peak = 0;
        for (std::int16_t v : s) {
            sum += v;
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        EXPECT_LE(peak, peakLimit) << "clips";
        EXPECT_GT(peak, 32768 / 100) << "is all but silent";
        EXPECT_LT(std::abs(sum / static_cast<double>(s.size())), 0.005 * 32768) << "DC offset";

        if (spec.silentEnds) {
            // A clip that starts or stops mid-wave clicks: it must rise from silence and have
            // died away over its last 2 ms.
            const std::size_t edge = static_cast<std::size_t>(clip->SampleRate()) / 500;
            ASSERT_GT(s.size(), 2 * edge);
            EXPECT_LT(MeanAbs(s, 0, 4), 0.02 * 32768) << "start clicks";
            EXPECT_LT(MeanAbs(s, s.size() - edge, edge), 0.01 * 32768) << "end clicks";
        }
    }
}

TEST(SoundAssets, PlayThemeLoopsWithoutAStep) {
    auto clip = LoadOrFail(ClipPath("themeSong"));
    ASSERT_NE(clip, nullptr);
    const auto& s = clip->Samples();
    std::vector<int> steps;
    steps.reserve(s.size());
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    const int typical = steps[steps.size() * 99 / 100];
    // The jump from the last sample back to the first must be as small as the music's own steps.
    EXPECT_LE(std::abs(s.front() - s.back()), typical);
    // And the music must not fade at the seam: the last and first 50 ms carry similar energy.
    const std::size_t window = static_cast<std::size_t>(clip->SampleRate()) / 20;
    const double head = MeanAbs(s, 0, window);
    const double tail = MeanAbs(s, s.size() - window, window);
    EXPECT_GT(head, 0.25 * tail);
    EXPECT_GT(tail, 0.25 * head);
}

}  // namespace
}  // namespace zorvi
