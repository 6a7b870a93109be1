/*
 * Shows the end of a level as a card built in code. Register puts a builder in the popup list,
 * Build makes a node carrying the component, and OnShow copies the popup data into fields before
 * Layout draws from them. The three buttons all end in Choose, which closes the popup and hands
 * the action name to the close callback.
 */
#include "progression/PopupLevelCompleteStandIn.h"

#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "progression/PopupLevelComplete.h"
#include "server/GameOptions.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"
#include "shell/UiBuild.h"

void PopupLevelCompleteStandIn::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupLevelComplete,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupLevelCompleteStandIn::Build(engine::Node& parent) {
    engine::Node& root = parent.CreateChild("PopupLevelComplete");
    root.Stretch();
    root.AddComponent<PopupLevelCompleteStandIn>();
    return root;
}

void PopupLevelCompleteStandIn::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    // Entries past the end of the data read as false or 0, so a short list shows a plain level
    // without a gift.
    auto flag = [&](std::size_t i) { return i < inData.size() && inData[i].Get<bool>(); };
    auto number = [&](std::size_t i) { return i < inData.size() ? inData[i].Get<int>() : 0; };
    isLastLevelOfPack = flag(0);
    giftProgressed = flag(1);
    giftAwarded = flag(2);
    from = number(3);
    to = number(4);
    // Index 5, the levels per gift, is passed over because the card does not show it.
    giftAmount = number(6);

    if (SoundManager* sounds = SoundManager::Instance()) sounds->Play("complete");
    GameEventManager::Send(GameEvents::GET_STAR);
    // The level session credited the gift before opening; this shows it.
    if (giftAwarded) GameEventManager::Send(GameEvents::GET_COIN);
    Layout();
}

void PopupLevelCompleteStandIn::Layout() {
    engine::Node& root = GetNode();
    // Removes the card of an earlier showing, so a second OnShow does not stack two; the button
    // pointers are set anew below.
    root.DestroyChildren();
    engine::Node& card = UiBuild::Panel(root, {600, 640});
    UiBuild::Label(card, isLastLevelOfPack ? "Pack complete!" : "Level complete!", 52, {560, 80}, {0, 230},
                   UiBuild::TEXT_DARK, true);
    const int shown = giftProgressed ? to : from;
    // The cast comes first to keep the fraction: a value of half the pack gives 50, where integer
    // division would give 0.
    const float percent = static_cast<float>(shown) * 100.0f / static_cast<float>(GameOptions::LEVELS_PER_PACK);
    UiBuild::Label(card, PopupLevelComplete::FormatPercent(percent), 40, {560, 60}, {0, 140});
    if (giftAwarded)
        UiBuild::Label(card, "X" + std::to_string(giftAmount), 44, {560, 60}, {0, 70}, UiBuild::ACCENT, true);
    // "OK" and "Next" report the same action, so the receiver of the callback has to tell a
    // finished pack apart itself.
    nextButton = &UiBuild::ButtonWithLabel(card, isLastLevelOfPack ? "OK" : "Next", {400, 96}, {0, -40},
                                           UiBuild::PRIMARY, [this] { Choose("next_level"); });
    nextButton->GetNode().SetName("next_level");
    retryButton = &UiBuild::ButtonWithLabel(card, "Retry", {190, 86}, {-105, -170}, UiBuild::SECONDARY,
                                            [this] { Choose("retry_level"); });
    retryButton->GetNode().SetName("retry_level");
    listButton = &UiBuild::ButtonWithLabel(card, "Levels", {190, 86}, {105, -170}, UiBuild::SECONDARY,
                                           [this] { Choose("back_to_level_list"); });
    listButton->GetNode().SetName("back_to_level_list");
}

void PopupLevelCompleteStandIn::Choose(const std::string& action) {
    // Copied to a local so that the call after Close reads no member of a popup that may be gone
    // by then.
    PopupClosed callback = onCloseCallback;
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {std::string(action)});
}
