// Quests on a running game: a level-count quest completing on its tenth level, announced once and
// claimed once through the top bar's notice, the quest list and the item-collect popup; the coin
// quest tracking the balance as it stands when the test runs; quests that never complete; the
// stored flags across a restart; and the texts of a quest's description.
#include <gtest/gtest.h>

#include "engine/Image.h"

#include "MetaGameWorld.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/PopupItemCollect.h"
#include "economy/PopupQuest.h"
#include "economy/Quest.h"
#include "economy/QuestListItem.h"
#include "engine/Text.h"

using namespace metaworld;

namespace {

std::vector<Quest> Table() {
    return {Quest(1, "First Steps", Quest::Condition::LevelCompleteCount, 10, ItemType::Coin, 50),
            Quest(2, "Curious", Quest::Condition::PopupOpened, 1, ItemType::Hint, 1),
            Quest(3, "Piggy Bank", Quest::Condition::CollectedCoinCount, 200, ItemType::Hint, 2),
            Quest(5, "Warming Up", Quest::Condition::TargetLevelComplete, 20, ItemType::Hint, 1)};
}

std::vector<std::string> Titles(PopupQuest& popup) {
    std::vector<std::string> out;
    for (auto& row : popup.questListItems)
        if (QuestListItem* item = row.Get()) out.push_back(item->title->GetText());
    return out;
}

QuestListItem* Row(PopupQuest& popup, int qid) {
    for (auto& row : popup.questListItems)
        if (QuestListItem* item = row.Get(); item && item->bindedQuest && item->bindedQuest->qid == qid) return item;
    return nullptr;
}

}  // namespace

TEST(Quests, ALevelCountQuestCompletesOnItsTenthLevelAndIsClaimedOnce) {
    TempFolder dir;
    auto w = std::make_unique<SessionWorld>(dir.path);
    Equip(*w);
    QuestManager::Instance().SetQuests(Table());
    std::vector<int> cleared;
    GameEventManager::Listen(GameEvents::QUEST_CLEAR, EventHandler::Of(&cleared, "log", [&](const std::string&, const EventData& d) {
                                 cleared.push_back(d[0].Get<int>());
                             }));
    PackInfo& pack = w->AddPack("1", std::vector<std::string>(12, Level(2)));
    for (int i = 0; i < 10; ++i) {
        w->Play(pack, i);
        w->Solve();
        w->runner->StepSeconds(1.5);
        Plover::PopupManager::Instance().CloseAllPopup();
        w->runner->Step(2);
        EXPECT_EQ(QuestManager::Instance().Find(1)->completed, i == 9) << "after level " << i + 1;
    }
    EXPECT_EQ(cleared, std::vector<int>{1});
    Quest& q = *QuestManager::Instance().Find(1);
    EXPECT_EQ(q.GetProgress(), "10/10");

    // The notice in the top bar opens the list: the claimable quest first, then the open ones in
    // table order; a quest that cannot complete shows 0/1.
    TopUI* bar = FindLiveComponent<TopUI>();
    ASSERT_NE(bar, nullptr);
    w->runner->StepSeconds(0.5);
    TapNode(*w, *bar->questNoticeRect.Get());
    auto* popup = Current<PopupQuest>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Titles(*popup), (std::vector<std::string>{"First Steps", "Curious", "Piggy Bank", "Warming Up"}));
    EXPECT_EQ(Row(*popup, 1)->state->GetText(), "GET!");
    EXPECT_EQ(Row(*popup, 1)->CurrentState, QuestListItem::State::COMPLETED);
    EXPECT_EQ(Row(*popup, 1)->desc->GetText(), "Complete 10 levels");
    EXPECT_EQ(Row(*popup, 2)->state->GetText(), "0/1");
    // A quest under way is not locked, and does not look it.
    const auto* mark = Row(*popup, 2)->lockedIcon->GetComponentInChildren<engine::Image>(true);
    ASSERT_TRUE(mark && mark->GetSprite());
    EXPECT_NE(mark->GetSprite()->name, "icon_lock");
    EXPECT_EQ(Row(*popup, 3)->state->GetText(), "0/200");
    EXPECT_EQ(Row(*popup, 5)->desc->GetText(), "Complete the 20th level of First Light");
    Picture(*w, "screen-quest.png");

    // Claiming: the item-collect popup credits 50 coins once, reporting the quest path.
    const int coins = PlayerDataManager::Instance().Coin();
    TapNode(*w, Row(*popup, 1)->GetNode());
    auto* collect = Current<PopupItemCollect>();
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(PopupItemCollect::GetPath(), ITEM_GET_PATH::QuestReward);
    EXPECT_EQ(PlayerDataManager::Instance().Coin(), coins + 50);
    TapNode(*w, *FindNamed(collect->GetNode(), "ButtonClose"), 1);
    EXPECT_EQ(bar->FlyingCoins(), PopupItemCollect::CoinFlightCount(50));  // into the balance
    w->runner->StepSeconds(1.0);
    EXPECT_EQ(bar->FlyingCoins(), 0);
    EXPECT_EQ(bar->coinText->GetText(), std::to_string(coins + 50)) << "counted up as they landed";
    popup = Current<PopupQuest>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Titles(*popup).back(), "First Steps");
    EXPECT_EQ(Row(*popup, 1)->desc->GetText(), "Reward claimed");
    TapNode(*w, Row(*popup, 1)->GetNode());  // a rewarded row gives nothing more
    EXPECT_EQ(Current<PopupQuest>(), popup);
    EXPECT_EQ(PlayerDataManager::Instance().Coin(), coins + 50);
    EXPECT_EQ(QuestManager::Instance().GetCompletedQuestCount(), 1);
    // Every row's texts read on its colour, in each of the three states.
    for (auto& row : popup->questListItems) {
        QuestListItem& item = *row.Get();
        for (engine::Text* t : {item.title.Get(), item.desc.Get(), item.state.Get()})
            EXPECT_GE(UiBuild::ContrastRatio(t->GetColor(), item.background->GetColor()), 4.5f)
                << item.title->GetText() << ": " << t->GetText();
    }

    // The flags are stored: after a restart the quest is still rewarded and is not announced again.
    w->Restart();
    Equip(*w);
    QuestManager::Instance().SetQuests(Table());
    EXPECT_TRUE(QuestManager::Instance().Find(1)->completed);
    EXPECT_TRUE(QuestManager::Instance().Find(1)->rewarded);
    EXPECT_FALSE(QuestManager::Instance().Find(3)->completed);
    Plover::PopupManager::Instance().Show(GamePopup::PopupQuest, {}, {});
    w->runner->Step(5);
    EXPECT_EQ(Titles(*Current<PopupQuest>()).back(), "First Steps");
}

TEST(Quests, TheCoinQuestReadsTheBalanceWhenItsTestRunsAndOthersNeverComplete) {
    TempFolder dir;
    SessionWorld w(dir.path);
    Equip(w);
    auto table = Table();
    table.emplace_back(4, "Unknown", Quest::ParseCondition("NoSuchThing"), 0, ItemType::Coin, 999);
    QuestManager::Instance().SetQuests(table);
    PlayerDataManager& player = PlayerDataManager::Instance();
    // Spent again before the test ran: the quest stays open.
    player.AddCoin(250);
    player.AddCoin(-100);
    w.runner->Step(2);
    EXPECT_FALSE(QuestManager::Instance().Find(3)->completed);
    EXPECT_EQ(QuestManager::Instance().Find(3)->GetProgress(), "150/200");
    player.AddCoin(50);
    w.runner->Step(2);
    EXPECT_TRUE(QuestManager::Instance().Find(3)->completed);
    // A popup-opened quest and one of an unreadable condition never complete, whatever is sent.
    for (const QuestConditionRow& row : QUEST_CONDITIONS) GameEventManager::Send(GameEvents::QuestCondition(row.condition));
    w.runner->Step(2);
    EXPECT_FALSE(QuestManager::Instance().Find(2)->completed);
    EXPECT_FALSE(QuestManager::Instance().Find(4)->completed);
    EXPECT_EQ(QuestManager::Instance().Find(4)->condition, Quest::Condition::None);
}

TEST(Quests, DescriptionsNameTheLevelWithItsOrdinal) {
    TempFolder dir;
    SessionWorld w(dir.path);
    Equip(w);
    struct Case {
        int value;
        const char* text;
    };
    for (Case c : {Case{61, "Complete the 1st level of Honeycomb"}, Case{65, "Complete the 5th level of Honeycomb"},
                   Case{72, "Complete the 12th level of Honeycomb"}, Case{73, "Complete the 13th level of Honeycomb"},
                   Case{83, "Complete the 23rd level of Honeycomb"}, Case{2, "Complete the 2nd level of First Light"}}) {
        Quest q(100, "Target", Quest::Condition::TargetLevelComplete, c.value, ItemType::Coin, 10);
        EXPECT_EQ(Quest::FormatText("Complete the {1} level of {0}", q.GetArgs()), c.text) << c.value;
    }
    // Condition names and numbers both read; anything else reads as none.
    EXPECT_EQ(Quest::ParseCondition("LevelCompleteCount"), Quest::Condition::LevelCompleteCount);
    EXPECT_EQ(Quest::ParseCondition("12"), Quest::Condition::DailyPuzzleCompleteCount);
    EXPECT_EQ(Quest::ParseCondition("13"), Quest::Condition::None);
    EXPECT_EQ(Quest::ParseCondition(""), Quest::Condition::None);
}
