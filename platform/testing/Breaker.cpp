/*
 * Counts updates and throws when the count meets failAtFrame.
 */
#include "platform/testing/Breaker.h"

#include <stdexcept>

#include "platform/core/Fields.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Breaker)
void Breaker::Describe(TypeBuilder<Breaker>& t) {
    t.Public(ZF(failAtFrame)).Private(ZF(frames));
}

void Breaker::Update() {
    // The count rises before the test, so 3 fails the third call and the fourth passes.
    if (++frames == failAtFrame)
        throw std::runtime_error("broken on purpose in frame " + std::to_string(frames));
}

}  // namespace zorvi
