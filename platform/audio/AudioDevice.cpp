#include "platform/audio/AudioDevice.h"

#include <string_view>

#include "platform/audio/NullDevice.h"
#include "platform/log/Log.h"
#ifdef ZORVI_HAVE_OPENAL
#include "platform/audio/OpenAlDevice.h"
#endif

namespace zorvi {

AudioLogFn OrRunLog(AudioLogFn log) {
    if (log) return log;
    // The messages name their module for a caller's own log; the run's log names it already.
    return [](const std::string& message) {
        const std::string_view prefix = "audio: ";
        const bool named = message.compare(0, prefix.size(), prefix) == 0;
        LogTo("audio", LogKind::Warning, named ? message.substr(prefix.size()) : message);
    };
}

std::unique_ptr<AudioDevice> AudioDevice::OpenBest(const AudioLogFn& given, int voiceSlots) {
    const AudioLogFn log = OrRunLog(given);
    std::string why = "this build has no OpenAL";
#ifdef ZORVI_HAVE_OPENAL
    if (auto device = OpenAlDevice::Create(log, voiceSlots, &why)) return device;
#endif
    if (log) log("audio: " + why + "; running without sound");
    return std::make_unique<NullDevice>();
}

}  // namespace zorvi
