#pragma once

#include <map>
#include <string>

#include "shell/EventManager.h"
#include "shell/SingletonComponent.h"

// The game's event bus and its complete table of events. Object data travels as plain non-const
// pointers of the exact class (EventObject: which class is the receiver's check); texts as
// std::string; numbers as int; points as engine::Vec2.
//
// | id                           | data                    |
// |------------------------------|-------------------------|
// | "InitScreens"                | none                    |
// | "BundleSelected"             | EventObject (the bundle) |
// | "PackSelected"               | EventObject (the pack)  |
// | "LevelStarted", "LevelReset", "LevelExit", "ActiveLevelCompleted", "SetupGameAreaFinished",
// | "ShowRewardHint", "GetCoin", "GetStar", "ShowRotateBundleEvent" | none |
// | "ScreenShow"                 | std::string (screen id) |
// | "QuestClear"                 | int (quest id)          |
// | "CoinEffectEventId"          | int, engine::Vec2       |
// | the quest condition ids (QUEST_CONDITION_EVENTS) | none |
class GameEventManager : public EventManager {
public:
    // The running bus, or null.
    [[nodiscard]] static GameEventManager* Instance();
    [[nodiscard]] static bool Exists();
    // Sends through the running bus; does nothing when there is none.
    static void Send(const std::string& eventId, const EventData& data = {});
    // Registers with the running bus; does nothing when there is none.
    static void Listen(const std::string& eventId, EventHandler handler);

    // The table, built once.
    [[nodiscard]] static const std::map<std::string, TypeList>& EventTable();
    // The quest condition values, sent with no data.
    static const std::vector<std::string> QUEST_CONDITION_EVENTS;

    ~GameEventManager() override;

protected:
    [[nodiscard]] std::map<std::string, TypeList> GetEventDataTypes() const override { return EventTable(); }
    void OnAttached() override;

private:
    bool registered = false;
};
