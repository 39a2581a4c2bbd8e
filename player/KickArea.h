// What both characters do to the kick area on their right foot as a kick begins and ends, and
// when a hit cuts a kick short. The area's HitScript learns from it which kick is under way.
#pragma once

#include "platform/GameApi.h"

namespace zorvi::kick_area {

/// A kick begins: the area on, grown by `enlargement`, and `attackType` named on its HitScript.
void Open(Object* area, Vec3 enlargement, const char* attackType);
/// Takes a kick's enlargement off again; a kick does this at its end in every case, after a hit
/// too.
void Shrink(Object* area, Vec3 enlargement);
/// No kick under way: the name cleared and the area off.
void Close(Object* area);

}  // namespace zorvi::kick_area
