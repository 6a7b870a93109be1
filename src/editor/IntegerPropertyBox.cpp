/*
 * Holds a whole number inside a range and shows it after a prefix, such as "Width 5". Storing and
 * showing are separate steps: the clamping setter changes only the number, and the label follows
 * when it is redrawn. The builder makes the plate with its label and buttons and fills in the
 * bounds before the first value.
 */
#include "editor/IntegerPropertyBox.h"

#include <algorithm>

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/UiBuild.h"

void IntegerPropertyBox::Value(int v) {
    if (v < Min)
        value = Min;
    else if (v > Max)
        value = Max;
    else
        value = v;
}

void IntegerPropertyBox::SetValue(int n) {
    Value(n);
    UpdateLabel();
}

// A label that was not wired is looked up among the children and kept; without one the number
// still changes, just unseen.
void IntegerPropertyBox::UpdateLabel() {
    if (!descriptionText.Get()) descriptionText = GetNode().GetComponentInChildren<engine::Text>(true);
    if (engine::Text* t = descriptionText.Get()) t->SetText(descriptionPrefix + std::to_string(value));
}

void IntegerPropertyBox::Awake() {
    Value(defaultValue);
    UpdateLabel();
}

IntegerPropertyBox& IntegerPropertyBox::Build(engine::Node& parent, const std::string& name,
                                              const std::string& prefix, int defaultValue, int min, int max,
                                              engine::Vec2 size, engine::Vec2 position) {
    engine::Node& plate = UiBuild::Panel(parent, size, position, UiBuild::PANEL, false);
    plate.SetName(name);
    const float button = size.y - 16.0f;
    engine::Text& label = UiBuild::Label(plate, prefix, 21, {size.x - 2 * button - 12, size.y}, {0, 0},
                                         UiBuild::TEXT_DARK, true);
    auto& sub = UiBuild::ButtonWithLabel(plate, "-", {button, button}, {-size.x / 2 + button / 2 + 5, 0},
                                         UiBuild::SECONDARY, {}, 28);
    sub.GetNode().SetName("Sub");
    auto& add = UiBuild::ButtonWithLabel(plate, "+", {button, button}, {size.x / 2 - button / 2 - 5, 0},
                                         UiBuild::PRIMARY, {}, 28);
    add.GetNode().SetName("Add");
    IntegerPropertyBox& made = plate.AddComponent<IntegerPropertyBox>();
    made.descriptionPrefix = prefix;
    made.descriptionText = &label;
    made.buttonAdd = &add;
    made.buttonSub = &sub;
    made.defaultValue = defaultValue;
    // The bounds go in before SetValue, which clamps to them: under the default Min of 0 a
    // starting value of -5 would become 0.
    made.Min = min;
    made.Max = max;
    made.SetValue(defaultValue);
    return made;
}
