// Keeps decorations that belong to one panel (the title's name, the high score) off the screen
// while another panel stands in its place, so they never show through or around it.
#pragma once

#include <vector>

#include "platform/GameApi.h"

namespace zorvi {

/// Shows `objects` exactly while `panel` is shown.
class ShowWith : public Component {
    ZORVI_COMPONENT(ShowWith)
public:
    ObjectRef panel;
    std::vector<ObjectRef> objects;

protected:
    void Update() override;
};

}  // namespace zorvi
