/*
 * Turns condition events into tests of the matching quests. An event only notes its condition in a
 * set and posts one queued call; that call empties the set and tests the open quests of each
 * condition. Claiming a reward sends an event too, which comes back along the same path for the
 * quests that count claims.
 */
#include "economy/QuestManager.h"

#include "board/GameEvents.h"
#include "economy/PopupDailyMission.h"
#include "economy/PopupDailyReward.h"
#include "economy/PopupFreeCoin.h"
#include "economy/PopupQuest.h"
#include "engine/App.h"
#include "server/GameDataLoader.h"
#include "shell/GameEventManager.h"

std::vector<Quest>& QuestManager::quests() {
    // An empty table does not count as built, so a call made before the rows arrive leaves the
    // next one to try again.
    if (!built && !GameDataLoader::questRows().empty()) {
        built = true;
        list.clear();
        for (const auto& row : GameDataLoader::questRows()) list.push_back(Quest::FromRow(row));
    }
    return list;
}

void QuestManager::SetQuests(std::vector<Quest> quests) {
    // Pointers from Find, or held by bound rows, point into the old vector and must be fetched
    // again after this.
    list = std::move(quests);
    built = true;
}

int QuestManager::GetCompletedQuestCount() {
    int n = 0;
    for (const Quest& q : quests()) n += q.rewarded;
    return n;
}

Quest* QuestManager::Find(int qid) {
    for (Quest& q : quests())
        if (q.qid == qid) return &q;
    return nullptr;
}

void QuestManager::Start() {
    Listen();
}

void QuestManager::Listen() {
    // Without a bus, listening stays false, so a later call can still register.
    if (listening || !GameEventManager::Exists()) return;
    listening = true;
    for (const QuestConditionRow& row : QUEST_CONDITIONS)
        if (row.tracked)
            GameEventManager::Listen(GameEvents::QuestCondition(row.condition),
                                     EventHandler::Bind(this, &QuestManager::OnConditionEvent));
}

void QuestManager::OnDestroy() {
    if (!listening) return;
    if (GameEventManager* bus = GameEventManager::Instance())
        for (const QuestConditionRow& row : QUEST_CONDITIONS)
            bus->UnRegisterEventHandler(GameEvents::QuestCondition(row.condition),
                                        EventHandler::Bind(this, &QuestManager::OnConditionEvent));
}

void QuestManager::OnConditionEvent(const std::string& eventId, const EventData& /*data*/) {
    const Quest::Condition c = Quest::ParseCondition(eventId);
    if (c == Quest::Condition::None || c == Quest::Condition::PopupOpened) return;
    pending.insert(c);
    if (checkPosted) return;
    engine::App* app = engine::App::CurrentOrNull();
    // With no queue to post to, the tests run inside the sender's call.
    if (!app) {
        RunPendingChecks();
        return;
    }
    checkPosted = true;
    // The queue may run after the manager is gone.
    engine::Weak<QuestManager> weakSelf(this);
    app->GetMainThreadQueue().Post([weakSelf] {
        if (QuestManager* m = weakSelf.Get()) m->RunPendingChecks();
    });
}

void QuestManager::RunPendingChecks() {
    // Cleared before the tests, so an event sent by one of them can post the next round.
    checkPosted = false;
    // A test may send events of its own ("QuestClear"); those queue their own round.
    std::set<Quest::Condition> now = std::move(pending);
    // A moved-from set has no guaranteed content, so it is emptied explicitly.
    pending.clear();
    for (Quest::Condition c : now) CheckCondition(c);
}

void QuestManager::CheckCondition(Quest::Condition condition) {
    // By index: a completion's event handlers may look the quests up again.
    auto& all = quests();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].condition == condition && !all[i].completed) all[i].CheckQuestCompleted();
}

void QuestManager::RegisterPopups(Plover::PopupManager& manager) {
    PopupQuest::Register(manager);
    PopupDailyMission::Register(manager);
    PopupDailyReward::Register(manager);
    PopupFreeCoin::Register(manager);
}
