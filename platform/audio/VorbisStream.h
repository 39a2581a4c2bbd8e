#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

struct stb_vorbis;

namespace zorvi {

// Decodes an encoded clip a piece at a time, for a device that streams it or for a whole decode.
// The decoder lives in a memory arena of its own (stb_vorbis leaks scratch memory on some of its
// setup errors; with the arena that memory goes with the stream).
class VorbisStream {
public:
    // Sets the decoder up for an encoded clip; null and why when its setup headers are broken.
    static std::unique_ptr<VorbisStream> Open(std::shared_ptr<const AudioClip> clip,
                                              std::string* error);
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // Writes up to `frames` frames (Channels() interleaved samples each) and returns how many;
    // 0 once all of the clip's FrameCount() frames have been read. The stream holds to that
    // count, so every output plays the clip for the length its headers give: data that ends
    // early is followed by silence (and Damage() says so), data that runs on is cut.
    std::size_t Read(std::int16_t* out, std::size_t frames);
    // The frames left, as one Read gives them.
    std::vector<std::int16_t> ReadAll();
    // Back to the first frame (a loop's next pass).
    void Rewind();
    // Frames read since the start or the last rewind.
    std::size_t Position() const { return position_; }
    // Of those, the frames that came from the data rather than from silence.
    std::size_t DecodedFrames() const { return decoded_; }
    const AudioClip& Clip() const { return *clip_; }
    // Empty while the data decodes; otherwise where it ended and why, for the log.
    const std::string& Damage() const { return damage_; }

    // Frames decoded by every stream of the process since it started: what a run without a
    // sound device must leave at 0.
    static std::uint64_t FramesDecodedEver();

private:
    VorbisStream(std::shared_ptr<const AudioClip> clip, std::vector<std::max_align_t> arena,
                 stb_vorbis* decoder);

    std::shared_ptr<const AudioClip> clip_;
    std::vector<std::max_align_t> arena_;  // outlives the decoder, which lives in it
    stb_vorbis* decoder_;
    std::size_t position_ = 0;
    std::size_t decoded_ = 0;
    bool dataEnded_ = false;
    std::string damage_;
};

}  // namespace zorvi
