#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Vec2.h"

namespace engine {
class Text;
}

// A red dot with a count on the corner of a button: shown while its count is above zero, gone as
// soon as it falls to zero. The count is asked for whenever the button comes on screen and every
// POLL_SECONDS while it is there, so claiming the thing it counts takes the badge away at once.
//
//   CountBadge::Attach(questButton, [] { return claimableQuests(); });
class CountBadge : public engine::Behaviour {
public:
    static constexpr engine::Vec2 SIZE{46, 46};
    // Counts above this show as "9+".
    static constexpr int MAX_SHOWN = 9;
    static constexpr float POLL_SECONDS = 0.25f;

    // A badge at the top right of `button`'s rectangle (a child of it, drawn above it).
    static CountBadge& Attach(engine::Node& button, std::function<int()> count);

    [[nodiscard]] int Count() const { return shown; }
    [[nodiscard]] bool Visible() const;
    void Refresh();
    void OnEnable() override { Refresh(); }
    void Update() override;

private:
    std::function<int()> counter;
    engine::Weak<engine::Node> dot;
    engine::Weak<engine::Text> label;
    int shown = -1;
    float sincePoll = 0;
};
