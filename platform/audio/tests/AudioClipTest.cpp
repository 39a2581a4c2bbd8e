/*
 * Checks how sound files become clips and how encoded clips are streamed, using WAV files built
 * byte by byte and Ogg fixtures that are damaged on purpose. The WAV helpers assemble a file from
 * a spec, the fixture class writes it to a per-process directory, and the clip loader reads it
 * back, so paths in error texts are tested too. Ogg damage is made on a copy of a good file, with
 * page checksums redone where a deeper check has to be reached. The streaming tests compare
 * piecewise reads with a full decode and rely on a process-wide count of decoded frames.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/VorbisStream.h"
#include "platform/audio/tests/OggFixtures.h"

namespace zorvi {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::PageStarts;
using test::ReadFixture;
using test::Reseal;

// Appends the low 16 bits, low byte first as RIFF wants; higher bits are dropped, so 0x1F40
// becomes 40 1F.
void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, which together with Put16 gives a little-endian 32-bit value: 8000 becomes 40 1F
// 00 00.
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The defaults describe a valid mono 16-bit PCM file at 8000 Hz that lacks only samples, so a test
// sets just the fields it is about.
struct WavSpec {
    unsigned format = 1;
    unsigned channels = 1;
    std::uint32_t rate = 8000;
    unsigned bits = 16;
    int blockAlign = -1;  // -1: the right value
    bool extensible = false;
    Bytes data;
    std::int64_t dataSizeField = -1;  // -1: data.size()
    bool dataFirst = false;
    bool junkChunk = false;  // an odd-sized chunk before fmt, to exercise padding
};

// Builds the fmt and data chunks separately and joins them last, so their order can be swapped.
// With neither extensible nor junkChunk set and fmt first, the fmt body occupies bytes 20 to 35
// and the data chunk starts at 36; the truncation cases depend on these offsets. No pad byte
// follows an odd-sized data chunk.
Bytes MakeWav(const WavSpec& s) {
    Bytes fmt;
    Put16(fmt, s.extensible ? 0xFFFE : s.format);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    // Bytes per frame, for example 2 * 16 / 8 = 4 for 16-bit stereo. An overridden value also goes
    // into the byte rate below, so the two fields stay consistent with each other.
    unsigned align =
        s.blockAlign >= 0 ? static_cast<unsigned>(s.blockAlign) : s.channels * s.bits / 8;
    Put32(fmt, s.rate * align);
    Put16(fmt, align);
    Put16(fmt, s.bits);
    if (s.extensible) {
        // The extension's size: 2 bytes of valid bits, 4 of channel mask and the 16-byte GUID.
        Put16(fmt, 22);
        Put16(fmt, s.bits);
        // Speaker mask: front left and front right (1 + 2) for stereo, front centre (4) otherwise.
        Put32(fmt, s.channels == 2 ? 3 : 4);
        // In an extensible header the real format tag sits at the start of the GUID, so format 3
        // here makes a file whose outer tag is still 0xFFFE but whose samples are declared as
        // float.
        const std::uint8_t guid[16] = {static_cast<std::uint8_t>(s.format),
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0x10,
                                       0,
                                       0x80,
                                       0,
                                       0,
                                       0xAA,
                                       0,
                                       0x38,
                                       0x9B,
                                       0x71};
        fmt.insert(fmt.end(), guid, guid + 16);
    }
    Bytes fmtChunk, dataChunk, body;
    PutTag(fmtChunk, "fmt ");
    Put32(fmtChunk, static_cast<std::uint32_t>(fmt.size()));
    fmtChunk.insert(fmtChunk.end(), fmt.begin(), fmt.end());
    PutTag(dataChunk, "data");
    // A dataSizeField that differs from the real size makes the header claim more or fewer bytes
    // than follow it.
    Put32(dataChunk,
          static_cast<std::uint32_t>(s.dataSizeField >= 0 ? s.dataSizeField : s.data.size()));
    dataChunk.insert(dataChunk.end(), s.data.begin(), s.data.end());
    PutTag(body, "WAVE");
    if (s.junkChunk) {
        PutTag(body, "LIST");
        // The size counts the three letters but not the zero after them: RIFF chunks start at even
        // offsets and the pad byte is left out of the size. A reader that skips just 3 bytes would
        // look for the next tag one byte early.
        Put32(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0});
    }
    const Bytes& first = s.dataFirst ? dataChunk : fmtChunk;
    const Bytes& second = s.dataFirst ? fmtChunk : dataChunk;
    body.insert(body.end(), first.begin(), first.end());
    body.insert(body.end(), second.begin(), second.end());
    Bytes file;
    PutTag(file, "RIFF");
    Put32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The cast to 16 bits wraps negative values into two's complement, so -2 is stored as FE FF.
Bytes Pcm16(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) Put16(b, static_cast<unsigned>(static_cast<std::uint16_t>(v)));
    return b;
}

class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        // Tests within one process share the path one after another, and TearDown empties it
        // between them.
        dir = fs::temp_directory_path() / ("zorvi_audio_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const Bytes& bytes) {
        fs::path path = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller gets the path. An existing file of that name is truncated, which lets
        // the loops reuse one name.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    fs::path dir;
};

TEST_F(AudioFiles, LoadsPcmWavLayouts) {
    struct Case {
        const char* what;
        WavSpec spec;
        int channels;
        std::vector<std::int16_t> samples;
    };
    WavSpec mono16;
    mono16.data = Pcm16({0, 32767, -32768, -1});
    WavSpec stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    stereo8.rate = 11025;
    stereo8.data = {128, 255, 0, 129, 7};  // the trailing half frame is ignored
    WavSpec extensible;
    extensible.extensible = true;
    extensible.channels = 2;
    extensible.rate = 44100;
    extensible.junkChunk = true;
    extensible.data = Pcm16({1, -2, 3, -4});
    const Case cases[] = {
        {"mono 16-bit", mono16, 1, {0, 32767, -32768, -1}},
        {"stereo 8-bit", stereo8, 2, {0, 127 * 256, -128 * 256, 256}},
        {"extensible PCM after a padded chunk", extensible, 2, {1, -2, 3, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = test::ClipOr(AudioClip::Load(Write("click.wav", MakeWav(c.spec))), &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->Name(), "click");
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->SampleRate(), static_cast<int>(c.spec.rate));
        EXPECT_EQ(clip->Samples(), c.samples);
        EXPECT_DOUBLE_EQ(clip->Length(),
                         static_cast<double>(c.samples.size() / c.channels) / c.spec.rate);
    }
}

TEST_F(AudioFiles, BrokenWavFilesGiveANamedError) {
    // Applies one change to a valid four-sample spec, so the error found can be put down to that
    // change.
    auto with = [](auto change) {
        WavSpec s;
        s.data = Pcm16({1, 2, 3, 4});
        change(s);
        return MakeWav(s);
    };
    Bytes good = with([](WavSpec&) {});
    struct Case {
        const char* what;
        Bytes bytes;
        const char* expected;
    };
    // The cuts of the good file follow its layout: 8 bytes end before the WAVE tag, 30 end inside
    // the fmt body, and 36 end exactly after it, where a data chunk should begin.
    const Case cases[] = {
        {"empty file", {}, "empty"},
        {"not a sound",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
         "unknown sound format"},
        {"RIFF but not WAVE", Bytes(good.begin(), good.begin() + 8), "no RIFF/WAVE header"},
        {"float samples", with([](WavSpec& s) {
             s.format = 3;
             s.bits = 32;
         }),
         "IEEE float"},
        {"ADPCM", with([](WavSpec& s) { s.format = 2; }), "format tag 2"},
        {"extensible float", with([](WavSpec& s) {
             s.extensible = true;
             s.format = 3;
         }),
         "not PCM"},
        {"24-bit", with([](WavSpec& s) { s.bits = 24; }), "bit depth 24"},
        {"six channels", with([](WavSpec& s) { s.channels = 6; }), "6 channels"},
        {"rate 0", with([](WavSpec& s) { s.rate = 0; }), "sample rate 0"},
        {"bad block align", with([](WavSpec& s) { s.blockAlign = 7; }), "block align 7"},
        {"data larger than file", with([](WavSpec& s) { s.dataSizeField = 1000; }), "truncated"},
        {"data before fmt", with([](WavSpec& s) { s.dataFirst = true; }), "before any fmt"},
        {"no samples", with([](WavSpec& s) { s.data.clear(); }), "no samples"},
        {"cut inside fmt", Bytes(good.begin(), good.begin() + 30), "truncated"},
        {"no data chunk", Bytes(good.begin(), good.begin() + 36), "no data chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Write("broken.wav", c.bytes);
        std::string error;
        EXPECT_FALSE(test::ClipOr(AudioClip::Load(path), &error));
        // The message has to name the file as well as the reason, since it is what a reader of the
        // log has to go on.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(AudioFiles, MissingFileAndDirectoryGiveErrors) {
    // The second path exists but is a directory, so a check for existence alone would not catch
    // it.
    for (std::string path : {(dir / "nope.wav").string(), dir.string()}) {
        const AudioClipResult loaded = AudioClip::Load(path);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.Error().file, path);
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the path.
        EXPECT_EQ(loaded.Error().message.rfind(path + ": ", 0), 0u) << loaded.Error().message;
    }
}

// The fixtures are 22050 Hz sine tones (mono 0.25 s; stereo 0.2 s) encoded with oggenc -q 0.
TEST_F(AudioFiles, LoadsOggVorbis) {
    struct Case {
        const char* file;
        int channels;
        double seconds;
    };
    for (const Case& c : {Case{"tone_mono.ogg", 1, 0.25}, Case{"tone_stereo.ogg", 2, 0.2}}) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto clip = test::ClipOr(AudioClip::Load(std::string(ZORVI_AUDIO_TEST_DATA) + "/" + c.file),
                                 &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->SampleRate(), 22050);
        // The tolerance of 0.002 s is about 44 frames at 22050 Hz.
        EXPECT_NEAR(clip->Length(), c.seconds, 0.002);
        int peak = 0;
        // Widening to int first matters for -32768, whose absolute value does not fit in 16 bits.
        for (std::int16_t s : clip->Samples()) peak = std::max(peak, std::abs(int{s}));
        EXPECT_GT(peak, 8000);  // the tone, not silence
    }
}

TEST_F(AudioFiles, BrokenOggGivesANamedError) {
    const Bytes ogg = ReadFixture("tone_stereo.ogg");
    const auto pages = PageStarts(ogg);
    // The cases below index pages[1] and pages[2].
    ASSERT_GE(pages.size(), 3u);
    auto changed = [&](auto change) {
        Bytes b = ogg;
        change(b);
        return b;
    };
    // The magic makes the data count as Ogg, so the page check has to reject it. The filler is
    // computed, hence the same in each run.
    Bytes garbage = {'O', 'g', 'g', 'S'};
    for (int i = 0; i < 500; ++i) garbage.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    struct Case {
        const char* what;
        Bytes bytes;
        const char* expected;
    };
    // A first page has 27 header bytes and one segment length, so its packet starts at 28; the
    // channel count is byte 11 of that packet and the codec name starts at byte 1. The
    // identification packet is 30 bytes long, so a cut at 60 leaves two bytes of the second page.
    // The flipped bit is left unsealed to trigger the checksum error; the cases that edit header
    // fields reseal their page, or that same error would hide the one they want.
    const Case cases[] = {
        {"garbage after the magic", garbage, "Ogg page"},
        {"cut inside a page", Bytes(ogg.begin(), ogg.begin() + 60), "truncated Ogg page"},
        {"cut at a page boundary", Bytes(ogg.begin(), ogg.begin() + pages.back()),
         "no end-of-stream"},
        {"one flipped bit", changed([&](Bytes& b) { b[pages[1] + 40] ^= 0x10; }), "checksum"},
        {"a page dropped",
         changed([&](Bytes& b) { b.erase(b.begin() + pages[1], b.begin() + pages[2]); }),
         "missing"},
        {"two files joined", changed([&](Bytes& b) { b.insert(b.end(), ogg.begin(), ogg.end()); }),
         "after the end-of-stream"},
        {"zero channels, correctly sealed", changed([&](Bytes& b) {
             b[28 + 11] = 0;
             Reseal(b, 0, pages[1]);
         }),
         "identification header"},
        {"not Vorbis inside", changed([&](Bytes& b) {
             b[28 + 1] = 'X';
             Reseal(b, 0, pages[1]);
         }),
         "not an Ogg Vorbis stream"},
        {"no comment header, correctly sealed", changed([&](Bytes& b) {
             // Byte 26 of a page header is the number of segment lengths that follow, so this
             // index is the first byte of the second page's body: the packet type, which is 3 for
             // a comment header.
             b[pages[1] + 27 + b[pages[1] + 26]] = 4;
             Reseal(b, pages[1], pages[2] - pages[1]);
         }),
         "no Vorbis comment header"},
        {"no end position", test::WithLastGranule(ogg, 0), "holds no audio"},
        {"a length past the limit", test::WithLastGranule(ogg, std::uint64_t{1} << 40), "too long"},
    };
    // Opening without decoding makes the same checks of the pages as loading.
    for (bool open : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (open ? ", opened" : ""));
            std::string path = Write("broken.ogg", c.bytes);
            std::string error;
            EXPECT_FALSE(open ? test::ClipOr(AudioClip::Open(path), &error)
                              : test::ClipOr(AudioClip::Load(path), &error));
            EXPECT_NE(error.find(path), std::string::npos) << error;
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
    }
}

// Opening an Ogg file decodes nothing; its layout and length are those of the decoded clip, and
// a stream read in pieces of any size, and again after a rewind, gives the decoded samples.
TEST_F(AudioFiles, OpenedOggKeepsItsDataAndStreamsTheSamplesThatLoadDecodes) {
    for (const char* file : {"tone_mono.ogg", "tone_stereo.ogg"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(ZORVI_AUDIO_TEST_DATA) + "/" + file;
        std::string error;
        // The count covers the whole process and earlier tests may have raised it, so the test
        // compares against this value and not against 0. Load decodes, so the check must come
        // before it.
        const std::uint64_t decodedBefore = VorbisStream::FramesDecodedEver();
        auto opened = test::ClipOr(AudioClip::Open(path), &error);
        ASSERT_TRUE(opened) << error;
        EXPECT_EQ(VorbisStream::FramesDecodedEver(), decodedBefore);
        EXPECT_TRUE(opened->Encoded());
        EXPECT_TRUE(opened->Samples().empty());
        EXPECT_EQ(opened->EncodedData().size(), fs::file_size(path));
        auto loaded = test::ClipOr(AudioClip::Load(path), &error);
        ASSERT_TRUE(loaded) << error;
        EXPECT_FALSE(loaded->Encoded());
        EXPECT_EQ(opened->Name(), loaded->Name());
        EXPECT_EQ(opened->Channels(), loaded->Channels());
        EXPECT_EQ(opened->SampleRate(), loaded->SampleRate());
        EXPECT_EQ(opened->FrameCount(), loaded->FrameCount());

        auto stream = VorbisStream::Open(opened, &error);
        ASSERT_TRUE(stream) << error;
        const auto channels = static_cast<std::size_t>(opened->Channels());
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            SCOPED_TRACE(piece);
            // The spare room lets a stream that runs too long show up as a wrong size, and the -1
            // filling keeps unwritten samples from passing for silence.
            std::vector<std::int16_t> read(opened->FrameCount() * channels + 3 * piece, -1);
            std::size_t at = 0;
            while (std::size_t n = stream->Read(read.data() + at * channels, piece)) at += n;
            // Cut to what was really read, so a short or long stream fails the comparison by its
            // size. Pieces need not divide the length: 4410 frames in pieces of 1000 end with a
            // read of 410.
            read.resize(at * channels);
            EXPECT_TRUE(read == loaded->Samples());
            EXPECT_EQ(stream->DecodedFrames(), opened->FrameCount());
            EXPECT_EQ(stream->Damage(), "");
            // Also resets the decoded count, which is why DecodedFrames can equal FrameCount in
            // the next pass as well.
            stream->Rewind();
        }
        // Shows that the counter does move, which gives the equality after Open its meaning.
        EXPECT_GT(VorbisStream::FramesDecodedEver(), decodedBefore);
    }
}

// Damage that every page's checksum hides: a decoder meets it only when it plays. Data that ends
// before the length the last page gives is followed by silence up to that length; a broken
// setup header is refused by the decoder, though opening, which decodes nothing, takes it.
TEST_F(AudioFiles, DamageBehindSealedPagesIsFoundByTheDecoder) {
    const Bytes ogg = ReadFixture("tone_mono.ogg");
    std::string error;
    const auto whole = test::ClipOr(AudioClip::Decode(ogg, "tone"), &error);
    ASSERT_TRUE(whole) << error;

    // Twice the real length: 0.25 s of tone under a header that promises 0.50 s.
    const std::size_t promised = 2 * whole->FrameCount();
    const auto shortOpened =
        test::ClipOr(AudioClip::Open(test::WithLastGranule(ogg, promised), "short"), &error);
    ASSERT_TRUE(shortOpened) << error;
    EXPECT_EQ(shortOpened->FrameCount(), promised);
    auto stream = VorbisStream::Open(shortOpened, &error);
    ASSERT_TRUE(stream) << error;
    const std::vector<std::int16_t> samples = stream->ReadAll();
    EXPECT_EQ(samples.size(), promised);
    // Not an exact match, because the last page's position normally trims the final block; with a
    // later position the decoder may hand out the rest of that block too. The time in the damage
    // text is matched only as far as "0.2" for the same reason.
    EXPECT_GE(stream->DecodedFrames(), whole->FrameCount());
    EXPECT_LT(stream->DecodedFrames(), promised);
    EXPECT_NE(stream->Damage().find("its data ends at 0.2"), std::string::npos) << stream->Damage();
    EXPECT_NE(stream->Damage().find("of 0.50 s"), std::string::npos) << stream->Damage();
    // A frame index serves as a sample index here because the fixture is mono; stereo would need
    // it multiplied by the channel count.
    EXPECT_TRUE(std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(stream->DecodedFrames()),
                            samples.end(), [](std::int16_t s) { return s == 0; }));
    // Decoded whole, the clip is the same: as long as its headers say, silent at the end.
    const auto shortLoaded =
        test::ClipOr(AudioClip::Decode(test::WithLastGranule(ogg, promised), "short"), &error);
    ASSERT_TRUE(shortLoaded) << error;
    EXPECT_TRUE(shortLoaded->Samples() == samples);

    const Bytes broken = test::WithBrokenSetup(ogg);
    // If the helper changed nothing, the test stops here and not at a confusing later expectation.
    ASSERT_NE(broken, ogg);
    const auto brokenOpened = test::ClipOr(AudioClip::Open(broken, "broken"), &error);
    ASSERT_TRUE(brokenOpened) << error;
    EXPECT_EQ(brokenOpened->FrameCount(), whole->FrameCount());
    EXPECT_FALSE(VorbisStream::Open(brokenOpened, &error));
    EXPECT_NE(error.find("not a valid Ogg Vorbis stream"), std::string::npos) << error;
    EXPECT_FALSE(test::ClipOr(AudioClip::Decode(broken, "broken"), &error));
    // The earlier failure left its text in error without a clip name, so the "broken: " prefix
    // shows that Decode wrote this one.
    EXPECT_NE(error.find("broken: not a valid Ogg Vorbis stream"), std::string::npos) << error;
}

// Random damage used to crash the decoder inside stb_vorbis_open_memory; none may reach it now.
TEST(AudioClipDecode, RandomlyDamagedOggNeverCrashes) {
    const Bytes ogg = ReadFixture("tone_stereo.ogg");
    // A fixed seed and plain remainders give the same damage with any standard library, so a
    // failing round can be repeated. Library distributions may differ between implementations.
    std::mt19937 random(99);
    for (int round = 0; round < 2000; ++round) {
        Bytes b = ogg;
        int hits = 1 + static_cast<int>(random() % 8);
        // The right side of an assignment is evaluated first since C++17, so the value is drawn
        // before the position.
        for (int i = 0; i < hits; ++i) b[random() % b.size()] = static_cast<std::uint8_t>(random());
        // Every third round also cuts the file, to anything from 0 to size - 1 bytes. This comes
        // after the overwrites, which need a non-empty buffer for their remainder.
        if (round % 3 == 0) b.resize(random() % b.size());
        std::string error;
        auto clip = test::ClipOr(AudioClip::Decode(b, "damaged"), &error);
        // Either outcome is accepted, as a hit may write the byte that was already there. A clip
        // must hold whole frames, and a refusal must start with the clip's name.
        if (clip) {
            EXPECT_EQ(clip->Samples().size() % static_cast<std::size_t>(clip->Channels()), 0u);
        } else {
            EXPECT_EQ(error.rfind("damaged: ", 0), 0u) << error;
        }
    }
}

TEST(AudioClipFromSamples, ValidatesLayout) {
    std::string error;
    auto clip = AudioClip::FromSamples("beep", 2, 48000, {1, 2, 3, 4, 5, 6}, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->FrameCount(), 3u);
    EXPECT_DOUBLE_EQ(clip->Length(), 3.0 / 48000);

    // Three samples do not divide into stereo frames. The other refusals are for no samples, four
    // channels and a rate of 10 Hz; the text is checked after the last one.
    EXPECT_FALSE(AudioClip::FromSamples("odd", 2, 48000, {1, 2, 3}, &error));
    EXPECT_FALSE(AudioClip::FromSamples("empty", 1, 48000, {}, &error));
    EXPECT_FALSE(AudioClip::FromSamples("quad", 4, 48000, {1, 2, 3, 4}, &error));
    EXPECT_FALSE(AudioClip::FromSamples("slow", 1, 10, {1}, &error));
    EXPECT_NE(error.find("slow"), std::string::npos);

    // Full scale maps to 32767 on both sides, so -1.0 gives -32767 and not -32768. The value 2.0
    // is clamped and NaN becomes silence.
    const float floats[] = {0.0f, 1.0f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
    auto fromFloats = AudioClip::FromFloatSamples("f", 1, 8000, floats, &error);
    ASSERT_TRUE(fromFloats) << error;
    EXPECT_EQ(fromFloats->Samples(), (std::vector<std::int16_t>{0, 32767, -32767, 32767, 0}));
    // OpenAlDevice keys its uploaded buffers by clip id, so two clips with the same id would share
    // one entry there.
    EXPECT_NE(clip->Id(), fromFloats->Id());
}

}  // namespace
}  // namespace zorvi
