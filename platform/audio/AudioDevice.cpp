#include "platform/audio/AudioDevice.h"

#include "platform/audio/NullDevice.h"
#ifdef ZORVI_HAVE_OPENAL
#include "platform/audio/OpenAlDevice.h"
#endif

namespace zorvi {

std::unique_ptr<AudioDevice> AudioDevice::OpenBest(const AudioLogFn& log, int voiceSlots) {
    std::string why = "this build has no OpenAL";
#ifdef ZORVI_HAVE_OPENAL
    if (auto device = OpenAlDevice::Create(log, voiceSlots, &why)) return device;
#endif
    if (log) log("audio: " + why + "; running without sound");
    return std::make_unique<NullDevice>();
}

}  // namespace zorvi
