#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zorvi {

// Decoded sound data: interleaved signed 16-bit samples, mono or stereo, immutable once made.
class AudioClip {
public:
    // Largest decoded clip we accept, in samples over all channels (about 6 min of 44.1 kHz
    // stereo).
    static constexpr std::size_t kMaxSamples = std::size_t{32} << 20;
    // Largest sound file we read into memory.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    // Loads a .wav (PCM 8/16-bit) or .ogg (Vorbis) file; on failure returns null and says why.
    static std::shared_ptr<const AudioClip> Load(const std::string& path, std::string* error);
    // Decodes a WAV or Ogg Vorbis image already in memory, told apart by its magic bytes.
    static std::shared_ptr<const AudioClip> Decode(std::span<const std::uint8_t> bytes,
                                                   const std::string& name, std::string* error);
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
    // Interleaved samples, Channels() per frame.
    const std::vector<std::int16_t>& Samples() const { return samples; }
    // Number of frames (samples per channel); always at least 1.
    std::size_t FrameCount() const { return samples.size() / static_cast<std::size_t>(channels); }
    // Duration in seconds at pitch 1.
    double Length() const { return static_cast<double>(FrameCount()) / sampleRate; }
    // Process-unique serial so back ends can cache per clip without trusting addresses.
    std::uint64_t Id() const { return id; }

private:
    AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples);

    std::string name;
    int channels;
    int sampleRate;
    std::vector<std::int16_t> samples;
    std::uint64_t id;
};

}  // namespace zorvi
