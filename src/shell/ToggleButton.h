#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Object.h"

namespace engine {
class Image;
struct Sprite;
class Text;
}  // namespace engine

// A two-state control's look: picture, text and (optionally) the text's outline and shadow
// colours follow the value.
class ToggleButton : public engine::Behaviour {
public:
    bool changeOutlineColor = false;
    engine::Color colorOnTrue{0.1f, 0.45f, 0.2f, 1};
    engine::Color colorOnFalse{0.45f, 0.1f, 0.1f, 1};
    engine::Weak<engine::Image> toggleImage;
    engine::Weak<engine::Text> toggleText;
    std::string textOnTrue = "ON";
    std::string textOnFalse = "OFF";
    const engine::Sprite* imageOnTrue = nullptr;
    const engine::Sprite* imageOnFalse = nullptr;
    bool value = false;

    void SetValue(bool v);
    void UpdateToggle();
};
