/*
 * Declares which data types go with each event id and gives static access to one running bus. Send
 * and Listen both reach the bus through Instance, which asks ServiceRegistry first and otherwise
 * searches the live components and registers what it finds. The registered flag marks the
 * component that holds the registry entry, so a bus that never got the entry does not clear it
 * when destroyed.
 */
#include "shell/GameEventManager.h"

#include <typeindex>

#include "engine/Vec2.h"

const std::vector<std::string> GameEventManager::QUEST_CONDITION_EVENTS = {
    "TargetLevelComplete",        "TargetLevelCompleteInMinimumMoveCount",
    "TargetPackComplete",         "LevelCompleteCountInTime30",
    "LevelCompleteCountInTime60", "LevelCompleteCount",
    "PackCompleteCount",          "UsedHintCount",
    "CollectedCoinCount",         "QuestCompleteCount",
    "DailyPuzzleCompleteCount"};

const std::map<std::string, EventManager::TypeList>& GameEventManager::EventTable() {
    // Built on the first call, which must come after this file's static objects are set up,
    // because it reads QUEST_CONDITION_EVENTS.
    static const std::map<std::string, TypeList> table = [] {
        std::map<std::string, TypeList> t;
        for (const char* id :
             {"InitScreens", "LevelStarted", "LevelReset", "LevelExit", "ActiveLevelCompleted",
              "SetupGameAreaFinished", "ShowRewardHint", "GetCoin", "GetStar", "ShowRotateBundleEvent"})
            t[id] = {};
        t["BundleSelected"] = {typeid(EventObject)};
        t["PackSelected"] = {typeid(EventObject)};
        t["ScreenShow"] = {typeid(std::string)};
        t["QuestClear"] = {typeid(int)};
        t["CoinEffectEventId"] = {typeid(int), typeid(engine::Vec2)};
        // These ids share the map with the ones above, so a condition id equal to one of them
        // would replace its data types with the empty list.
        for (const auto& id : QUEST_CONDITION_EVENTS) t[id] = {};
        return t;
    }();
    return table;
}

GameEventManager* GameEventManager::Instance() {
    if (auto* bus = ServiceRegistry::Get<GameEventManager>()) return bus;
    if (auto* found = FindLiveComponent<GameEventManager>()) {
        ServiceRegistry::Set<GameEventManager>(found);
        found->registered = true;
        return found;
    }
    return nullptr;
}

bool GameEventManager::Exists() {
    // Looks in the registry only, so this can be false while Instance would still find a live bus
    // and register it.
    return ServiceRegistry::Get<GameEventManager>() != nullptr;
}

void GameEventManager::Send(const std::string& eventId, const EventData& data) {
    if (auto* bus = Instance()) bus->SendEvent(eventId, data);
}

void GameEventManager::Listen(const std::string& eventId, EventHandler handler) {
    if (auto* bus = Instance()) bus->RegisterEventHandler(eventId, std::move(handler));
}

void GameEventManager::OnAttached() {
    // The first bus keeps the entry; a later one stays unregistered.
    if (!ServiceRegistry::Get<GameEventManager>()) {
        ServiceRegistry::Set<GameEventManager>(this);
        registered = true;
    }
}

GameEventManager::~GameEventManager() {
    if (registered) ServiceRegistry::Clear<GameEventManager>(this);
}
