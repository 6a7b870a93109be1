/*
 * Covers a scene change with a panel picked by the change effect. FadeIn selects the panel,
 * switches the overlay on and arms the timer; Update raises the alpha and reports when the screen
 * is covered. FadeOut reuses the panel chosen by the last FadeIn, so it belongs after one, and
 * Update switches the overlay off once the panel is transparent.
 */
#include "shell/UISceneLoading.h"

#include <algorithm>

#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"

UISceneLoading& UISceneLoading::Build(engine::Node& parent) {
    engine::Node& node = parent.CreateChild("UISceneLoading");
    node.Stretch();
    engine::Node& panel = node.CreateChild("PanelColor");
    panel.SetAnchors({-0.5f, -0.5f}, {1.5f, 1.5f});
    panel.SetSizeDelta({0, 0});
    auto& image = panel.AddComponent<engine::Image>();
    image.SetSprite("white");
    image.SetColor(engine::Color::Black());
    panel.AddComponent<engine::VisibilityGroup>();
    auto& fade = node.AddComponent<UISceneLoading>();
    fade.PanelsGroupChangeEffect.emplace_back(&panel);
    fade.ImageColorFade = &image;
    // The panel list is filled after AddComponent, so Awake is called here to switch off the panel
    // now listed in it.
    fade.Awake();
    node.SetActive(false);
    return fade;
}

engine::Node& UISceneLoading::Overlay() {
    if (engine::Node* n = OverlayCameraBlank.Get()) return *n;
    return GetNode();
}

void UISceneLoading::Awake() {
    for (auto& p : PanelsGroupChangeEffect)
        if (engine::Node* n = p.Get()) n->SetActive(false);
}

void UISceneLoading::SetPanelAlpha(float alpha) {
    if (engine::Node* panel = currentPanel.Get())
        panel->GetOrAddComponent<engine::VisibilityGroup>().SetAlpha(alpha);
}

float UISceneLoading::CurrentAlpha() const {
    engine::Node* panel = currentPanel.Get();
    auto* group = panel ? panel->GetComponent<engine::VisibilityGroup>() : nullptr;
    return group ? group->Alpha() : 0.0f;
}

void UISceneLoading::FadeIn(SceneType /*newSceneType*/, SceneChangeEffect effect,
                            std::function<void()> onEventFadeInEnd, engine::Color fadeColor) {
    currentChangeEffect = effect;
    const int index = static_cast<int>(effect);
    // Cleared first, so an effect whose number has no entry in the list leaves no panel selected.
    // Build lists one panel, at index 0.
    currentPanel.Reset();
    if (index >= 0 && index < static_cast<int>(PanelsGroupChangeEffect.size()))
        currentPanel = PanelsGroupChangeEffect[static_cast<std::size_t>(index)];
    for (auto& p : PanelsGroupChangeEffect)
        if (engine::Node* n = p.Get()) n->SetActive(false);
    if (engine::Node* panel = currentPanel.Get()) panel->SetActive(true);
    // Both durations return to their defaults here, so a caller wanting other times must set them
    // after FadeIn.
    fadeInTime = FadeInDefaultTimes;
    fadeOutTime = FadeOutDefaultTimes;
    Overlay().SetActive(true);
    GetNode().SetActive(true);
    if (engine::Image* image = ImageColorFade.Get()) image->SetColor(fadeColor);
    SetPanelAlpha(0);
    fadeDeltaTime = 0;
    CurFadeState = FadeState::FadeIn;
    OnCompleteFadeIn = std::move(onEventFadeInEnd);
}

void UISceneLoading::FadeOut(std::function<void()> onEventFadeOutEnd) {
    fadeDeltaTime = 0;
    SetPanelAlpha(1);
    OnCompleteFadeOut = std::move(onEventFadeOutEnd);
    // Without a panel there is nothing to fade, so the callback runs at once, inside this call,
    // instead of from a later Update.
    if (!currentPanel.Get()) {
        CurFadeState = FadeState::None;
        if (auto done = std::move(OnCompleteFadeOut)) done();
        return;
    }
    CurFadeState = FadeState::FadeOut;
}

void UISceneLoading::Update() {
    const float dt = GetWorld() ? GetWorld()->GetClock().UnscaledDeltaTime() : 0.0f;
    if (CurFadeState == FadeState::FadeIn) {
        fadeDeltaTime = std::min(fadeDeltaTime + dt, fadeInTime);
        // A zero duration counts as finished, which avoids dividing 0 by 0. The end test uses this
        // value and not the panel's own alpha, so the fade also completes when no panel is
        // selected.
        const float alpha = fadeInTime > 0 ? fadeDeltaTime / fadeInTime : 1.0f;
        SetPanelAlpha(alpha);
        if (alpha >= 1.0f) {
            CurFadeState = FadeState::None;
            if (auto done = OnCompleteFadeIn) done();
        }
    } else if (CurFadeState == FadeState::FadeOut) {
        fadeDeltaTime = std::min(fadeDeltaTime + dt, fadeOutTime);
        // The default 0.8 s fade has an alpha of 0.75 after 0.2 s.
        const float alpha = fadeOutTime > 0 ? 1.0f - fadeDeltaTime / fadeOutTime : 0.0f;
        SetPanelAlpha(alpha);
        if (alpha <= 0.0f) {
            Overlay().SetActive(false);
            CurFadeState = FadeState::None;
            // Called last and from a copy, so the callback can begin the next FadeIn without its
            // state or overlay being switched off afterwards.
            if (auto done = OnCompleteFadeOut) done();
        }
    }
}
