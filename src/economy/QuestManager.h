#pragma once

#include <set>
#include <string>
#include <vector>

#include "economy/Quest.h"
#include "shell/EventArg.h"
#include "shell/MonoSingleton.h"

namespace Plover {
class PopupManager;
}

// Keeps the quests of the quest table and re-tests them when the bus says something they count
// has changed: every condition's event (except "PopupOpened") re-tests the open quests of that
// condition. The test runs on the main thread, one frame after the event (through the app's
// main-thread queue), so it reads the progress the event's sender has finished writing and a
// burst of events in one frame costs one test. A passed test marks the quest, stores it and sends
// "QuestClear" [qid]. Nothing of its own is saved: the quest flags are stored preferences.
class QuestManager : public MonoSingleton<QuestManager> {
public:
    // The quests in table order (built from the quest table the first time they are asked for
    // once the table has rows).
    [[nodiscard]] std::vector<Quest>& quests();
    // Replaces the quests (tests, or a table that changed).
    void SetQuests(std::vector<Quest> list);
    // Quests whose reward was taken.
    [[nodiscard]] int GetCompletedQuestCount();
    [[nodiscard]] Quest* Find(int qid);

    // Re-tests the open quests of the condition now (the event handlers queue this).
    void CheckCondition(Quest::Condition condition);
    // Runs the queued tests now (tests; the app drains the queue once a frame anyway).
    void RunPendingChecks();

    // Registers the meta-game popups: quests, daily missions, daily reward and free coins.
    static void RegisterPopups(Plover::PopupManager& manager);

    // Registers the condition handlers with the bus (once; Start calls it).
    void Listen();

    void Start() override;
    void OnDestroy() override;

private:
    void OnConditionEvent(const std::string& eventId, const EventData& data);

    std::vector<Quest> list;
    bool built = false;
    bool listening = false;
    bool checkPosted = false;
    std::set<Quest::Condition> pending;
};
