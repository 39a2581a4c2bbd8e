/*
 * Gives the tests the silent output and OpenAL's own; an OpenAL device that fails to open fails
 * the test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/audio/NullDevice.h"
#include "platform/audio/tests/TestOutputs.h"
#include "platform/backends/openal/OpenAlDevice.h"

namespace zorvi {

std::vector<Output> BuiltOutputs() {
    return {Output::Null, Output::OpenAl};
}

std::unique_ptr<AudioDevice> MakeOutput(Output output, int slots) {
    if (output == Output::Null) return std::make_unique<NullDevice>();
    // The last 0 keeps a driver already chosen in the environment.
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    auto device = OpenAlDevice::Create(nullptr, slots, &error);
    EXPECT_TRUE(device) << error;
    return device;
}

}  // namespace zorvi
