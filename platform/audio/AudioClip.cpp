/*
 * Turns WAV data, Ogg Vorbis data or samples made in code into immutable, shared AudioClip
 * objects. Files and memory images meet in DecodeAny, which picks a reader by the first four
 * bytes: WAV is decoded here, while Ogg pages are checked here and decoded through VorbisStream.
 * Checks run before construction, because the private constructors take their arguments untested.
 * Helpers pass the reason for a failure back as text, and Made joins it to the file or given name
 * as a Fault. The one piece of shared mutable state is the atomic id counter.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audio/VorbisStream.h"

namespace zorvi {

namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;

// A null `error` is allowed and means the caller does not want the reason.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Builds the little-endian value byte by byte, so neither the host's byte order nor alignment
// matters: 44 AC 00 00 gives 44100. Each byte is widened to unsigned first, since shifting a
// promoted int by 24 could reach the sign bit. The caller must have checked that four bytes are
// there.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The length test comes first, so input too short to hold the tag is a plain mismatch and nothing
// past the end is read.
bool HasTag(std::span<const std::uint8_t> bytes, std::size_t at, const char* tag) {
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// The one rule for a playable layout, shared by the WAV, Ogg and raw sample paths. An empty string
// means the layout is fine; both rate limits are themselves allowed.
std::string LayoutProblem(int channels, int sampleRate) {
    if (channels != 1 && channels != 2)
        return std::to_string(channels) + " channels (only mono and stereo are supported)";
    if (sampleRate < kMinRate || sampleRate > kMaxRate)
        return "sample rate " + std::to_string(sampleRate) + " Hz is outside " +
               std::to_string(kMinRate) + ".." + std::to_string(kMaxRate);
    return {};
}

// The tail shared by every WAVE_FORMAT_EXTENSIBLE sub-format GUID; PCM's starts with 1.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Stays all zero until ParseFmt succeeds, so dividing by sizes taken from it must wait for that.
struct WavFormat {
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
};

// Checks a fmt chunk body; returns an empty string when it describes PCM we can play.
std::string ParseFmt(const std::uint8_t* p, std::size_t size, WavFormat* out) {
    // The fixed fields read below end at byte 16, so this has to come before them.
    if (size < 16) return "fmt chunk is too short";
    std::uint16_t tag = ReadU16(p);
    int channels = ReadU16(p + 2);
    // Clamped before the cast: a rate above INT_MAX would otherwise turn negative. The clamped
    // value is still far over kMaxRate, so LayoutProblem refuses it.
    int rate = static_cast<int>(std::min<std::uint32_t>(ReadU32(p + 4), INT_MAX));
    int blockAlign = ReadU16(p + 12);
    int bits = ReadU16(p + 14);
    if (tag == 0xFFFE) {
        // The sub-format GUID fills bytes 24 to 39: two bytes of format code, then the 14 compared
        // with kGuidTail.
        if (size < 40) return "extensible fmt chunk is too short";
        std::uint16_t sub = ReadU16(p + 24);
        if (sub != 1 || std::memcmp(p + 26, kGuidTail, sizeof kGuidTail) != 0)
            return "unsupported encoding (extensible, not PCM); only PCM 8/16-bit is supported";
    } else if (tag == 3) {
        return "unsupported encoding (IEEE float); only PCM 8/16-bit is supported";
    } else if (tag != 1) {
        return "unsupported encoding (format tag " + std::to_string(tag) +
               "); only PCM 8/16-bit is supported";
    }
    if (bits != 8 && bits != 16)
        return "unsupported bit depth " + std::to_string(bits) + " (only 8 and 16)";
    std::string layout = LayoutProblem(channels, rate);
    if (!layout.empty()) return layout;
    // DecodeWav works out its frame size from channels and bits, so a file that spaces its frames
    // differently must be refused. Stereo 16-bit needs 2 * 16 / 8 = 4; mono 8-bit needs 1.
    if (blockAlign != channels * bits / 8)
        return "block align " + std::to_string(blockAlign) + " does not match " +
               std::to_string(channels) + " x " + std::to_string(bits) + "-bit";
    *out = {channels, rate, bits};
    return {};
}

// Our own small RIFF reader: walks the chunks, needs fmt before data, ignores the rest.
std::shared_ptr<const AudioClip> DecodeWav(std::span<const std::uint8_t> bytes,
                                           const std::string& name, std::string* error) {
    if (bytes.size() < 12 || !HasTag(bytes, 0, "RIFF") || !HasTag(bytes, 8, "WAVE")) {
        SetError(error, "not a WAV file (no RIFF/WAVE header)");
        return nullptr;
    }
    WavFormat fmt;
    bool haveFmt = false;
    // Starts just past the RIFF/WAVE header. The size field in bytes 4 to 7 is not consulted; the
    // buffer's real length sets the bounds.
    std::size_t at = 12;
    // A chunk needs its 8-byte head to be present, so up to 7 stray bytes at the end are ignored.
    // This also keeps `left` below from wrapping under zero.
    while (at + 8 <= bytes.size()) {
        const std::uint8_t* head = bytes.data() + at;
        std::size_t size = ReadU32(head + 4);
        std::size_t bodyAt = at + 8;
        std::size_t left = bytes.size() - bodyAt;
        bool isData = std::memcmp(head, "data", 4) == 0;
        // Applies to chunks of every kind, including ones that would be skipped. With the declared
        // size known to fit, the body reads and the step to the next chunk stay within bounds.
        if (size > left) {
            SetError(error, std::string(isData ? "data" : "a") + " chunk is truncated (declares " +
                                std::to_string(size) + " bytes, " + std::to_string(left) +
                                " present)");
            return nullptr;
        }
        if (std::memcmp(head, "fmt ", 4) == 0) {
            std::string problem = ParseFmt(bytes.data() + bodyAt, size, &fmt);
            if (!problem.empty()) {
                SetError(error, problem);
                return nullptr;
            }
            // A later fmt chunk overwrites an earlier one, so the last before the data chunk
            // counts.
            haveFmt = true;
        } else if (isData) {
            // Without a parsed fmt chunk, `frameBytes` would be zero and the division below
            // undefined.
            if (!haveFmt) {
                SetError(error, "data chunk comes before any fmt chunk");
                return nullptr;
            }
            std::size_t bytesPerSample = static_cast<std::size_t>(fmt.bits / 8);
            std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(fmt.channels);
            // Rounds down to whole frames before counting samples: 11 bytes of 16-bit stereo make
            // 11 / 4 = 2 frames, so 4 samples, and the last 3 bytes are dropped.
            std::size_t count = size / frameBytes * static_cast<std::size_t>(fmt.channels);
            if (count == 0) {
                SetError(error, "data chunk holds no samples");
                return nullptr;
            }
            // Tested before the vector is allocated. The byte limit on files does not cover this:
            // 40,000,000 bytes of 8-bit mono fit in a file but exceed the 33,554,432 samples
            // allowed.
            if (count > AudioClip::kMaxSamples) {
                SetError(error, "too long (" + std::to_string(count) + " samples, limit " +
                                    std::to_string(AudioClip::kMaxSamples) + ")");
                return nullptr;
            }
            std::vector<std::int16_t> samples(count);
            const std::uint8_t* src = bytes.data() + bodyAt;
            for (std::size_t i = 0; i < count; ++i) {
                // 8-bit WAV is unsigned with silence at 128, so it is centred and then scaled: 0
                // becomes -32768, 128 becomes 0 and 255 becomes 32512. 16-bit data is already
                // signed, and the cast just reinterprets its bits.
                samples[i] = fmt.bits == 8 ? static_cast<std::int16_t>((src[i] - 128) * 256)
                                           : static_cast<std::int16_t>(ReadU16(src + 2 * i));
            }
            // The first data chunk ends the walk; whatever follows it is not looked at.
            return AudioClip::FromSamples(name, fmt.channels, fmt.sampleRate, std::move(samples),
                                          error);
        }
        // A 5-byte body moves on by 6. If the final pad byte is absent, `at` lands one past the
        // end and the loop simply stops.
        at = bodyAt + size + (size & 1);  // chunks are padded to even sizes
    }
    SetError(error, haveFmt ? "no data chunk" : "no fmt chunk");
    return nullptr;
}

// Ogg's CRC-32 (polynomial 0x04C11DB7, most significant bit first, no reflection), eight bytes a
// step: every page of every clip is checked when it is opened, which is most of a clip's cost.
class OggCrcTables {
public:
    // t[0][i] is the checksum of the single byte i, worked out bit by bit. t[k][i] is that of the
    // same byte followed by k zero bytes, which is why each table is built by pushing one more
    // zero byte through the one before.
    OggCrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[0][i] = r;
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (std::size_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    }
    // Carries on from `crc`, so feeding data in pieces gives the same result as feeding it at
    // once; OggCrc relies on this.
    std::uint32_t Add(std::uint32_t crc, const std::uint8_t* p, std::size_t size) const {
        for (; size >= 8; p += 8, size -= 8) {
            // The 32-bit running value overlaps the next four bytes, so it is folded into them and
            // the other four are looked up as they are.
            const std::uint32_t hi = crc ^ (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                            std::uint32_t{p[2]} << 8 | p[3]);
            // A byte's table number is how many bytes follow it in the group of eight: p[0] has
            // seven after it and uses t[7], while p[7] uses t[0].
            crc = t[7][hi >> 24] ^ t[6][(hi >> 16) & 0xFF] ^ t[5][(hi >> 8) & 0xFF] ^
                  t[4][hi & 0xFF] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        }
        // Takes the last 0 to 7 bytes one at a time.
        for (; size > 0; ++p, --size) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p];
        return crc;
    }

private:
    std::array<std::array<std::uint32_t, 256>, 8> t{};
};

// The page's checksum, computed with its own checksum field (4 bytes at `crcAt`) as zeros.
std::uint32_t OggCrc(const std::uint8_t* data, std::size_t size, std::size_t crcAt) {
    // Built on the first call and shared afterwards; C++ makes this initialisation happen once
    // even if several threads arrive together.
    static const OggCrcTables tables;
    static constexpr std::uint8_t kZeros[4] = {};
    std::uint32_t crc = tables.Add(0, data, crcAt);
    crc = tables.Add(crc, kZeros, 4);
    // Needs `size` to be at least crcAt + 4 or the subtraction wraps. CheckOggStream passes 22 and
    // pages of 27 bytes or more.
    return tables.Add(crc, data + crcAt + 4, size - crcAt - 4);
}

std::uint64_t ReadU64(const std::uint8_t* p) {
    // The upper half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return std::uint64_t{ReadU32(p)} | std::uint64_t{ReadU32(p + 4)} << 32;
}

// What an Ogg Vorbis file's headers say, before any of it is decoded.
struct OggLayout {
    int channels = 0;
    int sampleRate = 0;
    std::size_t frames = 0;
};

// stb_vorbis trusts its input (Debian's 1.22 can crash on damaged streams), so the container is
// checked first: every page whole with a correct checksum, one logical stream that really ends,
// and an identification header stb_vorbis can set up from. The length is the last granule
// position, the frame count a decoder gives for the whole stream.
std::string CheckOggStream(std::span<const std::uint8_t> bytes, OggLayout* layout) {
    std::size_t at = 0;
    std::uint32_t serial = 0;
    std::uint32_t expectedSequence = 0;
    std::uint64_t lastGranule = 0;
    bool ended = false;
    while (at < bytes.size()) {
        // Set by the previous page, so a page marked as the end has to be the last thing in the
        // buffer.
        if (ended) return "data after the end-of-stream page";
        if (bytes.size() - at < 27 || !HasTag(bytes, at, "OggS"))
            return "broken or truncated Ogg page at byte " + std::to_string(at);
        const std::uint8_t* page = bytes.data() + at;
        // Byte 26 gives the number of entries in the segment table, which starts at byte 27. The
        // table must be present before its entries can be summed into the body size, and the whole
        // body before the checksum can run over it.
        std::size_t segments = page[26];
        if (bytes.size() - at < 27 + segments)
            return "truncated Ogg page at byte " + std::to_string(at);
        std::size_t bodySize = 0;
        for (std::size_t i = 0; i < segments; ++i) bodySize += page[27 + i];
        std::size_t pageSize = 27 + segments + bodySize;
        if (bytes.size() - at < pageSize) return "truncated Ogg page at byte " + std::to_string(at);
        if (page[4] != 0) return "unknown Ogg version";
        if (OggCrc(page, pageSize, 22) != ReadU32(page + 22))
            return "Ogg page checksum mismatch at byte " + std::to_string(at) + " (damaged file)";
        std::uint8_t flags = page[5];
        std::uint32_t pageSerial = ReadU32(page + 14);
        std::uint32_t sequence = ReadU32(page + 18);
        const std::uint8_t* body = page + 27 + segments;
        if (at == 0) {
            if (!(flags & 0x02)) return "first Ogg page does not begin a stream";
            // The identification header has to be alone on its page, at exactly 30 bytes. That
            // fixed size is what makes the reads up to body[29] valid.
            if (segments != 1 || bodySize != 30 || body[0] != 1 ||
                std::memcmp(body + 1, "vorbis", 6) != 0)
                return "not an Ogg Vorbis stream (no Vorbis identification header)";
            int channels = body[11];
            std::uint32_t rate = ReadU32(body + 12);
            // One byte packs both block sizes as powers of two: 0xB8 gives small 8 (256 samples)
            // and large 11 (2048). Vorbis allows 6 to 13, with small no greater than large.
            int small = body[28] & 0x0F;
            int large = body[28] >> 4;
            if (ReadU32(body + 7) != 0 || rate == 0 || channels == 0 || small < 6 || large > 13 ||
                small > large || !(body[29] & 1))
                return "invalid Vorbis identification header";
            layout->channels = channels;
            // Clamped like the WAV rate, to keep it from turning negative; LayoutProblem refuses
            // it after the loop.
            layout->sampleRate = static_cast<int>(std::min<std::uint32_t>(rate, INT_MAX));
            serial = pageSerial;
        } else if (pageSerial != serial) {
            return "more than one logical stream (only plain Ogg Vorbis files are supported)";
        } else if (flags & 0x02) {
            return "a second stream begins inside the file";
        }
        // Numbering must start at 0 and rise by one, so a repeated or reordered page fails here as
        // well as a lost one.
        if (sequence != expectedSequence)
            return "Ogg page " + std::to_string(expectedSequence) + " is missing";
        // The comment header must begin the second page: the setup header follows it there.
        if (sequence == 1 && (bodySize < 7 || (flags & 0x01) || body[0] != 3 ||
                              std::memcmp(body + 1, "vorbis", 6) != 0))
            return "no Vorbis comment header after the identification header";
        // All ones: no packet ends on this page, so it gives no position.
        const std::uint64_t granule = ReadU64(page + 6);
        // Later pages overwrite earlier ones, so after the loop this holds the last position the
        // stream states.
        if (granule != ~std::uint64_t{0}) lastGranule = granule;
        ++expectedSequence;
        ended = (flags & 0x04) != 0;
        at += pageSize;
    }
    if (!ended) return "truncated Ogg stream (no end-of-stream page)";
    std::string problem = LayoutProblem(layout->channels, layout->sampleRate);
    if (!problem.empty()) return problem;
    if (lastGranule == 0) return "Ogg Vorbis stream holds no audio";
    const auto channels = static_cast<std::uint64_t>(layout->channels);
    // Divides the limit rather than multiplying the granule, which comes from the file and could
    // overflow 64 bits. Stereo allows 33,554,432 / 2 = 16,777,216 frames.
    if (lastGranule > AudioClip::kMaxSamples / channels)
        return "too long (" + std::to_string(lastGranule) + " frames, limit " +
               std::to_string(AudioClip::kMaxSamples / channels) + ")";
    layout->frames = static_cast<std::size_t>(lastGranule);
    return {};
}

}  // namespace

// Friends of AudioClip's private constructors, kept out of the header.
struct AudioClipMaker {
    // Takes over the bytes, which become the clip's own storage. Nothing is decoded; the frame
    // count comes from the page headers alone.
    static std::shared_ptr<const AudioClip> Encoded(std::vector<std::uint8_t> bytes,
                                                    const std::string& name, std::string* error) {
        // ReadFile's byte limit already keeps files below this, but images handed over in memory
        // have no such limit.
        if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
            SetError(error, "file too large");
            return nullptr;
        }
        OggLayout layout;
        std::string damage = CheckOggStream(bytes, &layout);
        if (!damage.empty()) {
            SetError(error, damage);
            return nullptr;
        }
        // Plain `new`, because std::make_shared cannot reach a private constructor even when
        // called from a friend. A failed allocation is caught in DecodeAny.
        return std::shared_ptr<const AudioClip>(new AudioClip(
            name, layout.channels, layout.sampleRate, layout.frames, std::move(bytes)));
    }
};

namespace {

// The whole stream decoded into samples, exactly the clip's frame count.
std::shared_ptr<const AudioClip> DecodeWhole(const std::shared_ptr<const AudioClip>& encoded,
                                             std::string* error) {
    // Null means the page checks failed and `error` already holds the reason, so it is left
    // untouched.
    if (!encoded) return nullptr;
    std::unique_ptr<VorbisStream> stream = VorbisStream::Open(encoded, error);
    if (!stream) return nullptr;
    std::vector<std::int16_t> samples = stream->ReadAll();
    // Asked after ReadAll has run the decoder. Pages can pass their checksums and still yield no
    // audio, and such a stream is an error rather than a clip.
    if (stream->DecodedFrames() == 0) {
        SetError(error, "Ogg Vorbis stream holds no audio (" + stream->Damage() + ")");
        return nullptr;
    }
    return AudioClip::FromSamples(encoded->Name(), encoded->Channels(), encoded->SampleRate(),
                                  std::move(samples), error);
}

// Ogg Vorbis data is decoded whole unless `keepEncoded`.
std::shared_ptr<const AudioClip> DecodeAny(std::vector<std::uint8_t> bytes, const std::string& name,
                                           bool keepEncoded, std::string* why) {
    try {
        // `keepEncoded` has no effect here: WAV data always becomes samples.
        if (HasTag(bytes, 0, "RIFF")) return DecodeWav(bytes, name, why);
        if (HasTag(bytes, 0, "OggS")) {
            // `bytes` is given away here, which is fine because both outcomes return before the
            // emptiness test below.
            auto clip = AudioClipMaker::Encoded(std::move(bytes), name, why);
            return keepEncoded ? clip : DecodeWhole(clip, why);
        }
        *why = bytes.empty() ? "file is empty"
                             : "unknown sound format (expected a RIFF/WAVE or Ogg file)";
    } catch (const std::bad_alloc&) {
        *why = "out of memory while decoding";
    }
    return nullptr;
}

// Accepts both kinds of slash and cuts at the last dot: "sfx/hit.big.wav" gives "hit.big". A name
// whose sole dot comes first, such as ".wav", is kept whole rather than becoming empty.
std::string StemOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Relaxed increments are enough, since ids need only be distinct and order no other memory between
// threads. Counting starts at 1.
std::atomic<std::uint64_t> nextClipId{1};

}  // namespace

// `channels` must already be checked, as it is a divisor: 8 stereo samples make 4 frames. Inside
// the initialisers the shared names mean the parameters, not the members.
AudioClip::AudioClip(std::string name, int channels, int sampleRate,
                     std::vector<std::int16_t> samples)
    : name(std::move(name)),
      channels(channels),
      sampleRate(sampleRate),
      // Before `samples` takes the parameter's data (members start in their declared order).
      frames(samples.size() / static_cast<std::size_t>(channels)),
      samples(std::move(samples)),
      id(nextClipId.fetch_add(1, std::memory_order_relaxed)) {}

// Trusts `frames` as given. `samples` stays empty, and a non-empty `encoded` is what marks the
// clip as encoded.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::size_t frames,
                     std::vector<std::uint8_t> encoded)
    : name(std::move(name)),
      channels(channels),
      sampleRate(sampleRate),
      frames(frames),
      encoded(std::move(encoded)),
      id(nextClipId.fetch_add(1, std::memory_order_relaxed)) {}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int channels,
                                                        int sampleRate,
                                                        std::vector<std::int16_t> samples,
                                                        std::string* error) {
    // Comes before the sample count test, which takes a remainder by `channels` and would be
    // undefined for zero.
    std::string layout = LayoutProblem(channels, sampleRate);
    if (!layout.empty()) {
        SetError(error, "clip '" + name + "': " + layout);
        return nullptr;
    }
    if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0 ||
        samples.size() > kMaxSamples) {
        SetError(error, "clip '" + name + "': " + std::to_string(samples.size()) +
                            " samples is not a whole, non-empty number of frames within the "
                            "limit");
        return nullptr;
    }
    try {
        return std::shared_ptr<const AudioClip>(
            new AudioClip(std::move(name), channels, sampleRate, std::move(samples)));
    } catch (const std::bad_alloc&) {
        // Leaves out the clip's name, unlike the messages above, because `name` may already have
        // been moved from.
        SetError(error, "out of memory");
        return nullptr;
    }
}

std::shared_ptr<const AudioClip> AudioClip::FromFloatSamples(std::string name, int channels,
                                                             int sampleRate,
                                                             std::span<const float> samples,
                                                             std::string* error) {
    // Repeats FromSamples' limit so that an oversized input is refused before the converted copy
    // is allocated. An empty input passes here and is refused by FromSamples.
    if (samples.size() > kMaxSamples) {
        SetError(error, "clip '" + name + "': too many samples");
        return nullptr;
    }
    std::vector<std::int16_t> converted(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // NaN and both infinities become silence; clamping alone would let NaN through to the
        // integer conversion.
        float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends in range and symmetric: 1 gives 32767 and -1 gives
        // -32767. Halves round away from zero, so 0.5 gives 16383.5 and then 16384.
        converted[i] = static_cast<std::int16_t>(std::lround(s * 32767.0f));
    }
    return FromSamples(std::move(name), channels, sampleRate, std::move(converted), error);
}

namespace {
// A clip made, or the fault of `file` that `why` says.
AudioClipResult Made(std::shared_ptr<const AudioClip> clip, const std::string& file,
                     const std::string& why) {
    // `why` matters only without a clip, so callers may pass it along either way.
    if (clip) return clip;
    return Fault::Because(file, file + ": " + why);
}

AudioClipResult FromMemory(std::span<const std::uint8_t> bytes, const std::string& name,
                           bool keepEncoded) {
    std::string why;
    std::shared_ptr<const AudioClip> clip;
    try {
        // Copies the image, because an encoded clip keeps its bytes for life; the caller's buffer
        // need not outlive this call.
        clip = DecodeAny(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name, keepEncoded,
                         &why);
    } catch (const std::bad_alloc&) {
        why = "out of memory while reading";
    }
    return Made(std::move(clip), name, why);
}

AudioClipResult ReadFile(const std::string& path, bool keepEncoded) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Made(nullptr, path, std::string("cannot open (") + std::strerror(errno) + ")");
    std::vector<std::uint8_t> bytes;
    std::string why;
    // Running out of memory is caught here so that the fclose below is reached on this path too.
    try {
        std::uint8_t buffer[1 << 16];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            // Tested before appending, so the buffer never grows past the limit. A file of exactly
            // kMaxFileBytes is accepted.
            if (bytes.size() + got > AudioClip::kMaxFileBytes) {
                why = "file is larger than " + std::to_string(AudioClip::kMaxFileBytes) + " bytes";
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        // fread returns 0 both at the end and on failure, and ferror tells them apart. An earlier
        // "larger than" message is kept.
        if (why.empty() && std::ferror(file))
            why = std::string("read error (") + std::strerror(errno) + ")";
    } catch (const std::bad_alloc&) {
        why = "out of memory while reading";
    }
    std::fclose(file);
    if (!why.empty()) return Made(nullptr, path, why);
    // The clip is named by its stem but faults carry the whole path: "sfx/hit.wav" loads as "hit"
    // and fails as "sfx/hit.wav: ...".
    auto clip = DecodeAny(std::move(bytes), StemOf(path), keepEncoded, &why);
    return Made(std::move(clip), path, why);
}

}  // namespace

AudioClipResult AudioClip::Decode(std::span<const std::uint8_t> bytes, const std::string& name) {
    return FromMemory(bytes, name, false);
}

// Differs from Decode for Ogg data alone. No decoder runs here, so a fault that shows up only in
// decoding is not reported by this call.
AudioClipResult AudioClip::Open(std::span<const std::uint8_t> bytes, const std::string& name) {
    return FromMemory(bytes, name, true);
}

AudioClipResult AudioClip::Load(const std::string& path) {
    return ReadFile(path, false);
}

AudioClipResult AudioClip::Open(const std::string& path) {
    return ReadFile(path, true);
}

}  // namespace zorvi
