// A drop-down: shows the selected option and opens a list of all options on a click.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace zorvi {

/// A click opens the list of options below the control (above it if there is no room), drawn
/// on top of everything; a click on an option selects it and closes the list; a click anywhere
/// else only closes it. Without an Image on its object it draws a built-in field, without a
/// caption Text a built-in caption.
class Dropdown : public Selectable {
    ZORVI_COMPONENT(Dropdown)
public:
    /// The choices, in order.
    std::vector<std::string> options;
    /// The index of the selected option.
    int value = 0;
    /// The Text showing the selected option; when null, the Text of the child "Label".
    Ref<Text> captionText;
    /// Draws a small arrow at the right end of the field.
    bool showArrow = true;
    /// Called with the new index (an int) whenever a choice or SetValue changes it.
    Event onValueChanged;

    /// Selects an option by index, clamped; fires onValueChanged only when it changes.
    void SetValue(int index);
    /// Opens the list of options.
    void Show();
    /// Closes the list of options.
    void Hide();
    /// Whether the list is open.
    bool IsExpanded() const { return expanded; }
    /// The text of the selected option ("" when there is none).
    std::string SelectedOption() const;
    /// The Text that shows the selection, or null.
    Text* Caption() const;
    /// Writes the selected option into the caption.
    void UpdateCaption();
    /// Darker while held over, faded when not interactable.
    Vec4 Tint() const override;

protected:
    void Awake() override;
    void OnDestroy() override;
    void HandleClick() override;
    void OnDisable() override { Hide(); }

private:
    friend class UiSystem;
    bool expanded = false;
};

}  // namespace zorvi
