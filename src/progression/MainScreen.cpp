/*
 * Lays out the home screen in code and reacts to its buttons. Build creates the nodes and keeps
 * weak references to those that change later; OnShowing then refreshes the side panels, the rotate
 * marker and the subscription button from the player's data and the game options. Taps lead to
 * another screen by its name or to a popup. Where a popup can change what the home screen shows,
 * its closing callback runs the matching update again, through a weak reference because the screen
 * may be gone by then.
 */
#include "progression/MainScreen.h"

#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "economy/QuestManager.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "level/HexGeometry.h"
#include "monetisation/SubscriptionHelper.h"
#include "progression/GameManager.h"
#include "progression/HomeBadges.h"
#include "server/GameOptions.h"
#include "server/GameText.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/UIManager.h"
#include "shell/UiBuild.h"

namespace {

// Start of the slides, well left of the panels' resting place at -278.
constexpr float OFF_SCREEN_X = -1000.0f;

// A square side button: round icon button with a caption under it.
engine::Node& SideButton(engine::Node& parent, const std::string& name, const std::string& icon,
                         const std::string& caption, engine::Vec2 position, engine::Color color,
                         std::function<void()> onClick) {
    // The holder carries both button and caption, so moving or hiding the returned node affects
    // the two together.
    engine::Node& holder = UiBuild::Place(parent.CreateChild(name), {140, 170}, position);
    auto& button = UiBuild::IconButton(holder, icon, {120, 120}, {0, 18}, color, std::move(onClick));
    // Build looks up the subscription's button under this name to replace its listener.
    button.GetNode().SetName("Button");
    UiBuild::Label(holder, caption, 24, {150, 34}, {0, -64}, UiBuild::TEXT_LIGHT, true);
    return holder;
}

// A hexagon sitting in the background, for texture.
void Deco(engine::Node& parent, engine::Vec2 position, float size, float alpha, float turn) {
    engine::Node& hex =
        UiBuild::Place(parent.CreateChild("Deco"), {size, HexGeometry::HexagonSize(size).y}, position);
    hex.SetRotation(turn);
    auto& img = hex.AddComponent<engine::Image>();
    img.SetSprite("pattern_hex_outline");
    img.SetColor({1, 1, 1, alpha});
    // Decoration must not take taps meant for the buttons.
    img.SetRaycastTarget(false);
}

}  // namespace

// The button handlers hold the screen by reference, which works because the buttons are part of
// the screen's own node tree.
MainScreen& MainScreen::Build(engine::Node& parent) {
    MainScreen& screen = Screen::Create<MainScreen>(parent, "main", true);
    engine::Node& root = screen.GetNode();

    Deco(root, {-250, 360}, 220, 0.06f, 10);
    Deco(root, {270, 120}, 300, 0.05f, -8);
    Deco(root, {-200, -300}, 260, 0.05f, 20);
    Deco(root, {230, -420}, 180, 0.07f, 0);

    // Title: a hexagon cluster with the name on a ribbon.
    engine::Node& logo = UiBuild::Place(root.CreateChild("Logo"), {600, 360}, {0, 300});
    // The index picks both the cell and the sprite, so the array needs as many entries as the loop
    // has turns and there must be sprites hex_tile_0 to hex_tile_5.
    const engine::Vec2 cells[] = {{0, 60}, {-92, 8}, {92, 8}, {0, -44}, {-92, 112}, {92, 112}};
    for (int i = 0; i < 6; ++i) {
        engine::Node& hex = UiBuild::Place(logo.CreateChild("Hex"), {116, 100}, cells[i]);
        auto& img = hex.AddComponent<engine::Image>();
        img.SetSprite("hex_tile_" + std::to_string(i));
        img.SetRaycastTarget(false);
        // Each tile starts 0.15 s after the one before, the last at 0.75 s, so the pulse runs
        // through the cluster as a wave.
        engine::TweenScale(hex, 1.06f, 1.2f)
            .SetDelay(0.15f * static_cast<float>(i))
            .SetEase(engine::Ease::InOutQuad)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
    engine::Node& banner = UiBuild::Banner(logo, {520, 120}, {0, -130}, UiBuild::DANGER);
    UiBuild::Label(banner, "TESSARA", 64, {420, 90}, {0, 8}, UiBuild::TEXT_LIGHT, true)
        .SetOutline(engine::Text::Effect{{0.35f, 0.08f, 0.06f, 0.8f}, {2, -2}});

    // Play.
    auto& play = UiBuild::ButtonWithLabel(
        root, "PLAY", {380, 140}, {0, -90}, UiBuild::SUCCESS, [&screen] { screen.OnPlayButtonClicked(); },
        64);
    play.GetNode().SetName("ButtonPlay");
    // Initialize uses this reference to put the translated text on the label.
    screen.playButton = &play.GetNode();
    engine::TweenScale(play.GetNode(), 1.04f, 0.8f)
        .SetEase(engine::Ease::InOutQuad)
        .SetLoops(-1, engine::LoopType::Yoyo);

    // Rotate mode, with its "new" marker.
    auto& rotate = UiBuild::ButtonWithLabel(
        root, "ROTATE MODE", {380, 96}, {0, -240}, UiBuild::PRIMARY,
        [&screen] { screen.OnRotateModeButtonClicked(); }, 36);
    rotate.GetNode().SetName("ButtonRotateMode");
    // The label is narrowed to leave room on both sides. Measured from the button's centre it
    // spans -128 to 88, between the icon, which ends at -134, and the marker, which starts at 104.
    // Wrapping is switched off to keep the two words on one line.
    if (engine::Node* label = rotate.GetNode().FindChild("ButtonLabel")) {
        label->SetSizeDelta({216, 80});
        label->SetAnchoredPosition({-20, 4});
        if (auto* text = label->GetComponent<engine::Text>()) text->SetWrap(false);
    }
    UiBuild::Icon(rotate.GetNode(), "icon_rotate", {52, 52}, {-160, 4}).SetRaycastTarget(false);
    screen.rotateModeButton = &rotate.GetNode();
    // Inside the button's right end, so that even at its largest pulse it stays on the button.
    engine::Node& alert = UiBuild::Place(rotate.GetNode().CreateChild("NewMarker"), {72, 36}, {140, 4});
    auto& alertImage = alert.AddComponent<engine::Image>();
    alertImage.SetSprite("bar");
    alertImage.SetColor(UiBuild::DANGER);
    alertImage.SetRaycastTarget(false);
    UiBuild::Label(alert, "NEW", 22, {64, 32}, {0, 1}, UiBuild::TEXT_LIGHT, true);
    // At a scale of 1.12 the 72 wide marker grows to about 81 and reaches from about 100 to 180;
    // the button ends at 190 and the label at 88, so it touches neither.
    engine::TweenScale(alert, 1.12f, 0.5f).SetLoops(-1, engine::LoopType::Yoyo);
    screen.rotateModeClickAlert = &alert;

    // Left side: the daily gift and the starter pack slide in.
    screen.dailyRewardRect = &SideButton(root, "DailyReward", "icon_gift", "Daily Gift", {-278, 40},
                                         UiBuild::ACCENT, [&screen] { screen.OnDailyRewardPopupClicked(); });
    screen.starterPackRect = &SideButton(root, "StarterPack", "icon_crown", "Starter Pack", {-278, -150},
                                         UiBuild::DANGER, [&screen] { screen.OnStarterPackButtonClicked(); });
    // Right side: quests, daily missions, the subscription.
    SideButton(root, "Quest", "icon_quest", "Quests", {278, 40}, UiBuild::SUCCESS,
               [&screen] { screen.OnQuestClicked(); });
    SideButton(root, "DailyMission", "icon_calendar", "Missions", {278, -150}, UiBuild::PRIMARY,
               [&screen] { screen.OnDailyMissionPopupClicked(); });
    engine::Node& subscribe =
        SideButton(root, "Subscribe", "icon_no_ads", "VIP", {278, -340}, UiBuild::SECONDARY, {});
    // The subscription button is the one home button without the click sound.
    if (auto* button = subscribe.FindChild("Button")->GetComponent<engine::Button>()) {
        // Clears what IconButton attached, the click sound included; the screen's own handler
        // therefore has to be added after this line.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([&screen] { screen.OnSubscribeButtonClicked(); });
    }
    HomeBadges::Attach(screen);
    return screen;
}

void MainScreen::Start() {
    // Quests count from the first level on, whether or not the scene put the manager up itself.
    QuestManager::Instance().Listen();
    // The resting x of each panel, which SlideIn needs as its target because it moves the panel
    // away first. Build places both at -278.
    if (auto* n = starterPackRect.Get()) xS = n->AnchoredPosition().x;
    if (auto* n = dailyRewardRect.Get()) xD = n->AnchoredPosition().x;
    UpdateRotateAlert();
}

void MainScreen::Initialize() {
    Screen::Initialize();
    // The texts arrive with the tables, after the screen was built.
    if (engine::Node* play = playButton.Get())
        if (engine::Node* label = play->FindChild("ButtonLabel"))
            if (auto* text = label->GetComponent<engine::Text>())
                text->SetText(GameText::Text("HOME_PLAY", "PLAY"));
}

void MainScreen::OnShowing() {
    // The side positions are read before the first slide moves them away.
    if (xS == 0)
        if (auto* n = starterPackRect.Get()) xS = n->AnchoredPosition().x;
    // Zero stands for "not read yet", so a panel whose resting place really is x = 0 would be read
    // again at each showing.
    if (xD == 0)
        if (auto* n = dailyRewardRect.Get()) xD = n->AnchoredPosition().x;
    UpdateStarterPackButton();
    // The gift starts 0.1 s after the starter pack (0.4 s against 0.3 s), so the two panels arrive
    // one after the other.
    if (auto* n = dailyRewardRect.Get()) SlideIn(*n, xD, 0.4f);
    UpdateRotateAlert();
    UpdateSubscribeButton();
}

void MainScreen::UpdateSubscribeButton() {
    // Found by the name given in Build; if the two names differ, this method quietly does nothing.
    engine::Node* vip = GetNode().FindChild("Subscribe");
    if (!vip) return;
    // Shown only while the subscription is offered, with the subscriber's state on it.
    const bool offered = GameOptions::GetOptionValue(GameOptions::SHOP_SUBS_ON, 0) == 1;
    // The option falls back to 0, so without a value for it the button stays hidden.
    vip->SetActive(offered);
    if (offered) SubscriptionHelper::ShowButtonState(*vip);
}

void MainScreen::SlideIn(engine::Node& panel, float restX, float delay) {
    // A slide still running from an earlier showing would pull the panel along against the new
    // one, so it is stopped first.
    engine::KillTweens(panel);
    panel.SetAnchoredPosition({OFF_SCREEN_X, panel.AnchoredPosition().y});
    // The panel waits off screen during the delay. OutBack carries it slightly past restX before
    // it settles there.
    engine::TweenAnchoredX(panel, restX, 0.5f).SetDelay(delay).SetEase(engine::Ease::OutBack);
}

void MainScreen::UpdateStarterPackButton() {
    engine::Node* n = starterPackRect.Get();
    if (!n) return;
    // Asked anew at each showing and after the starter pack popup closes. If the pack is still on
    // offer the panel slides in again, otherwise it is hidden.
    const bool visible = PlayerDataManager::Instance().IsStarterPackValidate();
    n->SetActive(visible);
    if (visible) SlideIn(*n, xS, 0.3f);
}

// The marker shows until the rotate mode is enabled for this player.
void MainScreen::UpdateRotateAlert() {
    if (auto* a = rotateModeClickAlert.Get())
        a->SetActive(!PlayerDataManager::Instance().RotateModeEnabled());
}

void MainScreen::OnPlayButtonClicked() {
    if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("bundle");
}

void MainScreen::OnDailyMissionPopupClicked() {
    Plover::PopupManager::Instance().Show(GamePopup::PopupDailyMission, {}, {});
}

void MainScreen::OnDailyRewardPopupClicked() {
    Plover::PopupManager::Instance().Show(GamePopup::PopupDailyReward, {false}, {});
}

void MainScreen::OnQuestClicked() {
    Plover::PopupManager::Instance().Show(GamePopup::PopupQuest, {}, {});
}

void MainScreen::OnRatingButtonClicked() {
    Plover::PopupManager::Instance().Show(GamePopup::PopupRating, {}, {});
}

void MainScreen::OnStarterPackButtonClicked() {
    engine::Weak<MainScreen> self(this);
    Plover::PopupManager::Instance().Show(GamePopup::PopupStarterPack, {}, [self](bool, const EventData&) {
        if (MainScreen* s = self.Get()) s->UpdateStarterPackButton();
    });
}

void MainScreen::OnSubscribeButtonClicked() {
    // The same test that shows the button, made again at the tap because the option may have
    // changed since the screen was last refreshed.
    if (GameOptions::GetOptionValue(GameOptions::SHOP_SUBS_ON, 0) != 1) return;
    engine::Weak<MainScreen> self(this);
    Plover::PopupManager::Instance().Show(GamePopup::PopupSubscribe, {}, [self](bool, const EventData&) {
        if (MainScreen* screen = self.Get()) screen->UpdateSubscribeButton();
    });
}

void MainScreen::OnLeaderBoardButtonClicked() {
    // The loading cover goes up before anything else. This method takes it down itself only when
    // there is no game manager to carry on.
    UIManager::Instance().ShowLoading();
    GameManager* game = GameManager::Instance();
    if (!game) {
        UIManager::Instance().HideLoading();
        return;
    }
    if (game->gameServices.signedIn) {
        game->OnShowLeaderBoard();
    } else {
        // Signing in can take a while, so the callback asks for the game manager again instead of
        // keeping the pointer from above.
        game->OnLogin([] {
            if (GameManager* g = GameManager::Instance()) g->OnShowLeaderBoard();
        });
    }
}

void MainScreen::OnRotateModeButtonClicked() {
    if (PlayerDataManager::Instance().RotateModeEnabled()) {
        // Sent before the screen is shown, so listeners can switch to the rotate bundle first.
        GameEventManager::Send(GameEvents::SHOW_ROTATE_BUNDLE);
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("bundle");
        return;
    }
    engine::Weak<MainScreen> self(this);
    Plover::PopupManager::Instance().Show(GamePopup::PopupPurchaseRotateMode, {},
                                          [self](bool, const EventData&) {
                                              // Only the marker needs this screen; the steps after
                                              // it go through the managers and run even if the
                                              // screen is gone.
                                              if (MainScreen* s = self.Get()) s->UpdateRotateAlert();
                                              GameManager* game = GameManager::Instance();
                                              // Stays null without a game manager, and then no
                                              // pack is announced.
                                              PackInfo* pack = game ? game->GetPackDataById("11") : nullptr;
                                              GameEventManager::Send(GameEvents::SHOW_ROTATE_BUNDLE);
                                              // The pack is announced before "pack_levels" is
                                              // shown, so a listener knows it by the time that
                                              // screen appears.
                                              if (pack) GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
                                              if (ScreenManager* screens = ScreenManager::Instance()) {
                                                  screens->Show("bundle");
                                                  screens->Show("pack_levels");
                                              }
                                          });
}
