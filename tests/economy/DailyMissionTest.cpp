// Daily missions through their popup on a virtual calendar: a mission cleared late in the day (or
// on the last day of the year) opens again at the next midnight, the level of the day walks the
// candidates by the day of the year, a mission below its level count stays locked even when
// cleared today, and a mission with no level of its size says so instead of starting nothing.
#include <gtest/gtest.h>

#include "MetaGameWorld.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/DailyMissionListItem.h"
#include "economy/LevelFacts.h"
#include "economy/PopupDailyMission.h"
#include "shell/PopupCommon.h"

using namespace metaworld;

namespace {

DailyMissionListItem& Mission(int index) {
    auto* popup = Current<PopupDailyMission>();
    EXPECT_NE(popup, nullptr);
    return *popup->missionItemList[static_cast<std::size_t>(index - 1)].Get();
}

void OpenMissions(SessionWorld& w) {
    Plover::PopupManager::Instance().CloseAllPopup();
    w.runner->Step(2);
    Plover::PopupManager::Instance().Show(GamePopup::PopupDailyMission, {}, {});
    w.runner->Step(15);
}

struct MissionWorld {
    explicit MissionWorld(std::chrono::system_clock::time_point now) : w(dir.path) {
        Equip(w);
        w.app->GetClock().UseVirtualWallClock(now);
        std::vector<std::string> levels;
        for (int i = 0; i < 12; ++i) levels.push_back(Level(i < 2 ? 3 : 4));  // ten of four pieces
        pack = &w.AddPack("1", levels);
        w.AddPack("11", std::vector<std::string>(5, Level(4)), true);  // rotate packs take no part
    }
    void CompletedLevels(int n) { w.game->packLastCompletedLevel["1"] = n - 1; }
    TempFolder dir;
    SessionWorld w;
    PackInfo* pack = nullptr;
};

}  // namespace

TEST(DailyMissions, AClearedMissionOpensAgainAtTheNextMidnightAlsoAcrossTheYear) {
    MissionWorld m(At(2026, 12, 30, 23, 58, 30));
    m.CompletedLevels(6);
    int events = 0;
    GameEventManager::Listen(GameEvents::QuestCondition(QuestCondition::DailyPuzzleCompleteCount),
                             EventHandler::Of(&events, "n", [&](const std::string&, const EventData&) { ++events; }));
    OpenMissions(m.w);
    ASSERT_EQ(Mission(1).CurrentState, DailyMissionListItem::State::PLAYABLE);
    EXPECT_EQ(Mission(2).CurrentState, DailyMissionListItem::State::LOCKED);
    EXPECT_EQ(Mission(1).state->GetText(), "0/1");
    Picture(m.w, "screen-daily-missions.png");
    for (int i = 1; i <= 5; ++i)
        for (engine::Text* t : {Mission(i).title.Get(), Mission(i).desc.Get(), Mission(i).state.Get()})
            EXPECT_GE(UiBuild::ContrastRatio(t->GetColor(), Mission(i).background->GetColor()), 4.5f) << i;

    // Played from the popup and solved at 23:59.
    TapNode(m.w, Mission(1).GetNode());
    ASSERT_NE(m.w.game->ActiveLevelData, nullptr);
    EXPECT_EQ(m.w.game->ActivePackInfo, nullptr);
    EXPECT_EQ(m.w.game->ActiveLevelData->Shapes().size(), 4u);
    m.w.app->GetClock().UseVirtualWallClock(At(2026, 12, 30, 23, 59, 0));
    m.w.Solve();
    m.w.runner->StepSeconds(1.5);
    EXPECT_EQ(PlayerDataManager::Instance().DailyPuzzleClearCount(), 1);
    EXPECT_EQ(events, 1);
    OpenMissions(m.w);
    EXPECT_EQ(Mission(1).CurrentState, DailyMissionListItem::State::CLEARED);
    EXPECT_EQ(Mission(1).state->GetText(), "1/1");
    TapNode(m.w, Mission(1).GetNode());
    EXPECT_NE(Current<PopupCommon>(), nullptr);  // cleared: a message, no level

    m.w.app->GetClock().UseVirtualWallClock(At(2026, 12, 30, 23, 59, 59));
    OpenMissions(m.w);
    EXPECT_EQ(Mission(1).CurrentState, DailyMissionListItem::State::CLEARED);
    m.w.app->GetClock().UseVirtualWallClock(At(2026, 12, 31, 0, 0, 0));
    OpenMissions(m.w);
    EXPECT_EQ(Mission(1).CurrentState, DailyMissionListItem::State::PLAYABLE);

    // Cleared on 31 December, open on 1 January.
    DailyMissionListItem::OnMissionCleared(1);
    m.w.app->GetClock().UseVirtualWallClock(At(2026, 12, 31, 23, 0, 0));
    OpenMissions(m.w);
    EXPECT_EQ(Mission(1).CurrentState, DailyMissionListItem::State::CLEARED);
    m.w.app->GetClock().UseVirtualWallClock(At(2027, 1, 1, 0, 0, 1));
    OpenMissions(m.w);
    EXPECT_EQ(Mission(1).CurrentState, DailyMissionListItem::State::PLAYABLE);
}

TEST(DailyMissions, TheLevelOfTheDayWalksTheCandidatesByTheDayOfTheYear) {
    // 14 February is day 45: with ten candidates, candidate 5 (from 0).
    MissionWorld m(At(2027, 2, 14, 9, 0, 0));
    m.CompletedLevels(6);
    const auto candidates = DailyMissionListItem::Candidates(*LevelFacts::Current(), 4, 5);
    ASSERT_EQ(candidates.size(), 10u);
    EXPECT_EQ(candidates.front(), m.pack->LevelDatas()[2].get());
    OpenMissions(m.w);
    TapNode(m.w, Mission(1).GetNode());
    EXPECT_EQ(m.w.game->ActiveLevelData, candidates[5]);
    EXPECT_EQ(DailyMissionListItem::PickCandidate(10, 46), 6u);
    EXPECT_EQ(DailyMissionListItem::PickCandidate(10, 366), 6u);
    EXPECT_EQ(DailyMissionListItem::PickCandidate(0, 45), std::nullopt);
}

TEST(DailyMissions, LockedBelowItsLevelCountAndAClearMessageWithoutALevelOfItsSize) {
    MissionWorld m(At(2027, 3, 1, 10, 0, 0));
    m.CompletedLevels(3);
    // Cleared today, yet below its level count: locked.
    DailyMissionListItem::OnMissionCleared(1);
    OpenMissions(m.w);
    EXPECT_EQ(Mission(1).CurrentState, DailyMissionListItem::State::LOCKED);
    EXPECT_EQ(Mission(1).state->GetText(), "needs 5 stars") << "why, on the row itself";
    EXPECT_TRUE(Mission(1).lockedIcon->ActiveSelf());
    TapNode(m.w, Mission(1).GetNode());
    auto* info = Current<PopupCommon>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->TextTitle->GetText(), "Mission Locked");
    EXPECT_EQ(info->TextMessage->GetText(), "Complete 5 levels to unlock this mission.");
    EXPECT_EQ(m.w.game->ActiveLevelData, nullptr);

    // Mission 5 wants ten or eleven pieces; no such level here.
    m.CompletedLevels(12);
    m.w.game->packLastCompletedLevel["2"] = 59;
    OpenMissions(m.w);
    ASSERT_EQ(Mission(5).CurrentState, DailyMissionListItem::State::PLAYABLE);
    TapNode(m.w, Mission(5).GetNode());
    info = Current<PopupCommon>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->TextTitle->GetText(), "No Puzzle Today");
    EXPECT_EQ(m.w.game->ActiveLevelData, nullptr);
}
