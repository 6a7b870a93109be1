/*
 * Counts what waits behind three home screen buttons and hangs a badge on each. Attach pairs a
 * button path with a counting function and hands over the function itself, not a number. The
 * counters keep no state of their own: they read the quest manager, the stored preferences and the
 * completed levels when called, and give 0 when the app or manager they check for is absent.
 */
#include "progression/HomeBadges.h"

#include "economy/DailyMissionListItem.h"
#include "economy/DateTimeText.h"
#include "economy/PopupDailyMission.h"
#include "economy/PopupDailyReward.h"
#include "economy/QuestManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "progression/GameManager.h"
#include "progression/MainScreen.h"
#include "shell/CountBadge.h"

namespace HomeBadges {

int ClaimableQuests() {
    if (!QuestManager::Exists()) return 0;
    int n = 0;
    for (const Quest& q : QuestManager::Instance().quests()) n += q.completed && !q.rewarded;
    return n;
}

int PlayableMissions() {
    engine::App* app = engine::App::CurrentOrNull();
    GameManager* game = GameManager::Instance();
    if (!app || !game) return 0;
    const int stars = game->GetNumTotalCompletedLevels();
    const auto now = app->GetClock().LocalNow();
    int n = 0;
    for (int i = 1; i <= DailyMissionListItem::MISSION_COUNT; ++i) {
        // Missions count from 1 but the table from 0: mission 1 needs NEED_STARS[0] stars. Having
        // exactly that many opens it.
        if (stars < PopupDailyMission::NEED_STARS[i - 1]) continue;
        const auto cleared =
            DateTimeText::Parse(app->GetPrefs().GetString(DailyMissionListItem::StoredKey(i), ""));
        n += !DailyMissionListItem::IsClearedOn(cleared, now);
    }
    return n;
}

int GiftWaiting() {
    return engine::App::CurrentOrNull() && !PopupDailyReward::ClaimedToday() ? 1 : 0;
}

void Attach(MainScreen& screen) {
    const std::pair<const char*, int (*)()> buttons[] = {{"Quest/Button", &ClaimableQuests},
                                                         {"DailyMission/Button", &PlayableMissions},
                                                         {"DailyReward/Button", &GiftWaiting}};
    for (const auto& [path, count] : buttons)
        if (engine::Node* button = screen.GetNode().Find(path)) CountBadge::Attach(*button, count);
}

}  // namespace HomeBadges
