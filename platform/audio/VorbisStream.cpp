#include "platform/audio/VorbisStream.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace zorvi {

namespace {

// stb_vorbis drops its scratch memory on several of its setup errors (a sparse codebook's
// lengths, for one), so it gets a buffer of ours and takes everything from there, never from
// malloc. Our clips need 170-220 KiB; a stream that wants more than the cap is refused.
constexpr std::size_t kArenaStart = std::size_t{256} << 10;
constexpr std::size_t kArenaMax = std::size_t{16} << 20;

// stb_vorbis counts in ints.
constexpr std::size_t kMaxFramesPerCall = std::size_t{1} << 16;

std::atomic<std::uint64_t> framesDecodedEver{0};

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Seconds(std::size_t frames, int rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
    return text;
}

}  // namespace

std::unique_ptr<VorbisStream> VorbisStream::Open(std::shared_ptr<const AudioClip> clip,
                                                 std::string* error) {
    if (!clip || !clip->Encoded()) {
        SetError(error, "not an encoded clip");
        return nullptr;
    }
    const std::span<const std::uint8_t> bytes = clip->EncodedData();
    // The clip's pages were checked when it was opened: its identification header is whole,
    // right after the first page's header. Each channel keeps a few long blocks' worth of floats
    // besides the codebooks.
    const std::uint8_t* id = bytes.data() + 28;
    const std::size_t longBlock = std::size_t{1} << (id[28] >> 4);
    std::size_t size = std::min(kArenaStart + id[11] * longBlock * 16, kArenaMax);
    try {
        for (;;) {
            std::vector<std::max_align_t> arena(size / sizeof(std::max_align_t));
            stb_vorbis_alloc alloc{reinterpret_cast<char*>(arena.data()),
                                   static_cast<int>(arena.size() * sizeof(std::max_align_t))};
            int code = 0;
            stb_vorbis* decoder =
                stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, &alloc);
            if (decoder)
                return std::unique_ptr<VorbisStream>(
                    new VorbisStream(std::move(clip), std::move(arena), decoder));
            if (code != VORBIS_outofmem) {
                SetError(error, "not a valid Ogg Vorbis stream (decoder error " +
                                    std::to_string(code) + ")");
                return nullptr;
            }
            if (size == kArenaMax) {
                SetError(error, "the decoder would need more than " +
                                    std::to_string(kArenaMax >> 20) + " MiB to set up this stream");
                return nullptr;
            }
            size = std::min(size * 2, kArenaMax);
        }
    } catch (const std::bad_alloc&) {
        SetError(error, "out of memory for the decoder");
        return nullptr;
    }
}

VorbisStream::VorbisStream(std::shared_ptr<const AudioClip> clip,
                           std::vector<std::max_align_t> arena, stb_vorbis* decoder)
    : clip_(std::move(clip)), arena_(std::move(arena)), decoder_(decoder) {}

VorbisStream::~VorbisStream() {
    stb_vorbis_close(decoder_);
}

std::size_t VorbisStream::Read(std::int16_t* out, std::size_t frames) {
    const int channels = clip_->Channels();
    const std::size_t total = clip_->FrameCount();
    frames = std::min(frames, total - position_);
    std::size_t done = 0;
    while (done < frames && !dataEnded_) {
        const std::size_t want = std::min(frames - done, kMaxFramesPerCall);
        const int got = stb_vorbis_get_samples_short_interleaved(
            decoder_, channels, out + done * static_cast<std::size_t>(channels),
            static_cast<int>(want) * channels);
        if (got <= 0) {
            dataEnded_ = true;
            const std::size_t at = position_ + done;
            if (at < total && damage_.empty()) {
                damage_ = "its data ends at " + Seconds(at, clip_->SampleRate()) + " of " +
                          Seconds(total, clip_->SampleRate());
                const int code = stb_vorbis_get_error(decoder_);
                if (code != VORBIS__no_error)
                    damage_ += " (decoder error " + std::to_string(code) + ")";
            }
            break;
        }
        done += static_cast<std::size_t>(got);
        decoded_ += static_cast<std::size_t>(got);
        framesDecodedEver.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
    }
    // What the data did not give is silence, up to the length the headers promise.
    std::fill(out + done * static_cast<std::size_t>(channels),
              out + frames * static_cast<std::size_t>(channels), std::int16_t{0});
    position_ += frames;
    return frames;
}

std::vector<std::int16_t> VorbisStream::ReadAll() {
    const std::size_t left = clip_->FrameCount() - position_;
    std::vector<std::int16_t> out(left * static_cast<std::size_t>(clip_->Channels()));
    Read(out.data(), left);
    return out;
}

void VorbisStream::Rewind() {
    position_ = 0;
    decoded_ = 0;
    dataEnded_ = !stb_vorbis_seek_start(decoder_);
    if (dataEnded_ && damage_.empty()) damage_ = "the decoder cannot go back to its start";
}

std::uint64_t VorbisStream::FramesDecodedEver() {
    return framesDecodedEver.load(std::memory_order_relaxed);
}

}  // namespace zorvi
