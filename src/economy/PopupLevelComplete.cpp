#include "economy/PopupLevelComplete.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/EffectManager.h"
#include "economy/PlayerDataManager.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "progression/NavigationScreens.h"
#include "server/GameOptions.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

namespace {

constexpr float ROW_Y = -330.0f;
constexpr float ROW_Y_WITH_GIFT = -426.0f;
constexpr float CARD_TOP = 440.0f;

}  // namespace

void PopupLevelComplete::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(PopupType::PopupLevelComplete,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

std::string PopupLevelComplete::FormatPercent(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(percent));
    return text;
}

engine::Node& PopupLevelComplete::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupLevelComplete");
    PopupLevelComplete& popup = root.AddComponent<PopupLevelComplete>();
    // The level flow waits for a choice: neither the dark layer nor the back key dismisses it.
    popup.UseClosingByBlocker = false;
    popup.DisableBackKey = true;

    // A slowly turning burst of light behind the card.
    engine::Node& burst = UiBuild::Place(root.CreateChild("EffBurst"), {760, 760}, {0, 300});
    auto& burstImage = burst.AddComponent<engine::Image>();
    burstImage.SetSprite("burst");
    burstImage.SetColor(NavigationScreens::GOLD.WithAlpha(0.55f));
    burstImage.SetRaycastTarget(false);
    engine::TweenRotation(burst, -360, 12, engine::RotateMode::FullTurn)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1);
    popup.effectObjects.emplace_back(&burst);

    engine::Node& cardNode = UiBuild::Panel(root, {620, 840}, {0, 20});
    cardNode.SetName("Card");
    popup.card = &cardNode;

    engine::Node& banner = UiBuild::Place(root.CreateChild("Banner"), {600, 124}, {0, CARD_TOP - 10});
    auto& bannerImage = banner.AddComponent<engine::Image>();
    bannerImage.SetSprite("banner");
    bannerImage.SetColor(UiBuild::SUCCESS);
    bannerImage.SetRaycastTarget(false);
    popup.title = &UiBuild::Label(banner, "", 46, {470, 80}, {0, 10}, UiBuild::TEXT_LIGHT, true);

    UiBuild::Icon(root, "icon_star", {150, 150}, {0, 280}, NavigationScreens::GOLD).GetNode().SetName("Star");
    popup.imgCrown =
        &UiBuild::Icon(root, "icon_crown", {150, 150}, {0, 280}, NavigationScreens::GOLD).GetNode();
    popup.desc = &UiBuild::Label(root, "", 30, {540, 80}, {0, 160}, UiBuild::TEXT_DARK);

    UiBuild::Label(root, "PACK PROGRESS", 24, {400, 34}, {0, 90}, UiBuild::SECONDARY, true);
    popup.progressText = &UiBuild::Label(root, "0.0%", 68, {400, 90}, {0, 30}, UiBuild::PRIMARY, true);
    popup.progressText->GetNode().SetName("ProgressText");
    engine::Node& bar = UiBuild::Place(root.CreateChild("ProgressBar"), {460, 34}, {0, -50});
    auto& track = bar.AddComponent<engine::Image>();
    track.SetSprite("bar");
    track.SetColor(UiBuild::SECONDARY.WithAlpha(0.3f));
    track.SetRaycastTarget(false);
    engine::Node& fill = bar.CreateChild("Fill");
    fill.Stretch();
    auto& fillImage = fill.AddComponent<engine::Image>();
    fillImage.SetSprite("bar");
    fillImage.SetColor(UiBuild::PRIMARY);
    fillImage.SetRaycastTarget(false);
    popup.progressFill = &fillImage;

    engine::Node& gift = UiBuild::Place(root.CreateChild("GiftRow"), {460, 110}, {0, -210});
    auto& giftBg = gift.AddComponent<engine::Image>();
    giftBg.SetSprite("bar");
    giftBg.SetColor(NavigationScreens::GOLD.WithAlpha(0.25f));
    giftBg.SetRaycastTarget(false);
    UiBuild::Icon(gift, "icon_gift", {70, 70}, {-170, 0}, UiBuild::ACCENT);
    UiBuild::Icon(gift, "icon_coin", {70, 70}, {-40, 0});
    popup.giftAmountText = &UiBuild::Label(gift, "X0", 52, {200, 80}, {90, 0}, UiBuild::ACCENT, true);
    popup.giftAmountText->GetNode().SetName("GiftAmount");
    popup.groupGiftDesc = &gift;

    engine::Node& row = UiBuild::Place(root.CreateChild("Buttons"), {600, 110}, {0, ROW_Y});
    popup.groupButtons = &row;
    engine::Weak<PopupLevelComplete> weak(&popup);
    auto choose = [weak](const char* action) {
        return [weak, action] {
            if (PopupLevelComplete* p = weak.Get()) p->Choose(action);
        };
    };
    auto& retry = UiBuild::IconButton(row, "icon_reset", {104, 104}, {-220, 0}, UiBuild::SECONDARY,
                                      choose("retry_level"));
    retry.GetNode().SetName("retry_level");
    auto& next =
        UiBuild::ButtonWithLabel(row, "Next", {280, 104}, {0, 0}, UiBuild::SUCCESS, choose("next_level"), 44);
    next.GetNode().SetName("next_level");
    popup.buttonNextStage = &next;
    popup.textNextStage = UiBuild::ButtonLabel(next);
    auto& list = UiBuild::IconButton(row, "icon_arrow_left", {104, 104}, {220, 0}, UiBuild::PRIMARY,
                                     choose("back_to_level_list"));
    list.GetNode().SetName("back_to_level_list");
    return root;
}

void PopupLevelComplete::OnShow(const EventData& inData, PopupClosed onClose) {
    auto flag = [&](std::size_t i) { return i < inData.size() && inData[i].Get<bool>(); };
    auto number = [&](std::size_t i) { return i < inData.size() ? inData[i].Get<int>() : 0; };
    const bool isLastLevelOfPack = flag(0);
    const bool giftProgressed = flag(1);
    const bool giftAwarded = flag(2);
    const int from = number(3);
    const int to = number(4);
    const int giftAmount = number(6);

    NavigationScreens::PlaySound("complete");
    Popup::OnShow(inData, std::move(onClose));
    if (EffectManager* effects = EffectManager::Instance())
        for (const char* name : {"EffRibbonFireworks", "Game_Clear"})
            if (engine::Node* fx = effects->CreateEffect(name)) effectObjects.emplace_back(fx);
    GameEventManager::Send("GetStar");

    bool giftShown = false;
    auto setText = [](engine::Weak<engine::Text>& label, std::string_view key, std::string_view fallback) {
        if (engine::Text* t = label.Get()) t->SetText(NavigationScreens::Text(key, fallback));
    };
    if (isLastLevelOfPack) {
        setText(title, "TITLE_PACK_COMPLETE", "Pack Complete!");
        setText(desc, "DESC_PACK_COMPLETE", "You finished every level of this pack.");
        setText(textNextStage, "BUTTON_OK", "OK");
        giftShown = true;
        if (auto* c = imgCrown.Get()) c->SetActive(true);
        GiveCoin(giftAmount);
    } else {
        setText(title, "TITLE_LEVEL_COMPLETE", "Level Complete!");
        setText(desc, "DESC_LEVEL_COMPLETE", "Well done! Ready for the next one?");
        setText(textNextStage, "BUTTON_NEXT", "Next");
        if (auto* c = imgCrown.Get()) c->SetActive(false);
        if (giftAwarded) {
            giftShown = true;
            GiveCoin(giftAmount);
        }
    }
    if (auto* g = groupGiftDesc.Get()) g->SetActive(giftShown);
    const float rowY = giftShown ? ROW_Y_WITH_GIFT : ROW_Y;
    if (auto* r = groupButtons.Get()) r->SetAnchoredPosition({0, rowY});
    if (auto* c = card.Get()) {
        // The card reaches from under the banner to just below the buttons.
        const float bottom = rowY - 86.0f;
        c->SetSizeDelta({620, CARD_TOP - bottom});
        c->SetAnchoredPosition({0, (CARD_TOP + bottom) / 2});
        if (engine::Node* shadow = GetNode().FindChild("PanelShadow")) {
            shadow->SetSizeDelta(c->SizeDelta() + engine::Vec2{56, 56});
            shadow->SetAnchoredPosition(c->AnchoredPosition() + engine::Vec2{0, -10});
        }
    }
    UpdateProgress(from, to, giftProgressed, giftAwarded, giftAmount);
}

void PopupLevelComplete::GiveCoin(int giftAmount) {
    PlayerDataManager::Instance().AddCoin(giftAmount);
    GameEventManager::Send("GetCoin");
    if (auto* t = giftAmountText.Get()) t->SetText("X" + std::to_string(giftAmount));
}

void PopupLevelComplete::UpdateProgress(int from, int to, bool giftProgressed, bool /*giftAwarded*/,
                                        int /*giftAmount*/) {
    const float perPack = static_cast<float>(GameOptions::LEVELS_PER_PACK);
    const float start = static_cast<float>(from) * 100.0f / perPack;
    const float end = static_cast<float>(std::max(from, to)) * 100.0f / perPack;
    StopRoutine(progressRoutine);
    ShowPercent(start);
    progressRoutine = StartRoutine(ProgressAnimation(start, end, giftProgressed));
}

void PopupLevelComplete::ShowPercent(float percent) {
    shownPercent = percent;
    if (auto* t = progressText.Get()) t->SetText(FormatPercent(percent));
    if (auto* f = progressFill.Get()) {
        // The bar grows from the left with its rounded ends; never thinner than it is tall.
        engine::Node& fill = f->GetNode();
        const float fraction = std::clamp(percent / 100.0f, 0.0f, 1.0f);
        const engine::Vec2 track = fill.Parent()->Size();
        const float minimum = track.x > 0 ? track.y / track.x : 0.0f;
        fill.SetActive(fraction > 0.0f);
        fill.SetAnchors({0, 0}, {std::clamp(fraction, minimum, 1.0f), 1});
        fill.SetSizeDelta({0, 0});
    }
}

engine::Routine PopupLevelComplete::ProgressAnimation(float start, float end, bool giftProgressed) {
    co_await engine::Seconds(1.0);
    if (!giftProgressed) co_return;
    // Creeps towards the end until both agree to two decimals (rounded half to even).
    while (std::nearbyint(start * 100.0f) != std::nearbyint(end * 100.0f)) {
        start = start + (end - start) * 0.05f;
        ShowPercent(start);
        co_await engine::NextFixedStep();
    }
}

void PopupLevelComplete::FixedUpdate() {
    const bool current = Plover::PopupManager::Instance().CurrentPopup.Get() == this;
    for (auto& weak : effectObjects)
        if (engine::Node* n = weak.Get(); n && n->ActiveSelf() != current) n->SetActive(current);
}

void PopupLevelComplete::Choose(const std::string& action) {
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    if (EffectManager* effects = EffectManager::Instance()) {
        effects->ClearEffect("EffRibbonFireworks");
        effects->ClearEffect("Game_Clear");
    }
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {std::string(action)});
}

void PopupLevelComplete::OnEventClose() {
    Choose("back_to_level_list");
}
