#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Graphic.h"
#include "engine/Signal.h"

namespace engine {

class Graphic;

// A pressable area. Clicks (press and release over the button, not taken by a drag elsewhere)
// run onClick while the button and every visibility group above are interactable. Press feedback
// tints the target graphic (by default the Image on the same node); with tinting off the button
// only reports its state through onStateChanged.
class Button : public Behaviour {
public:
    enum class State : std::uint8_t { Normal, Pressed, Disabled };

    Signal<> onClick;
    Signal<State> onStateChanged;

    [[nodiscard]] bool Interactable() const { return interactable; }
    void SetInteractable(bool value);
    // The button's own flag and the visibility groups above.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] State CurrentState() const { return state; }

    void SetTarget(Graphic* graphic) { target = graphic; }
    [[nodiscard]] Graphic* Target() const { return target.Get(); }
    void SetTint(bool on) { tint = on; }
    void SetColors(Color normal, Color pressed, Color disabled);

    // Runs the click as if pressed (for keyboard and tests).
    void Click();

    void Awake() override;
    void Update() override;
    bool OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnPointerExit(const PointerEvent& e) override;
    void OnPointerEnter(const PointerEvent& e) override;

private:
    void SetState(State s);
    void ApplyTint();

    Weak<Graphic> target;
    bool interactable = true;
    bool tint = true;
    bool pressed = false;
    bool hovered = false;
    State state = State::Normal;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

}  // namespace engine
