#include "platform/audio/AudioDevice.h"

#include <string_view>

#include "platform/audio/NullDevice.h"
#include "platform/log/Log.h"

namespace zorvi {

AudioLogFn AudioLogTo(Log* log) {
    // The messages name their module for a caller's own log; the run's log names it already.
    return [log](const std::string& message) {
        const std::string_view prefix = "audio: ";
        const bool named = message.compare(0, prefix.size(), prefix) == 0;
        WriteTo(log, LogKind::Warning, "audio", named ? message.substr(prefix.size()) : message);
    };
}

AudioLogFn OrStandardError(AudioLogFn log) {
    return log ? log : AudioLogTo(nullptr);
}

std::unique_ptr<AudioDevice> AudioDevice::WithoutSound(const AudioLogFn& given,
                                                       const std::string& why) {
    const AudioLogFn log = OrStandardError(given);
    log("audio: " + why + "; running without sound");
    return std::make_unique<NullDevice>();
}

}  // namespace zorvi
