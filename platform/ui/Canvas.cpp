#include "platform/ui/Canvas.h"

#include "platform/core/Fields.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Canvas)
void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Public(ZF(sortOrder));
}

void Canvas::ResetTransform() {
    Object& self = GetObject();
    self.SetPosition(Vec3(0.0f));
    self.SetRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
    self.SetLocalScale(Vec3(1.0f));
}

}  // namespace zorvi
