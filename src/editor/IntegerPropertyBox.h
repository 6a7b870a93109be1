#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Vec2.h"

namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

// Base of the editor's property boxes.
class PropertyBox : public engine::Behaviour {};

// A whole number with a label ("Width 5") and + / - buttons, kept within Min ... Max.
class IntegerPropertyBox : public PropertyBox {
public:
    std::string descriptionPrefix;
    engine::Weak<engine::Text> descriptionText;
    engine::Weak<engine::Button> buttonAdd;
    engine::Weak<engine::Button> buttonSub;
    int value = 0;
    int defaultValue = 0;
    int Min = 0;
    int Max = 999;

    [[nodiscard]] int Value() const { return value; }
    // Clamped to Min ... Max; the label is left alone.
    void Value(int v);
    void Reset() { Value(defaultValue); }
    void AddValue(int n) { SetValue(value + n); }
    void SetValue(int n);
    void UpdateLabel();

    void Awake() override;

    // A box of the editor's look: a rounded plate with the label between its - and + buttons. The
    // buttons do nothing until the owner wires them (the editor decides what a press does).
    static IntegerPropertyBox& Build(engine::Node& parent, const std::string& name, const std::string& prefix,
                                     int defaultValue, int min, int max, engine::Vec2 size, engine::Vec2 position);
};
