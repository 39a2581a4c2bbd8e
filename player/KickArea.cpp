#include "player/KickArea.h"

#include "combat/HitScript.h"

namespace zorvi::kick_area {

// A missing area (reported at start) or one without a HitScript leaves the kick without a hit.
void Open(Object* area, Vec3 enlargement, const char* attackType) {
    if (!area) return;
    area->SetActive(true);
    area->SetLocalScale(area->LocalScale() + enlargement);
    if (auto* hit = area->GetComponent<HitScript>()) hit->attackType = attackType;
}

void Shrink(Object* area, Vec3 enlargement) {
    if (area) area->SetLocalScale(area->LocalScale() - enlargement);
}

void Close(Object* area) {
    if (!area) return;
    if (auto* hit = area->GetComponent<HitScript>()) hit->attackType.clear();
    area->SetActive(false);
}

}  // namespace zorvi::kick_area
