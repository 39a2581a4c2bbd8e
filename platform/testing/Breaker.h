// A toy component that fails on purpose, for checking that a failing component cannot end a run.
#pragma once

#include "platform/core/Engine.h"

namespace zorvi {

/// Throws from Update once, in its `failAtFrame`-th update, and carries on counting afterwards.
class Breaker : public Component {
    ZORVI_COMPONENT(Breaker)
public:
    int failAtFrame = 3;

protected:
    void Update() override;

private:
    int frames = 0;
};

}  // namespace zorvi
