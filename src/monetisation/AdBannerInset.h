#pragma once

#include "engine/Behaviour.h"

// Keeps its node (a full-screen layer such as the screens) clear of the advert banner: each
// frame the node's bottom edge sits on top of the banner's strip, or on the canvas's bottom when
// no banner shows.
class AdBannerInset : public engine::Behaviour {
public:
    void Start() override { Apply(); }
    void Update() override { Apply(); }

    [[nodiscard]] float Inset() const { return inset; }

private:
    void Apply();
    float inset = -1.0f;
};
