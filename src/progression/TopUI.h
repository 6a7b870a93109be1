#pragma once

#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Vec2.h"
#include "shell/EventArg.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

// The bar at the top of every screen: the coin balance and the completed-level count (stars),
// coins flying from the balance when coins are spent and into it when a reward brings some, the
// sliding notice of cleared quests and the rotate-mode tutorial button in rotate-mode levels. It
// reacts to bus events; the item-collect popup hands it the coins it credited.
class TopUI : public engine::Behaviour {
public:
    // When the first coin of a flight reaches the balance at the latest.
    static constexpr float COIN_FIRST_LANDING = 0.26f;

    engine::Weak<engine::Text> coinText;
    engine::Weak<engine::Text> starText;
    engine::Weak<engine::Node> questNoticeRect;
    engine::Weak<engine::Text> questNoticeTitle;
    engine::Weak<engine::Text> questNoticeDesc;
    engine::Weak<engine::Node> rotateModeTutorialButton;
    engine::Weak<engine::Node> coinSpawnPoint;
    std::vector<int> clearedQuestId;
    engine::Vec2 origin{};

    // Builds the bar filling parent and answers it.
    static TopUI& Build(engine::Node& parent);

    void Start() override;
    void OnDestroy() override;

    void UpdateUI();
    void OnClearQuest(int questId);
    void OnSetupGameArea(const std::string& eventId);
    void OnEventCoinEffect(int count, engine::Vec2 screenPoint);
    // Coins collected from a reward: they fly from the screen point into the balance.
    void OnCollectCoins(int count, engine::Vec2 screenPoint);
    void OnQuestCompleteNoticeClicked();
    void OnTutorialRotateModeButtonClicked();

    // Flying coins still on their way (tests).
    [[nodiscard]] int FlyingCoins() const;

private:
    void OnEvent(const std::string& eventId, const EventData& data);
    engine::Routine QuestNotice();
    // The flight of coins; into the balance, each one rings as it lands.
    void FlyCoins(int count, engine::Vec2 start, engine::Vec2 target, bool intoBalance = false);

    void OpenRotateTutorial();

    engine::RoutineHandle noticeRoutine;
    engine::Weak<engine::Node> coinLayer;
};
