// An input script, parsed as the headless runner reads one.
#include "platform/backends/headless/Script.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto script = zorvi::ParseScript(std::string(zorvi::fuzz::AsText(data, size)));
    if (script) (void)script->LastTick();
    return 0;
}
