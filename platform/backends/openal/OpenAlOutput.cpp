// The output of a build with OpenAL: its default device, or silence when there is none.
#include "platform/audio/AudioDevice.h"
#include "platform/backends/openal/OpenAlDevice.h"

namespace zorvi {

std::unique_ptr<AudioDevice> AudioDevice::OpenBest(const AudioLogFn& given, int voiceSlots) {
    const AudioLogFn log = OrStandardError(given);
    std::string why;
    if (auto device = OpenAlDevice::Create(log, voiceSlots, &why)) return device;
    return WithoutSound(log, why);
}

}  // namespace zorvi
