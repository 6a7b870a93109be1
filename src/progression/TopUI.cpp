/*
 * Builds the bar over the game's screens and keeps it current from events on the game's event bus.
 * Coin and star counters are re-read from the player data and the level session when an event
 * arrives, while coin events launch coins that fly between the coin counter and a screen point.
 * Cleared quests go into a list that one coroutine works through, sliding a single notice in and
 * out; a click on the notice ends that coroutine and empties the list. A button for the rotate
 * mode tutorial appears while a level of a rotate pack is set up.
 */
#include "progression/TopUI.h"

#include "board/EffectsCoinCounter.h"

#include "board/EffectManager.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "progression/GameManager.h"
#include "server/GameDataLoader.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"
#include "shell/UiBuild.h"

namespace {

// Measured from the notice's holder, which sits 200 below the top edge: the notice's anchor point
// ends up 500 - 200 = 300 above the screen, more than its height of 130.
constexpr float NOTICE_HIDDEN_Y = 500.0f;

// A rounded counter: icon on the left, value on the right.
engine::Text& Counter(engine::Node& parent, const std::string& name, const std::string& icon,
                      engine::Vec2 position) {
    engine::Node& pill = UiBuild::Place(parent.CreateChild(name), {210, 74}, position);
    auto& bg = pill.AddComponent<engine::Image>();
    bg.SetSprite("bar");
    bg.SetColor({0.05f, 0.08f, 0.18f, 0.55f});
    bg.SetRaycastTarget(false);
    // Measured from the pill's centre, the icon spans -102 to -36 and the value's box -32 to 92,
    // so they stay apart inside the pill's -105 to 105.
    UiBuild::Icon(pill, icon, {66, 66}, {-69, 0}, icon == "icon_star" ? UiBuild::GOLD : UiBuild::TEXT_LIGHT)
        .SetRaycastTarget(false);
    engine::Text& value = UiBuild::Label(pill, "0", 40, {124, 64}, {30, 0}, UiBuild::TEXT_LIGHT, true);
    value.GetNode().SetName("Value");
    return value;
}

}  // namespace

TopUI& TopUI::Build(engine::Node& parent) {
    engine::Node& root = parent.CreateChild("TopUI");
    root.Stretch();
    TopUI& bar = root.AddComponent<TopUI>();

    // The strip along the top edge, below the notch; its parts are placed from its centre line.
    engine::Node& strip = root.CreateChild("Strip");
    // Anchored to both top corners with a width delta of 0, the strip takes its parent's width;
    // the pivot on its top edge makes the offset below push it down by exactly the notch.
    strip.SetAnchors({0, 1}, {1, 1});
    strip.SetPivot({0.5f, 1});
    strip.SetSizeDelta({0, UiBuild::Bands::TOP_BAR});
    strip.SetAnchoredPosition({0, -UiBuild::Bands::NOTCH});

    bar.coinText = &Counter(strip, "Coins", "icon_coin", {-230, 0});
    bar.starText = &Counter(strip, "Stars", "icon_star", {230, 0});
    // Found by path, so it depends on the node name passed to Counter and on the icon's node being
    // named after its sprite.
    bar.coinSpawnPoint = strip.Find("Coins/icon_coin");

    auto& tutorial = UiBuild::IconButton(strip, "icon_rotate", {92, 92}, {0, 0}, UiBuild::ACCENT,
                                         [&bar] { bar.OnTutorialRotateModeButtonClicked(); });
    tutorial.GetNode().SetName("RotateTutorialButton");
    bar.rotateModeTutorialButton = &tutorial.GetNode();

    // The quest notice rests below the strip and hides above the screen.
    engine::Node& holder = root.CreateChild("QuestNoticeHolder");
    holder.SetAnchor({0.5f, 1});
    holder.SetSizeDelta({0, 0});
    // The holder is a sizeless point that never moves. The notice slides relative to it and rests
    // at offset 0.
    holder.SetAnchoredPosition({0, -200});
    engine::Node& notice = UiBuild::Panel(holder, {600, 130}, {0, 0}, UiBuild::PANEL);
    notice.SetName("QuestNotice");
    UiBuild::Icon(notice, "icon_quest", {84, 84}, {-240, 0}, UiBuild::SUCCESS);
    bar.questNoticeTitle = &UiBuild::Label(notice, "", 34, {440, 50}, {40, 22}, UiBuild::TEXT_DARK, true);
    bar.questNoticeDesc =
        &UiBuild::Label(notice, "Quest cleared!", 26, {440, 40}, {40, -26}, UiBuild::SECONDARY);
    UiBuild::MakeButton(notice, [&bar] { bar.OnQuestCompleteNoticeClicked(); });
    bar.questNoticeRect = &notice;
    // The panel's shadow belongs to the notice: move it inside so both slide together.
    if (engine::Node* shadow = holder.FindChild("PanelShadow")) {
        shadow->SetParent(&notice, true);
        shadow->SetAsFirstSibling();
        if (auto* img = shadow->GetComponent<engine::Image>()) img->SetEnabled(false);
    }
    notice.SetActive(false);

    engine::Node& coins = root.CreateChild("CoinLayer");
    coins.Stretch();
    bar.coinLayer = &coins;
    return bar;
}

namespace {

// Calls f with each event the bar follows.
template <class F>
void ForEachEvent(F&& f) {
    // Start and OnDestroy both walk this list, so what is registered is also unregistered. An
    // event added here needs its own branch in OnEvent, or it arrives and is ignored.
    f(GameEvents::GET_COIN);
    f(GameEvents::GET_STAR);
    f(GameEvents::QUEST_CLEAR);
    f(GameEvents::SETUP_GAME_AREA_FINISHED);
    f(GameEvents::LEVEL_EXIT);
    f(GameEvents::COIN_EFFECT);
    f(PopupItemCollect::COINS_COLLECTED);
}

}  // namespace

void TopUI::Start() {
    ForEachEvent([this](const auto& id) { GameEventManager::Listen(id, EventHandler::Bind(this, &TopUI::OnEvent)); });
    UpdateUI();
    if (auto* b = rotateModeTutorialButton.Get()) b->SetActive(false);
}

void TopUI::OnDestroy() {
    // The bus may already be gone when the scene is torn down.
    if (GameEventManager* bus = GameEventManager::Instance())
        ForEachEvent([this, bus](const auto& id) { bus->UnRegisterEventHandler(id, EventHandler::Bind(this, &TopUI::OnEvent)); });
}

void TopUI::OnEvent(const std::string& eventId, const EventData& data) {
    if (eventId == GameEvents::GET_COIN.name || eventId == GameEvents::GET_STAR.name) {
        UpdateUI();
    } else if (eventId == GameEvents::QUEST_CLEAR.name) {
        if (!data.empty()) OnClearQuest(data[0].Get<int>());
    } else if (eventId == GameEvents::SETUP_GAME_AREA_FINISHED.name || eventId == GameEvents::LEVEL_EXIT.name) {
        OnSetupGameArea(eventId);
    } else if (eventId == GameEvents::COIN_EFFECT.name) {
        // Both coin events carry the count first and the screen point second; shorter data is
        // ignored.
        if (data.size() >= 2) OnEventCoinEffect(data[0].Get<int>(), data[1].Get<engine::Vec2>());
    } else if (eventId == PopupItemCollect::COINS_COLLECTED.name) {
        if (data.size() >= 2) OnCollectCoins(data[0].Get<int>(), data[1].Get<engine::Vec2>());
    }
}

void TopUI::UpdateUI() {
    // A rising balance counts up as the coins land; a falling one shows at once.
    if (auto* t = coinText.Get()) CoinCounter::On(*t).CountTo(PlayerDataManager::Instance().Coin());
    GameManager* game = GameManager::Instance();
    // Stars are not a stored balance: the figure is the number of completed levels, or 0 without a
    // level session.
    if (auto* t = starText.Get()) t->SetText(std::to_string(game ? game->GetNumTotalCompletedLevels() : 0));
}

void TopUI::OnSetupGameArea(const std::string& eventId) {
    engine::Node* button = rotateModeTutorialButton.Get();
    if (!button) return;
    if (eventId == GameEvents::LEVEL_EXIT.name) {
        button->SetActive(false);
        return;
    }
    GameManager* game = GameManager::Instance();
    const bool rotatePack = game && game->ActivePackInfo && game->ActivePackInfo->IsRotateModePack;
    // Returning here leaves the button as it was; hiding it at the end of a level is left to
    // LEVEL_EXIT.
    if (!PlayerDataManager::Instance().RotateModeEnabled() || !rotatePack) return;
    button->SetActive(true);
    engine::Prefs& prefs = engine::App::Current().GetPrefs();
    if (prefs.GetInt("rotate_mode_first", 0) == 0) {
        // The mark is stored before the popup opens, so the tutorial opens by itself only once;
        // later it takes a press of the button.
        prefs.SetInt("rotate_mode_first", 1);
        SoundManager::PlayEffect("btn-click");
        OpenRotateTutorial();
    }
}

void TopUI::OnTutorialRotateModeButtonClicked() {
    // The button itself plays the click.
    OpenRotateTutorial();
}

void TopUI::OpenRotateTutorial() {
    if (auto* b = rotateModeTutorialButton.Get()) b->SetActive(false);
    // The popup's callback may run after the bar is gone, so it holds a weak reference. It brings
    // the button back whatever result the popup reports.
    engine::Weak<TopUI> self(this);
    Plover::PopupManager::Instance().Show(GamePopup::PopupTutorialRotateMode, {},
                                          [self](bool, const EventData&) {
                                              if (TopUI* bar = self.Get())
                                                  if (auto* b = bar->rotateModeTutorialButton.Get())
                                                      b->SetActive(true);
                                          });
}

void TopUI::OnEventCoinEffect(int count, engine::Vec2 screenPoint) {
    engine::Node* layer = coinLayer.Get();
    engine::Node* spawn = coinSpawnPoint.Get();
    if (count <= 0 || !layer || !spawn) return;
    // Coins leave the counter for the given point. Both ends are converted to the coin layer's
    // local space, where the flight is animated.
    FlyCoins(count, layer->WorldToLocal(spawn->Position()), layer->ScreenToLocal(screenPoint));
}

void TopUI::OnCollectCoins(int count, engine::Vec2 screenPoint) {
    engine::Node* layer = coinLayer.Get();
    engine::Node* spawn = coinSpawnPoint.Get();
    if (count <= 0 || !layer || !spawn) return;
    // The reverse flight, from the given point into the counter, with a sound at each landing.
    FlyCoins(count, layer->ScreenToLocal(screenPoint), layer->WorldToLocal(spawn->Position()), true);
    // The first coin starts without delay and needs 0.2 to 0.26 seconds, so the counter is held
    // back at first instead of rising before a coin arrives.
    if (auto* t = coinText.Get()) CoinCounter::On(*t).HoldFor(COIN_FIRST_LANDING);
}

void TopUI::FlyCoins(int count, engine::Vec2 start, engine::Vec2 target, bool intoBalance) {
    engine::Node* layer = coinLayer.Get();
    if (!layer) return;
    engine::Random& random = engine::App::Current().GetRandom();
    EffectManager* effects = EffectManager::Instance();
    for (int i = 0; i < count; ++i) {
        // Without an effect manager, or when it has no coin to give, a plain image node is built
        // instead. The pooled flag remembers which kind it is, as the two are disposed of
        // differently.
        engine::Node* effect = effects ? effects->CreateEffect("EffCoin") : nullptr;
        const bool pooled = effect != nullptr;
        if (pooled) {
            effect->SetParent(layer, false);
        } else {
            effect = &UiBuild::Place(layer->CreateChild("EffCoin"), {64, 64}, start);
            effect->SetDecoration(true);
            auto& img = effect->AddComponent<engine::Image>();
            img.SetSprite("coin");
            img.SetRaycastTarget(false);
        }
        engine::Node& coin = *effect;
        // Set for both kinds, since a reused node may still have the scale, anchor and position of
        // its last flight.
        coin.SetLocalScale(1.0f);
        coin.SetAnchor({0.5f, 0.5f});
        coin.SetAnchoredPosition(start);
        // The random step is multiplied by the index, so the spread grows: coin 1 waits 0.05 to
        // 0.07 seconds, coin 10 waits 0.5 to 0.7. From coin 3 on (up to 0.21) the next one (from
        // 0.20) can start first.
        const float delay = static_cast<float>(i) * random.Range(0.05f, 0.07f);
        const float time = random.Range(0.2f, 0.26f);
        engine::Weak<engine::Node> weak(&coin);
        engine::TweenAnchoredPosition(coin, target, time)
            .SetEase(engine::Ease::OutQuad)
            .SetDelay(delay)
            .OnComplete([weak, pooled, intoBalance] {
                if (intoBalance) SoundManager::PlayEffect("coin");
                engine::Node* n = weak.Get();
                if (!n) return;
                // The manager is looked up again on landing because it may have gone during the
                // flight; a pooled coin is then destroyed like a built one.
                if (EffectManager* fx = EffectManager::Instance(); pooled && fx)
                    fx->ClearEffect("EffCoin", *n);
                else
                    n->Destroy();
            });
    }
}

// Counts the layer's children, leaving out inactive ones and those already being destroyed, which
// can still be listed.
int TopUI::FlyingCoins() const {
    int n = 0;
    if (engine::Node* layer = coinLayer.Get())
        for (std::size_t i = 0; i < layer->ChildCount(); ++i)
            n += !layer->Child(i).IsDestroying() && layer->Child(i).ActiveSelf();
    return n;
}

void TopUI::OnClearQuest(int questId) {
    clearedQuestId.push_back(questId);
    // An id stays in the list while it is shown, so a size of 1 means no notice was running. Later
    // ids are picked up by the running coroutine, and a second one never competes for the same
    // node.
    if (clearedQuestId.size() == 1) noticeRoutine = StartRoutine(QuestNotice());
}

engine::Routine TopUI::QuestNotice() {
    engine::Node* notice = questNoticeRect.Get();
    if (!notice) co_return;
    notice->SetActive(true);
    // Whatever position the notice has now becomes its rest position, so it has to be at rest when
    // a run begins; the normal end and the click both put it back there.
    origin = notice->AnchoredPosition();
    while (!clearedQuestId.empty()) {
        // The newest id goes first: if 7 and 9 arrive while 5 is shown, 9 follows and then 7.
        const int qid = clearedQuestId.back();
        // Stays empty for an id without a quest row; the notice then shows with a blank title.
        std::string name;
        for (const auto& q : GameDataLoader::questRows())
            if (q.qid == qid) {
                name = q.name;
                break;
            }
        if (auto* t = questNoticeTitle.Get()) t->SetText(name);
        notice->SetAnchoredPosition({origin.x, NOTICE_HIDDEN_Y});
        engine::TweenAnchoredY(*notice, origin.y, 0.4f).SetEase(engine::Ease::OutBack);
        // Slide-in plus 4 seconds of reading time; with the slide-out and a 1 second gap, one
        // quest takes 5.8 seconds.
        co_await engine::Seconds(0.4 + 4.0);
        engine::TweenAnchoredY(*notice, NOTICE_HIDDEN_Y, 0.4f).SetEase(engine::Ease::InBack);
        co_await engine::Seconds(0.4 + 1.0);
        // No frame passes between this and the next jump to the hidden position or the
        // deactivation, so the notice does not flash at its rest position.
        notice->SetAnchoredPosition(origin);
        // The shown id is the most recent one at the time it was taken.
        for (auto it = clearedQuestId.rbegin(); it != clearedQuestId.rend(); ++it)
            if (*it == qid) {
                // Newer ids may have been added behind the shown one during the waits, so it is
                // searched for instead of popped. Only one match goes: a quest reported twice is
                // shown twice. The base of the next reverse iterator points at the matched element
                // itself.
                clearedQuestId.erase(std::next(it).base());
                break;
            }
    }
    notice->SetActive(false);
}

void TopUI::OnQuestCompleteNoticeClicked() {
    Plover::PopupManager::Instance().Show(GamePopup::PopupQuest, {}, {});
    if (engine::Node* notice = questNoticeRect.Get()) {
        // A slide still in progress would pull against the one started below.
        engine::KillTweens(*notice);
        engine::Weak<engine::Node> weak(notice);
        // Copied so that the callback does not need the bar to be alive.
        const engine::Vec2 rest = origin;
        engine::TweenAnchoredY(*notice, NOTICE_HIDDEN_Y, 0.4f)
            .SetEase(engine::Ease::InBack)
            .OnComplete([weak, rest] {
                if (engine::Node* n = weak.Get()) {
                    n->SetAnchoredPosition(rest);
                    n->SetActive(false);
                }
            });
    }
    // Otherwise the coroutine would wake from its wait and move the notice again.
    StopRoutine(noticeRoutine);
    // The stopped coroutine never removes its id. Left in place, it would keep the size from being
    // 1 at the next cleared quest, and no notice would start again. Quests still waiting are
    // dropped too.
    clearedQuestId.clear();
}
