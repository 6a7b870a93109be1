#pragma once

#include <functional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "shell/SceneType.h"

namespace engine {
class Image;
}

// The full-screen fade of a scene change: one panel per change effect, faded in before the
// change and out after it, in the per-frame update.
class UISceneLoading : public engine::Behaviour {
public:
    enum class FadeState { None = 0, FadeIn = 1, FadeOut = 2 };
    static constexpr float FadeOutDefaultTimes = 0.8f;
    static constexpr float FadeInDefaultTimes = 0.6f;

    FadeState CurFadeState = FadeState::None;
    SceneChangeEffect currentChangeEffect = SceneChangeEffect::None;
    engine::Weak<engine::Node> currentPanel;
    float fadeDeltaTime = 0;
    float fadeInTime = FadeInDefaultTimes;
    float fadeOutTime = FadeOutDefaultTimes;
    engine::Weak<engine::Image> ImageColorFade;
    std::function<void()> OnCompleteFadeIn;
    std::function<void()> OnCompleteFadeOut;
    // The overlay switched on while fading (this node when empty).
    engine::Weak<engine::Node> OverlayCameraBlank;
    std::vector<engine::Weak<engine::Node>> PanelsGroupChangeEffect;

    void FadeIn(SceneType newSceneType, SceneChangeEffect effect, std::function<void()> onEventFadeInEnd,
                engine::Color fadeColor);
    void FadeOut(std::function<void()> onEventFadeOutEnd);
    [[nodiscard]] float CurrentAlpha() const;

    // Builds the overlay (one colour panel) under parent and answers it.
    static UISceneLoading& Build(engine::Node& parent);

    void Awake() override;
    void Update() override;

private:
    void SetPanelAlpha(float alpha);
    engine::Node& Overlay();
};
