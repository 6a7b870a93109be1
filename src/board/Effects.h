#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Vec2.h"

namespace engine {
class Node;
}

// The animation of one pooled effect: it restarts each time the effect is shown (taken from its
// pool) and is stopped when the effect is hidden.
class EffectPlayer : public engine::Behaviour {
public:
    enum class Kind { Coin, RibbonFireworks, GameClear, OpenBox };
    Kind kind = Kind::Coin;
    // The animated parts, made by the effect's template.
    std::vector<engine::Weak<engine::Node>> parts;

    void OnEnable() override;
    void OnDisable() override;
    void Play();

private:
    void PlayCoin();
    void PlayRibbons();
    void PlayClear();
    void PlayOpenBox();
    void StopAll();
};
