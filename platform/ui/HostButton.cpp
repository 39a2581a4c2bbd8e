#include "platform/ui/HostButton.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(HostButton)
void HostButton::Describe(TypeBuilder<HostButton>& t) {
    t.Public(ZF(action)).Method(ZM(Press));
}

void HostButton::Press() {
    // The host acts between ticks; here it only takes note.
    GetObject().GetEngine().AskHost(action);
}

}  // namespace zorvi
