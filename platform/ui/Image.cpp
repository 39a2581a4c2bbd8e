#include "platform/ui/Image.h"

#include "platform/core/Fields.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Image)
void Image::Describe(TypeBuilder<Image>& t) {
    t.Public(ZF(colour))
        .Public(ZF(shape))
        .Public(ZF(cornerRadius))
        .Public(ZF(texture))
        .Public(ZF(raycastTarget));
}

}  // namespace zorvi
