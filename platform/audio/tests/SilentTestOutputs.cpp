/*
 * Offers the silent device as the sole test output, whatever output or slots are asked.
 */
#include "platform/audio/NullDevice.h"
#include "platform/audio/tests/TestOutputs.h"

namespace zorvi {

std::vector<Output> BuiltOutputs() {
    return {Output::Null};
}

std::unique_ptr<AudioDevice> MakeOutput(Output, int) {
    return std::make_unique<NullDevice>();
}

}  // namespace zorvi
