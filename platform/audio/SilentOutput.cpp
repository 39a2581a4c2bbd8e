// The output of a build without OpenAL: silence, said once.
#include "platform/audio/AudioDevice.h"

namespace zorvi {

std::unique_ptr<AudioDevice> AudioDevice::OpenBest(const AudioLogFn& log, int) {
    return WithoutSound(log, "this build has no OpenAL");
}

}  // namespace zorvi
