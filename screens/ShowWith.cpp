/*
 * Polls the panel in Update and copies its effective visibility to the listed objects; a missing
 * panel counts as hidden.
 */
#include "screens/ShowWith.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(ShowWith)
void ShowWith::Describe(TypeBuilder<ShowWith>& t) {
    t.Public(ZF(panel)).Public(ZF(objects));
}

void ShowWith::Update() {
    const Object* p = panel.Get();
    const bool shown = p && p->ActiveInHierarchy();
    for (const ObjectRef& o : objects)
        if (Object* object = o.Get(); object && object->ActiveSelf() != shown)
            object->SetActive(shown);
}

}  // namespace zorvi
