// Our zlib stream is the standard one: what we write unpacks back, zlib reads it, we read what
// zlib writes at every level and strategy, and a damaged or oversized stream is refused.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/replay/Deflate.h"

#ifdef ZORVI_HAVE_ZLIB
#include <zlib.h>
#endif

using namespace zorvi;

namespace {
// Inputs that exercise literals, long and far matches and the window's edge.
std::vector<std::string> Samples() {
    // The order matters: other tests pick samples by index. The four here take 0 to 3, so the
    // script pushed next is Samples()[4].
    std::vector<std::string> samples = {"", "a", "abc", std::string(100000, 'x')};
    std::string script;
    // A fixed seed, and a generator whose sequence the standard defines, give the same samples on
    // every run.
    std::mt19937 random(7);
    for (int t = 451; t < 6000; ++t)
        script += std::to_string(t) + " touchMove 1 " + std::to_string(200 + random() % 40) +
                  ".5 " + std::to_string(150 + random() % 9) + "\n";
    samples.push_back(script);
    std::string noise;
    // 70000 random bytes hardly compress and span more than two 32768-byte windows. They also
    // exceed the 65535 bytes that one stored block can hold.
    for (int k = 0; k < 70000; ++k) noise.push_back(char(random()));
    samples.push_back(noise);
    // A repeat just inside the 32 KiB window, and one just outside it.
    samples.push_back(noise.substr(0, 1000) + noise.substr(5000, 31767) + noise.substr(0, 1000));
    // The second copy starts 1000 + 31768 = 32768 bytes after the first, the farthest distance
    // deflate can express. In the sample before, it is 32767.
    samples.push_back(noise.substr(0, 1000) + noise.substr(5000, 31768) + noise.substr(0, 1000));
    return samples;
}
}  // namespace

TEST(Deflate, WhatItWritesUnpacksBackAndIsSmallerForText) {
    for (const std::string& sample : Samples()) {
        const std::string packed = ZlibCompress(sample);
        std::string back, error;
        // The limit is the exact size, so output that just reaches it must be accepted, down to a
        // limit of 0 for the empty sample.
        ASSERT_TRUE(ZlibInflate(packed, sample.size(), &back, &error)) << error;
        EXPECT_EQ(back, sample);
    }
    const std::string script = Samples()[4];
    EXPECT_LT(ZlibCompress(script).size(), script.size() / 4);
}

TEST(Deflate, RefusesDamageTruncationTrailingBytesAndTooMuchOutput) {
    const std::string sample = Samples()[4];
    const std::string packed = ZlibCompress(sample);
    std::string out, error;
    struct Case {
        const char* name;
        std::string stream;
        std::size_t max;
        const char* expected;
    };
    std::string flipped = packed;
    // The last four bytes are the checksum, so the compressed data before them stays intact and
    // only the comparison at the end can fail.
    flipped[packed.size() - 2] ^= 0x10;  // in the Adler-32
    std::string header = packed;
    // The first two bytes, read as a big-endian number, must be a multiple of 31. Changing that
    // number by one breaks the rule.
    header[1] ^= 1;
    // The handmade streams begin 0x78 0x9c, which is 30876 = 31 * 996, so they pass the header
    // check and fail in the block. In 0x07 the type bits are 3. The stored block gives length 5
    // with a complement of 0 instead of 0xfffa. The last stream opens with a match of length 3 at
    // distance 1, before there is any output to copy.
    const Case cases[] = {
        {"truncated", packed.substr(0, packed.size() / 2), sample.size(), "ends early"},
        {"no checksum", packed.substr(0, packed.size() - 4), sample.size(), "ends early"},
        {"checksum", flipped, sample.size(), "checksum"},
        {"header", header, sample.size(), "not a zlib stream"},
        {"trailing", packed + "x", sample.size(), "bytes after the end"},
        {"too large", packed, sample.size() - 1, "more than"},
        {"block type 3", std::string("\x78\x9c\x07\x00\x00\x00\x00\x00", 8), 100, "unknown type"},
        {"stored length", std::string("\x78\x9c\x01\x05\x00\x00\x00", 7), 100, "length"},
        {"far distance", std::string("\x78\x9c\x03\x02\x00\x00\x00\x00", 8), 100, "distance"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ZlibInflate(c.stream, c.max, &out, &error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Deflate, Crc32IsTheStandardOne) {
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("123456789"), 0xcbf43926u);
}

#ifdef ZORVI_HAVE_ZLIB
TEST(Deflate, ZlibReadsOursAndWeReadZlibsAtEveryLevelAndStrategy) {
    for (const std::string& sample : Samples()) {
        const std::string ours = ZlibCompress(sample);
        // The spare byte keeps the buffer from being empty for the empty sample and lets output
        // one byte too long show up in the comparison.
        std::string unpacked(sample.size() + 1, '\0');
        uLongf length = uLongf(unpacked.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &length,
                             reinterpret_cast<const Bytef*>(ours.data()), uLong(ours.size())),
                  Z_OK);
        EXPECT_EQ(unpacked.substr(0, length), sample);

        // Level 0 makes zlib write stored blocks and Z_FIXED rules out dynamic codes, so the
        // reader meets the different block types.
        for (int level : {0, 1, 6, 9})
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
                z_stream z{};
                ASSERT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
                // The bound depends on the settings given to deflateInit2, so it is asked for
                // afterwards. With that much room a single Z_FINISH call can complete the stream.
                std::string theirs(deflateBound(&z, uLong(sample.size())), '\0');
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sample.data()));
                z.avail_in = uInt(sample.size());
                z.next_out = reinterpret_cast<Bytef*>(theirs.data());
                z.avail_out = uInt(theirs.size());
                ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
                // The unused tail must go, or the reader would refuse it as bytes after the end.
                theirs.resize(z.total_out);
                deflateEnd(&z);
                std::string back, error;
                ASSERT_TRUE(ZlibInflate(theirs, sample.size(), &back, &error))
                    << "level " << level << ", strategy " << strategy << ": " << error;
                EXPECT_EQ(back, sample);
            }
    }
}
#endif
