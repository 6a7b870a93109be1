/*
 * Builds the button bar at the bottom of the screen and decides which buttons each screen shows.
 * Build creates all the buttons once; after Start, screen events from the bus lead to
 * OnShowScreen, which shows, hides and moves them. Several buttons share a slot, so their
 * visibility and positions have to be changed together. Clicks pass through one guard that drops
 * them while a level completion runs. The hint button carries two badges, price and stock, of
 * which UpdateHintDisplay shows one.
 */
#include "progression/BottomUI.h"

#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/HintPayment.h"
#include "economy/PlayerDataManager.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "progression/GameManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/UiBuild.h"

namespace {

constexpr float BUTTON_SIZE = 124.0f;

// From the final drop until the level-complete popup is open the solved level is finishing: no
// button of the bar may leave, reset or hint it then (a second solve would count it twice).
bool LevelFinishing() {
    const GameManager* game = GameManager::Instance();
    // Without a game manager nothing can be finishing, so clicks go through.
    return game && game->IsCompletionRunning();
}

engine::Node& BarButton(engine::Node& strip, const std::string& name, const std::string& icon, float x,
                        engine::Color color, std::function<void()> onClick) {
    // The guard asks at the moment of the click, not when the bar is built, so one wrapper covers
    // the whole life of the button.
    auto guarded = [onClick = std::move(onClick)] {
        if (!LevelFinishing()) onClick();
    };
    auto& button = UiBuild::IconButton(strip, icon, {BUTTON_SIZE, BUTTON_SIZE}, {x, 0}, color, std::move(guarded));
    // AutoPlayer reports this name when the button lies over a piece's home spot.
    button.GetNode().SetName(name);
    return button.GetNode();
}

// A small badge along the hint button's lower edge, inside the button.
engine::Node& Badge(engine::Node& button, const std::string& name, engine::Color color, engine::Vec2 size,
                    engine::Vec2 position, engine::Weak<engine::Text>& text, bool coin) {
    engine::Node& badge = UiBuild::Place(button.CreateChild(name), size, position);
    auto& bg = badge.AddComponent<engine::Image>();
    bg.SetSprite("bar");
    bg.SetColor(color);
    // The badge lies on top of the hint button, so its background must not catch the press meant
    // for the button.
    bg.SetRaycastTarget(false);
    // The coin's centre sits 20 in from the left edge: for a badge 96 wide, x is -48 + 20 = -28.
    if (coin) UiBuild::Icon(badge, "icon_coin", {30, 30}, {-size.x / 2 + 20, 1}).SetRaycastTarget(false);
    // The label gives up room to the coin: 96 wide leaves 66 for the text, shifted 12 to the
    // right; without a coin, 56 leaves 48, centred. The link handed back through text lets
    // UpdateHintDisplay fill it later.
    text = &UiBuild::Label(badge, "", 24, {size.x - (coin ? 30.0f : 8.0f), size.y}, {coin ? 12.0f : 0.0f, 1},
                           UiBuild::TEXT_LIGHT, true);
    return badge;
}

}  // namespace

BottomUI& BottomUI::Build(engine::Node& parent) {
    engine::Node& root = parent.CreateChild("BottomUI");
    root.Stretch();
    BottomUI& bar = root.AddComponent<BottomUI>();

    engine::Node& strip = root.CreateChild("Strip");
    // Positions count from the middle of the bottom edge. The slots at -270, -90, 90 and 270 are
    // 180 apart, so buttons 124 wide leave gaps of 56.
    strip.SetAnchor({0.5f, 0});
    strip.SetSizeDelta({720, UiBuild::Bands::BOTTOM_BAR});
    strip.SetAnchoredPosition({0, UiBuild::Bands::BOTTOM_BAR_CENTRE});

    // The callbacks hold this weak link and look the bar up on each click, so they do not reach
    // into a bar that is gone.
    engine::Weak<BottomUI> self(&bar);
    bar.backButton = &BarButton(strip, "ButtonBack", "icon_back", -270, UiBuild::SECONDARY, [] {
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Back();
    });
    // Starts in the same slot as the back button; OnShowScreen moves it aside on screens other
    // than the home screen.
    bar.settingsButton = &BarButton(strip, "ButtonSettings", "icon_settings", -270, UiBuild::SECONDARY, [] {
        Plover::PopupManager::Instance().Show(GamePopup::PopupSettings, {}, {});
    });
    bar.shopButton = &BarButton(strip, "ButtonShop", "icon_shop", -90, UiBuild::SUCCESS,
                                [] { Plover::PopupManager::Instance().Show(GamePopup::PopupShop, {}, {}); });
    // A handler set in onResetClicked replaces the LEVEL_RESET event; the two are not both used
    // for one click.
    bar.buttonReset = &BarButton(strip, "ButtonReset", "icon_reset", 90, UiBuild::PRIMARY, [self] {
        BottomUI* b = self.Get();
        if (b && b->onResetClicked)
            b->onResetClicked();
        else
            GameEventManager::Send(GameEvents::LEVEL_RESET);
    });
    // Unlike reset and rating, this button has no fallback: without a handler the click does
    // nothing. The leaderboard button works the same way.
    bar.buttonHint = &BarButton(strip, "ButtonHint", "icon_hint", 270, UiBuild::ACCENT, [self] {
        if (BottomUI* b = self.Get(); b && b->onHintClicked) b->onHintClicked();
    });
    bar.buttonLeaderBoard =
        &BarButton(strip, "ButtonLeaderBoard", "icon_leaderboard", 90, UiBuild::PRIMARY, [self] {
            if (BottomUI* b = self.Get(); b && b->onLeaderBoardClicked) b->onLeaderBoardClicked();
        });
    bar.buttonRating = &BarButton(strip, "ButtonRating", "icon_rating", 270, UiBuild::ACCENT, [self] {
        BottomUI* b = self.Get();
        if (b && b->onRatingClicked)
            b->onRatingClicked();
        else
            Plover::PopupManager::Instance().Show(GamePopup::PopupRating, {}, {});
    });
    // The hint's price or stock sits in the button's lower part, its icon above it.
    if (engine::Node* icon = bar.buttonHint->FindChild("icon_hint")) UiBuild::Place(*icon, {54, 54}, {0, 16});
    // Both badges take the same place. At height 34 around y = -34 they span -51 to -17, while the
    // icon, 54 high around 16, spans -11 to 43, so they stay clear of each other.
    bar.hintCoinRect = &Badge(*bar.buttonHint, "HintPrice", UiBuild::TEXT_DARK.WithAlpha(0.85f), {96, 34},
                              {0, -34}, bar.hintCointText, true);
    bar.hintAmountRect =
        &Badge(*bar.buttonHint, "HintAmount", UiBuild::DANGER, {56, 34}, {0, -34}, bar.hintAmountText, false);
    return bar;
}

void BottomUI::Start() {
    // Both events go to OnEvent, which tells them apart by id. Listening begins before the current
    // screen is read below.
    GameEventManager::Listen(ScreenManager::SCREEN_SHOW, EventHandler::Bind(this, &BottomUI::OnEvent));
    GameEventManager::Listen(GameEvents::GET_COIN, EventHandler::Bind(this, &BottomUI::OnEvent));
    // A screen shown before the bar started listening (a one-level run shows the game at once).
    const ScreenManager* screens = ScreenManager::Instance();
    const std::string shown = screens ? screens->CurrentScreenId() : std::string();
    // An empty id, also the result when there is no screen manager, is treated as the home screen,
    // so the bar has a defined layout from the start.
    OnShowScreen(shown.empty() ? "main" : shown);
}

void BottomUI::OnDestroy() {
    // The bus may be gone first at shutdown, hence the test. While it lives, the handlers bound to
    // this object must be removed before the bar goes, with the same bindings that Start used.
    if (GameEventManager* bus = GameEventManager::Instance()) {
        bus->UnRegisterEventHandler(ScreenManager::SCREEN_SHOW, EventHandler::Bind(this, &BottomUI::OnEvent));
        bus->UnRegisterEventHandler(GameEvents::GET_COIN, EventHandler::Bind(this, &BottomUI::OnEvent));
    }
}

void BottomUI::OnEvent(const std::string& eventId, const EventData& data) {
    // The screen id is the first value of the event. The empty test guards data[0]; a screen event
    // without data changes nothing.
    if (eventId == ScreenManager::SCREEN_SHOW.name && !data.empty())
        OnShowScreen(data[0].Get<std::string>());
    else if (eventId == GameEvents::GET_COIN.name)
        OnCoinChanged();
}

void BottomUI::OnShowScreen(const std::string& screenId) {
    currentScreenId = screenId;
    const bool main = screenId == "main";
    const bool game = screenId == "game";
    auto show = [](engine::Weak<engine::Node>& shownNode, bool visible) {
        if (engine::Node* n = shownNode.Get()) n->SetActive(visible);
    };
    // With resetOnly on the game screen, back, settings and hint are hidden here, and shop,
    // leaderboard and rating are off there anyway, so reset stands alone in the middle.
    show(backButton, !main && !resetOnly);
    show(settingsButton, (main || game) && !resetOnly);
    // On the home screen the back button is hidden and settings takes its slot at -270; elsewhere
    // it moves to -90, which the shop leaves free.
    if (engine::Node* s = settingsButton.Get()) s->SetAnchoredPosition({main ? -270.0f : -90.0f, 0});
    show(shopButton, !game);
    // Off the home screen the shop takes the far right, where the home screen keeps the rating.
    if (engine::Node* s = shopButton.Get()) s->SetAnchoredPosition({main ? -90.0f : 270.0f, 0});
    show(buttonHint, game && !resetOnly);
    show(buttonReset, game);
    if (engine::Node* r = buttonReset.Get()) r->SetAnchoredPosition({resetOnly ? 0.0f : 90.0f, 0});
    show(buttonLeaderBoard, main);
    show(buttonRating, main);
    // Needed on each entry, because OnCoinChanged ignores coins gained while another screen was
    // up.
    if (game) UpdateHintDisplay();
}

void BottomUI::OnCoinChanged() {
    if (currentScreenId == "game") UpdateHintDisplay();
}

void BottomUI::UpdateHintDisplay() {
    const int hints = PlayerDataManager::Instance().GetItemAmount(ItemType::Hint);
    engine::Node* amount = hintAmountRect.Get();
    engine::Node* price = hintCoinRect.Get();
    // The stock comes before the price: 3 hints show the amount badge with "3". At zero or below
    // the price badge takes its place, and a price of 50 would read "x50".
    if (hints <= 0) {
        if (amount) amount->SetActive(false);
        if (price) price->SetActive(true);
        if (auto* t = hintCointText.Get())
            t->SetText("x" + std::to_string(HintPayment::HintPrice()));
    } else {
        if (amount) amount->SetActive(true);
        if (price) price->SetActive(false);
        if (auto* t = hintAmountText.Get()) t->SetText(std::to_string(hints));
    }
}
