// A sound file as the audio service decodes a clip (Ogg Vorbis or WAV, told by its magic).
#include <span>

#include "fuzz/FuzzSupport.h"
#include "platform/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto clip = zorvi::AudioClip::Decode(std::span<const std::uint8_t>(data, size), "fuzz.ogg");
    if (clip) (void)(*clip)->Length();
    return 0;
}
