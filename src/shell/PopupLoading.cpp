/*
 * Builds the loading card with closing by the blocker and by the back key switched off, and turns
 * its spinner a little on each update.
 */
#include "shell/PopupLoading.h"

#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "shell/UiBuild.h"

engine::Node& PopupLoading::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupLoading");
    auto& popup = root.AddComponent<PopupLoading>();
    popup.UseClosingByBlocker = false;
    popup.DisableBackKey = true;
    popup.ShowOpenCloseTweenEffect = false;
    engine::Node& card = UiBuild::Panel(root, {260, 260}, {}, {0.1f, 0.12f, 0.2f, 0.9f});
    UiBuild::Icon(card, "icon_reset", {120, 120}, {0, 20}).GetNode().SetName("Spinner");
    UiBuild::Label(card, "Loading", 30, {220, 50}, {0, -90}, UiBuild::TEXT_LIGHT);
    return root;
}

void PopupLoading::Update() {
    // The icon is looked up by path, so renaming the card or the icon would leave the ring
    // standing still.
    if (engine::Node* spinner = GetNode().Find("Panel/Spinner")) {
        // Unscaled time keeps the ring turning while game time is slowed or stopped; a frame of
        // 0.02 seconds adds 4.8 to the rotation.
        const float dt = GetWorld() ? GetWorld()->GetClock().UnscaledDeltaTime() : 0.0f;
        spinner->SetRotation(spinner->Rotation() + 240.0f * dt);
    }
}
