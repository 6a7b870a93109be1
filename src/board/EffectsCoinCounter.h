#pragma once

#include "engine/Behaviour.h"

namespace engine {
class Text;
}

// A coin balance that counts up: on the node of the balance's label, it shows a rising balance
// one step at a time over COUNT_SECONDS, after any hold for coins still flying towards it; a
// falling balance (coins spent) shows at once.
//
//   CoinCounter::On(label).HoldFor(0.25f);   // the first coin lands then
//   CoinCounter::On(label).CountTo(balance);
class CoinCounter : public engine::Behaviour {
public:
    static constexpr float COUNT_SECONDS = 0.6f;

    // The counter of a label, made on first use (showing the label's number, 0 if none).
    static CoinCounter& On(engine::Text& label);

    void CountTo(int value);
    // Keeps the shown number still for this long from now (the longest hold wins).
    void HoldFor(float seconds);
    [[nodiscard]] int Shown() const { return shown; }
    [[nodiscard]] int Target() const { return target; }

    void Update() override;

private:
    void Show(int value);
    int shown = 0;
    int target = 0;
    float countFrom = 0;
    float elapsed = 0;
    float hold = 0;
};
