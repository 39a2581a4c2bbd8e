// An input script, parsed as the headless runner reads one.
#include "platform/backends/headless/Script.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto script = zorvi::ParseScript(std::string(zorvi::fuzz::AsText(data, size)), &error);
    if (script) (void)script->LastTick();
    return 0;
}
