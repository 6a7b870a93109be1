/*
 * Offers coins for watched rewarded adverts and limits how many grants fit in one cool-down. The
 * remaining count and the start time are kept in the app's preferences, not in the popup, so the
 * static methods work without an open popup. A click shows the advert; an earned reward stores the
 * start time if there is none, lowers the count and opens PopupItemCollect, which does the
 * crediting. When that closes with no grants left, the button turns into a clock that FixedUpdate
 * refreshes until the count is back.
 */
#include "economy/PopupFreeCoin.h"
#include "server/GameText.h"
#include "server/ServerTime.h"

#include <cstdio>

#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "economy/RewardedAdvert.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "server/GameOptions.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

namespace {

engine::Prefs& Prefs() {
    return engine::App::Current().GetPrefs();
}
int CountMax() {
    return GameOptions::GetOptionValue(GameOptions::FREE_COIN_COUNT_MAX, 5);
}
int ResetSeconds() {
    return GameOptions::GetOptionValue(GameOptions::FREE_COIN_RESET_SECOND, 3600);
}

}  // namespace

void PopupFreeCoin::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupFreeCoin,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupFreeCoin::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupFreeCoin");
    PopupFreeCoin& popup = root.AddComponent<PopupFreeCoin>();
    popup.ShowOpenCloseTweenEffect = false;  // it slides in instead
    engine::Node& card = UiBuild::Panel(root, {600, 600}, {0, 0});
    card.SetName("Card");
    engine::Node& banner = UiBuild::Banner(card, {560, 112}, {0, 280}, UiBuild::ACCENT);
    UiBuild::Label(banner, "Free Coins", 46, {420, 70}, {0, 8}, UiBuild::TEXT_DARK, true);
    UiBuild::Icon(card, "icon_coin", {150, 150}, {0, 110}, UiBuild::ACCENT);
    UiBuild::Label(card, "Watch a short video and get " + std::to_string(COINS_PER_ADVERT) + " coins.", 30,
                   {520, 90}, {0, -40}, UiBuild::TEXT_DARK);
    engine::Weak<PopupFreeCoin> weak(&popup);
    engine::Button& button = UiBuild::ButtonWithLabel(card, "Free Coins", {400, 104}, {0, -190}, UiBuild::SUCCESS,
                                                      [weak] {
                                                          if (PopupFreeCoin* p = weak.Get()) p->OnClickCoinRewardAD();
                                                      });
    button.GetNode().SetName("ButtonFreeCoin");
    popup.freeCoinButton = &button;
    popup.freeCoinButtonText = UiBuild::ButtonLabel(button);
    UiBuild::IconButton(card, "icon_close", {84, 84}, {262, 280}, UiBuild::DANGER,
                        [weak] {
                            if (PopupFreeCoin* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

// Runs the cool-down check first for its side effect: an expired cool-down restores the count
// there, so the read below never returns a used-up count from a finished period.
int PopupFreeCoin::GetRemainedFreeCoinCount() {
    (void)CoolDownSecondsLeft();
    return Prefs().GetInt(PlayerDataManager::KEY_POPUP_FREE_COIN_COUNT, CountMax());
}

// Has no floor of its own, so callers check CanRewardFreeCoin first; readers compare with <= 0
// rather than == 0.
void PopupFreeCoin::ReduceRemainedFreeCoinCount() {
    Prefs().SetInt(PlayerDataManager::KEY_POPUP_FREE_COIN_COUNT,
                   Prefs().GetInt(PlayerDataManager::KEY_POPUP_FREE_COIN_COUNT, CountMax()) - 1);
}

// The preference holds the moment the cool-down started, not its end, so a changed reset option
// also applies to a cool-down already running.
std::optional<long long> PopupFreeCoin::CoolDownSecondsLeft() {
    const std::string stored = Prefs().GetString(PlayerDataManager::KEY_POPUP_FREE_COIN_TIME, "");
    if (stored.empty()) return std::nullopt;
    const auto first = DateTimeText::Parse(stored);
    const auto now = ServerTime::LocalNow();
    long long left = 0;
    // With 3600 seconds to wait and a start 600 seconds ago, 3000 are left. A stored time that
    // does not parse leaves this at 0 and so counts as expired.
    if (first) left = ResetSeconds() - std::chrono::duration_cast<std::chrono::seconds>(now - *first).count();
    // Over, or unreadable: the offer starts afresh.
    if (left <= 0) {
        Prefs().SetString(PlayerDataManager::KEY_POPUP_FREE_COIN_TIME, "");
        Prefs().SetInt(PlayerDataManager::KEY_POPUP_FREE_COIN_COUNT, CountMax());
        return std::nullopt;
    }
    return left;
}

// 3725 seconds give "01:02:05". Hours are not wrapped at 24, so 90000 seconds give "25:00:00".
std::string PopupFreeCoin::CoolDownText(long long seconds) {
    if (seconds < 0) seconds = 0;
    char text[24];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}

void PopupFreeCoin::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    // Slides in from a random side.
    engine::Node& ownNode = GetNode();
    const float w = 720, h = 1280;
    const engine::Vec2 from[] = {{0, -h}, {0, h}, {-w, 0}, {w, 0}};
    // Read before the node is moved, because it is the tween's target; the start is this position
    // shifted by one full card-canvas width or height.
    const engine::Vec2 rest = ownNode.AnchoredPosition();
    ownNode.SetAnchoredPosition(rest + from[engine::App::Current().GetRandom().Range(0, 4)]);
    engine::TweenAnchoredPosition(ownNode, rest, 0.3f).SetEase(engine::Ease::OutBack);
    if (GetRemainedFreeCoinCount() <= 0)
        StartCoolDown();
    else
        SetPressable(true);
}

void PopupFreeCoin::SetPressable(bool value) {
    if (auto* b = freeCoinButton.Get()) b->SetInteractable(value);
}

// The flag has to be set before UpdateCoolDown runs, since that call clears it again at once if
// the cool-down has ended in the meantime.
void PopupFreeCoin::StartCoolDown() {
    coolingDown = true;
    SetPressable(false);
    UpdateCoolDown();
}

void PopupFreeCoin::FixedUpdate() {
    if (coolingDown) UpdateCoolDown();
}

// While time is left it only rewrites the button text. Once none is left it clears the flag, which
// stops the polling from FixedUpdate, and makes the button pressable again.
void PopupFreeCoin::UpdateCoolDown() {
    if (const auto left = CoolDownSecondsLeft()) {
        if (auto* t = freeCoinButtonText.Get()) t->SetText(CoolDownText(*left));
        return;
    }
    // Over (or never started): the count is back.
    coolingDown = false;
    // Covers a count of zero with no start time stored, which CoolDownSecondsLeft leaves
    // untouched. Without it the button would be enabled while CanRewardFreeCoin still refused the
    // click.
    if (Prefs().GetInt(PlayerDataManager::KEY_POPUP_FREE_COIN_COUNT, CountMax()) <= 0)
        Prefs().SetInt(PlayerDataManager::KEY_POPUP_FREE_COIN_COUNT, CountMax());
    SetPressable(true);
    if (auto* t = freeCoinButtonText.Get())
        t->SetText(GameText::Text("POPUP_FREE_COIN_BUTTON", "Free Coins"));
}

void PopupFreeCoin::OnClickCoinRewardAD() {
    if (coolingDown || !CanRewardFreeCoin()) return;
    // The advert can outlive the popup, so the callbacks hold a weak reference and the grant
    // itself uses only static methods and preferences.
    engine::Weak<PopupFreeCoin> self(this);
    // The start time is written only when none is stored, so the period runs from the first grant
    // and later ones do not extend it: with adverts at 10:00 and 10:40 and a 3600 second reset,
    // the count is back at 11:00.
    RewardedAdvert::Show([self](bool earned) {
        if (!earned) return;
        // Granted even if the popup closed while the advert played: it was watched.
        if (Prefs().GetString(PlayerDataManager::KEY_POPUP_FREE_COIN_TIME, "").empty())
            Prefs().SetString(PlayerDataManager::KEY_POPUP_FREE_COIN_TIME,
                              DateTimeText::Format(ServerTime::LocalNow()));
        ReduceRemainedFreeCoinCount();
        // Set before Show, because PopupItemCollect reads the path in its OnShow when it credits
        // the coins.
        PopupItemCollect::GetPath() = ITEM_GET_PATH::FreeCoin;
        Plover::PopupManager::Instance().Show(GamePopup::PopupItemCollect,
                                              {static_cast<int>(ItemType::Coin), COINS_PER_ADVERT},
                                              [self](bool, const EventData&) {
                                                  // Checked only after the reward popup has closed;
                                                  // the popup may be gone by then, in which case the
                                                  // next OnShow starts the clock from the stored
                                                  // count.
                                                  PopupFreeCoin* p = self.Get();
                                                  if (p && Prefs().GetInt(PlayerDataManager::KEY_POPUP_FREE_COIN_COUNT,
                                                                          CountMax()) <= 0)
                                                      p->StartCoolDown();
                                              });
    });
}

// The callback is moved out of the member before Close, so a repeated close finds it empty and the
// caller is told once.
void PopupFreeCoin::OnEventClose() {
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
}
