// The settings screen's tabs: the tab of the page on show is marked, and while no page is chosen
// the empty body says what to do, so it never reads as a screen that failed to draw.
#pragma once

#include <vector>

#include "platform/GameApi.h"

namespace zorvi {

/// On the panel that holds the tabs. `tabs[i]` opens `pages[i]`; the tab whose page is shown
/// takes the marked colours (its Image and the Text of its child "Label"), the others the plain
/// ones. `hint` is shown exactly while no page is.
class PageTabs : public Component {
    ZORVI_COMPONENT(PageTabs)
public:
    std::vector<ObjectRef> tabs;
    std::vector<ObjectRef> pages;
    ObjectRef hint;
    Vec4 markedColour{1, 1, 1, 1};
    Vec4 plainColour{0.8f, 0.8f, 0.8f, 1};
    Vec4 markedTextColour{0, 0, 0, 1};
    Vec4 plainTextColour{0.4f, 0.4f, 0.4f, 1};

    /// Whether tab `i` is marked as the one whose page is shown.
    bool Marked(size_t i) const;

protected:
    // Also when the panel comes up, so its first frame is already right.
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    void Refresh();
};

}  // namespace zorvi
