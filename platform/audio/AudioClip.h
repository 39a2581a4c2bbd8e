#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/log/Result.h"

namespace zorvi {

class AudioClip;
/// A sound read, or why not: the fault's message begins with the file (or the name given).
using AudioClipResult = Result<std::shared_ptr<const AudioClip>>;

// Sound data, mono or stereo, immutable once made: either decoded interleaved signed 16-bit
// samples, or an Ogg Vorbis file's own data, kept encoded and decoded as it plays (VorbisStream).
class AudioClip {
public:
    // Largest decoded clip we accept, in samples over all channels (about 6 min of 44.1 kHz
    // stereo).
    static constexpr std::size_t kMaxSamples = std::size_t{32} << 20;
    // Largest sound file we read into memory.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    // Loads and decodes a .wav (PCM 8/16-bit) or .ogg (Vorbis) file.
    static AudioClipResult Load(const std::string& path);
    // Decodes a WAV or Ogg Vorbis image already in memory, told apart by its magic bytes.
    static AudioClipResult Decode(std::span<const std::uint8_t> bytes, const std::string& name);
    // Reads a sound file without decoding a sample: an Ogg Vorbis file stays encoded, its layout
    // and length taken from its headers, after the same checks of its pages as Load makes. A
    // WAV file gives samples, as Load does.
    static AudioClipResult Open(const std::string& path);
    // The same for a file image already in memory.
    static AudioClipResult Open(std::span<const std::uint8_t> bytes, const std::string& name);
    // Wraps generated interleaved 16-bit samples; null if the layout is not a valid clip.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, int channels,
                                                        int sampleRate,
                                                        std::vector<std::int16_t> samples,
                                                        std::string* error);
    // Same from floats in [-1, 1] (clamped), the form sound generators usually produce.
    static std::shared_ptr<const AudioClip> FromFloatSamples(std::string name, int channels,
                                                             int sampleRate,
                                                             std::span<const float> samples,
                                                             std::string* error);

    // The clip's name: the file name without folder and extension for loaded clips.
    const std::string& Name() const { return name; }
    // 1 (mono) or 2 (stereo, left first).
    int Channels() const { return channels; }
    // Frames per second.
    int SampleRate() const { return sampleRate; }
    // Interleaved samples, Channels() per frame; empty for an encoded clip.
    const std::vector<std::int16_t>& Samples() const { return samples; }
    // True for Ogg Vorbis data kept as it is (from Open).
    bool Encoded() const { return !encoded.empty(); }
    // The whole Ogg file of an encoded clip; empty otherwise.
    std::span<const std::uint8_t> EncodedData() const { return encoded; }
    // Number of frames (samples per channel); always at least 1. An Ogg file's is its last
    // granule position, which decoding holds to (see VorbisStream).
    std::size_t FrameCount() const { return frames; }
    // Duration in seconds at pitch 1.
    double Length() const { return static_cast<double>(FrameCount()) / sampleRate; }
    // Process-unique serial so back ends can cache per clip without trusting addresses.
    std::uint64_t Id() const { return id; }

private:
    friend struct AudioClipMaker;
    AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples);
    AudioClip(std::string name, int channels, int sampleRate, std::size_t frames,
              std::vector<std::uint8_t> encoded);

    std::string name;
    int channels;
    int sampleRate;
    std::size_t frames;
    std::vector<std::int16_t> samples;
    std::vector<std::uint8_t> encoded;
    std::uint64_t id;
};

}  // namespace zorvi
