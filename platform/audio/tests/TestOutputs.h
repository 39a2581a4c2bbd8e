// The outputs the audio tests run on. The silent one is in every build; OpenAL's joins it where
// the build has OpenAL, chosen at link time as the game's output is (SilentTestOutputs.cpp, or
// platform/backends/openal/tests/OpenAlTestOutputs.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"

namespace zorvi {

enum class Output { Null, OpenAl };

// Failure messages name the output instead of dumping its bytes.
inline void PrintTo(Output output, std::ostream* out) {
    *out << (output == Output::Null ? "NullDevice" : "OpenAl");
}

/// The outputs of this build.
std::vector<Output> BuiltOutputs();
/// A device of that output with `slots` voices (OpenAL on its null driver).
std::unique_ptr<AudioDevice> MakeOutput(Output output, int slots);

inline constexpr double kFrame = 1.0 / 60.0;

inline std::shared_ptr<const AudioClip> Tone(double seconds, int rate = 8000, int channels = 1) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate) * channels, 1000);
    return AudioClip::FromSamples("tone", channels, rate, std::move(samples), nullptr);
}

}  // namespace zorvi
