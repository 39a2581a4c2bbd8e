/*
 * Keeps the selected index, its caption and the open state of the list. A click toggles between
 * Show and Hide, which pass the work to UiSystem when the engine has one; a choice made through
 * SetValue updates the caption and then tells the listeners.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/ui/Theme.h"
#include "platform/ui/UiSystem.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Dropdown)
void Dropdown::Describe(TypeBuilder<Dropdown>& t) {
    t.Inherit<Selectable>()
        .Public(ZF(options))
        .Public(ZF(value))
        .Public(ZF(captionText))
        .Public(ZF(showArrow))
        .Public(ZF(onValueChanged))
        .Private(ZF(expanded))
        .Method(ZM(SetValue))
        .Method(ZM(Show))
        .Method(ZM(Hide));
}

void Dropdown::SetValue(int index) {
    // With no options this is 0, which keeps the clamp's bounds in order. With three options,
    // index 7 becomes 2.
    const int last = std::max(0, int(options.size()) - 1);
    const int v = std::clamp(index, 0, last);
    if (v == value) return;
    value = v;
    // Value and caption change before the event, so listeners already see the new selection.
    UpdateCaption();
    onValueChanged.Invoke(EventArg(value));
}

void Dropdown::Show() {
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>())
        ui->OpenList(*this);
    else
        expanded = true;
}

void Dropdown::Hide() {
    // CloseList is not told which dropdown asks, so this check keeps one whose list is shut, such
    // as one being disabled, from calling it.
    if (!expanded) return;
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->CloseList();
    expanded = false;
}

std::string Dropdown::SelectedOption() const {
    // The field is public and can be set past SetValue, so the index is checked again here.
    if (value < 0 || value >= int(options.size())) return {};
    return options[size_t(value)];
}

Text* Dropdown::Caption() const {
    if (Text* t = captionText.Get()) return t;
    // Looked up on each call, so a label that is added or replaced later is found.
    Object* label = GetObject().Find("Label");
    return label ? label->GetComponent<Text>() : nullptr;
}

void Dropdown::UpdateCaption() {
    if (Text* t = Caption()) {
        std::string shown = SelectedOption();
        // Leaves an unchanged text unwritten.
        if (t->text != shown) t->text = std::move(shown);
    }
}

Vec4 Dropdown::Tint() const {
    if (!interactable) return theme::kDisabledTint;
    return IsPressedOver() ? theme::kPressedTint : Vec4(1.0f);
}

void Dropdown::Awake() {
    // Tracked from Awake to OnDestroy, so a disabled dropdown stays on the list; disabling it only
    // hides its options.
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->Track(*this);
}

void Dropdown::OnDestroy() {
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->Untrack(*this);
}

void Dropdown::HandleClick() {
    if (expanded)
        Hide();
    else
        Show();
}

}  // namespace zorvi
