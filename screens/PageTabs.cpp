/*
 * Works out the marked tab from which pages are active in the hierarchy, on enabling and every
 * frame. No chosen index is stored, so whatever opens or closes a page need not tell this
 * component.
 */
#include "screens/PageTabs.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(PageTabs)
void PageTabs::Describe(TypeBuilder<PageTabs>& t) {
    t.Public(ZF(tabs))
        .Public(ZF(pages))
        .Public(ZF(hint))
        .Public(ZF(markedColour))
        .Public(ZF(plainColour))
        .Public(ZF(markedTextColour))
        .Public(ZF(plainTextColour));
}

bool PageTabs::Marked(size_t i) const {
    // A tab beyond the end of the pages, or with an empty page reference, counts as plain.
    const Object* page = i < pages.size() ? pages[i].Get() : nullptr;
    return page && page->ActiveInHierarchy();
}

void PageTabs::Refresh() {
    bool any = false;
    for (size_t i = 0; i < pages.size(); ++i) any = any || Marked(i);
    for (size_t i = 0; i < tabs.size(); ++i) {
        Object* tab = tabs[i].Get();
        if (!tab) continue;
        const bool marked = Marked(i);
        if (Image* image = tab->GetComponent<Image>())
            image->colour = marked ? markedColour : plainColour;
        if (Object* label = tab->Find("Label"))
            if (Text* text = label->GetComponent<Text>())
                text->colour = marked ? markedTextColour : plainTextColour;
    }
    // The hint must be the opposite of `any`, so equal values mean it has to switch.
    if (Object* h = hint.Get(); h && h->ActiveSelf() == any) h->SetActive(!any);
}

}  // namespace zorvi
