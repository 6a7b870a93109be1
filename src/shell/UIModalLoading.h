#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Node.h"
#include "engine/Object.h"

// A simple fading overlay: FadeIn shows it from transparent, FadeOut hides it again.
class UIModalLoading : public engine::Behaviour {
public:
    enum class FadeState { None = 0, FadeIn = 1, FadeOut = 2 };
    static constexpr float FadeInTimes = 0.4f;
    static constexpr float FadeOutTimes = 0.4f;

    FadeState CurFadeState = FadeState::None;
    float fadeDeltaTime = 0;
    std::function<void()> OnCompleteFadeIn;
    std::function<void()> OnCompleteFadeOut;
    engine::Weak<engine::Node> PanelObject;

    void FadeIn(std::function<void()> onEventFadeInEnd);
    void FadeOut(std::function<void()> onEventFadeOutEnd);
    [[nodiscard]] float CurrentAlpha() const;

    // Builds the overlay (a dim full-screen panel) under parent and answers it.
    static UIModalLoading& Build(engine::Node& parent);

    void Update() override;

private:
    void SetAlpha(float alpha);
};
