/*
 * Runs a timed fade of a dim panel that covers its parent. Build makes the panel switched off;
 * FadeIn and FadeOut set the starting alpha, the callback and the state, and Update then moves the
 * alpha each frame until the end is reached. A new fade replaces the one in progress, whose
 * callback is then not called.
 */
#include "shell/UIModalLoading.h"

#include <algorithm>

#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"

UIModalLoading& UIModalLoading::Build(engine::Node& parent) {
    engine::Node& node = parent.CreateChild("UIModalLoading");
    node.Stretch();
    auto& modal = node.AddComponent<UIModalLoading>();
    engine::Node& panel = node.CreateChild("Panel");
    // Anchors from -0.5 to 1.5 span twice the parent's width and height, centred on it, so the
    // dimming reaches past the parent's edges.
    panel.SetAnchors({-0.5f, -0.5f}, {1.5f, 1.5f});
    panel.SetSizeDelta({0, 0});
    auto& dim = panel.AddComponent<engine::Image>();
    dim.SetSprite("white");
    dim.SetColor({0, 0, 0, 0.55f});
    panel.AddComponent<engine::VisibilityGroup>();
    panel.SetActive(false);
    modal.PanelObject = &panel;
    return modal;
}

void UIModalLoading::SetAlpha(float alpha) {
    if (engine::Node* panel = PanelObject.Get())
        panel->GetOrAddComponent<engine::VisibilityGroup>().SetAlpha(alpha);
}

float UIModalLoading::CurrentAlpha() const {
    engine::Node* panel = PanelObject.Get();
    auto* group = panel ? panel->GetComponent<engine::VisibilityGroup>() : nullptr;
    return group ? group->Alpha() : 0.0f;
}

void UIModalLoading::FadeIn(std::function<void()> onEventFadeInEnd) {
    fadeDeltaTime = 0;
    // Alpha goes to 0 before the panel is switched on, so it does not show at the value left by an
    // earlier fade.
    SetAlpha(0);
    OnCompleteFadeIn = std::move(onEventFadeInEnd);
    CurFadeState = FadeState::FadeIn;
    if (engine::Node* panel = PanelObject.Get()) panel->SetActive(true);
}

void UIModalLoading::FadeOut(std::function<void()> onEventFadeOutEnd) {
    fadeDeltaTime = 0;
    SetAlpha(1);
    OnCompleteFadeOut = std::move(onEventFadeOutEnd);
    CurFadeState = FadeState::FadeOut;
}

void UIModalLoading::Update() {
    const float dt = GetWorld() ? GetWorld()->GetClock().UnscaledDeltaTime() : 0.0f;
    if (CurFadeState == FadeState::FadeIn) {
        // Capping the time at the duration makes the last alpha exactly 1, which the end test
        // needs. After 0.1 s of 0.4 s the alpha is 0.25.
        fadeDeltaTime = std::min(fadeDeltaTime + dt, FadeInTimes);
        const float alpha = fadeDeltaTime / FadeInTimes;
        SetAlpha(alpha);
        if (alpha >= 1.0f) {
            CurFadeState = FadeState::None;
            // The state is already None and the callback is a copy, so it may start another fade
            // or replace OnCompleteFadeIn while it runs.
            if (auto done = OnCompleteFadeIn) done();
        }
    } else if (CurFadeState == FadeState::FadeOut) {
        fadeDeltaTime = std::min(fadeDeltaTime + dt, FadeOutTimes);
        const float alpha = 1.0f - fadeDeltaTime / FadeOutTimes;
        SetAlpha(alpha);
        if (alpha <= 0.0f) {
            if (engine::Node* panel = PanelObject.Get()) panel->SetActive(false);
            CurFadeState = FadeState::None;
            if (auto done = OnCompleteFadeOut) done();
        }
    }
}
