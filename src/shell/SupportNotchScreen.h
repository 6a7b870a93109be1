#pragma once

#include "engine/Behaviour.h"
#include "engine/Vec2.h"

// Notch adjustments. The app's notch test always answers no, so neither is ever applied; they
// keep what they would restore.
enum class SupportOrientation { Portrait, Landscape, Both };

class SupportNotchScreenAnchoredPosition : public engine::Behaviour {
public:
    SupportOrientation supportOrientation = SupportOrientation::Portrait;
    float yPosition = 0;
    engine::Vec2 orgAnchoredPosition{};
    bool isNotchScreen = false;
    bool isPortraitView = true;

    void Start() override;
    void SetPosition();
};

class SupportNotchScreenCanvasScaler : public engine::Behaviour {
public:
    SupportOrientation supportOrientation = SupportOrientation::Portrait;
    float matchWidthOrHeight = 1.0f;
    float orgMathWidthOrHeight = 0.0f;
    bool isNotchScreen = false;
    bool isPortraitView = true;

    void Start() override;
    void SetValue();
    [[nodiscard]] float Value() const { return current; }

private:
    float current = 0.0f;
};
