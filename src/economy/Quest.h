#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/ItemType.h"
#include "tables/QuestCondition.h"

struct PacketDataQuest;

// One long-running goal of the quest table: a condition to test, its target value and a reward.
// Its two flags (completed, rewarded) live in the stored preferences and only ever turn on.
class Quest {
public:
    // The value names are also the names of the bus events that re-test quests of that kind.
    using Condition = QuestCondition;
    static constexpr int CONDITION_COUNT = QUEST_CONDITION_COUNT;
    static constexpr int LEVELS_PER_PACK = 60;

    int qid = 0;
    std::string name;
    Condition condition = Condition::None;
    int value = 0;
    ItemType rewardType = ItemType::Hint;
    int rewardAmount = 0;
    bool completed = false;
    bool rewarded = false;

    // Builds the quest and reads its two flags.
    Quest(int qid, std::string name, Condition condition, int value, ItemType rewardType, int rewardAmount);
    // From a table row: an unreadable condition gives None (never completes), an unreadable
    // reward type gives Hint.
    [[nodiscard]] static Quest FromRow(const PacketDataQuest& row);

    [[nodiscard]] bool IsQuestCompleted() const;
    [[nodiscard]] std::string GetProgress() const;
    [[nodiscard]] std::vector<std::string> GetArgs() const;
    // Tests the quest (on the main thread) and, when it passes, marks it completed, stores that,
    // and sends "QuestClear" with its id. Answers whether it became completed now.
    bool CheckQuestCompleted();
    // Marks the reward taken and sends "QuestCompleteCount"; the items are credited by the
    // item-collect popup.
    void GetReward();

    // The current count the progress text shows for the counting conditions.
    [[nodiscard]] int CurrentCount() const;

    [[nodiscard]] static std::string ConditionName(Condition c);
    // A condition name or its decimal number; None for anything else.
    [[nodiscard]] static Condition ParseCondition(const std::string& text);
    // The pack number and 1-based level of a global level number (1 -> pack 1 level 1,
    // 61 -> pack 2 level 1); none for numbers below 1.
    struct GlobalLevel {
        int pack = 0;
        int level = 0;
    };
    [[nodiscard]] static std::optional<GlobalLevel> SplitGlobalLevel(int globalLevel);
    // "{0}", "{1}", ... replaced by the arguments; unknown indexes stay as written.
    [[nodiscard]] static std::string FormatText(const std::string& format, const std::vector<std::string>& args);

    [[nodiscard]] static std::string CompletedKey(int qid);
    [[nodiscard]] static std::string RewardedKey(int qid);
};
