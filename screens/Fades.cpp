/*
 * Small helpers that switch objects on or off, test whether they are shown and start their
 * animation components; an empty reference is skipped or reads as not shown.
 */
#include "screens/Fades.h"

#include "platform/GameApi.h"
#include "screens/UiTween.h"

namespace zorvi::fades {

void EnableAnimations(Object* object, bool descendants) {
    if (!object) return;
    for (Animator* a : object->GetComponents<Animator>()) a->SetEnabled(true);
    for (UiTween* t : object->GetComponents<UiTween>()) t->SetEnabled(true);
    if (!descendants) return;
    // Only active children are entered, so an inactive one keeps its whole subtree untouched.
    for (Object* child : object->Children())
        if (child->ActiveSelf()) EnableAnimations(child, true);
}

void SetShown(const ObjectRef& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}

bool Shown(const ObjectRef& object) {
    const Object* o = object.Get();
    return o && o->ActiveInHierarchy();
}

}  // namespace zorvi::fades
