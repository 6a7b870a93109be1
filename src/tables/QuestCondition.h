#pragma once

#include <iterator>
#include <string_view>

// The conditions a quest row can name, by number or by name. A condition's name is also the bus
// event that has the quests of that kind tested again. A new condition is a value here and its
// row in QUEST_CONDITIONS; nothing else lists them.
enum class QuestCondition : int {
    None = 0,
    TargetLevelComplete = 1,
    TargetLevelCompleteInMinimumMoveCount = 2,
    TargetPackComplete = 3,
    LevelCompleteCountInTime30 = 4,
    LevelCompleteCountInTime60 = 5,
    LevelCompleteCount = 6,
    PackCompleteCount = 7,
    UsedHintCount = 8,
    CollectedCoinCount = 9,
    PopupOpened = 10,
    QuestCompleteCount = 11,
    DailyPuzzleCompleteCount = 12,
};

struct QuestConditionRow {
    QuestCondition condition;
    std::string_view name;
    // Whether an event of this name has its quests tested; an untracked condition never completes.
    bool tracked;
};

// Every condition but None, in number order.
inline constexpr QuestConditionRow QUEST_CONDITIONS[] = {
    {QuestCondition::TargetLevelComplete, "TargetLevelComplete", true},
    {QuestCondition::TargetLevelCompleteInMinimumMoveCount, "TargetLevelCompleteInMinimumMoveCount", true},
    {QuestCondition::TargetPackComplete, "TargetPackComplete", true},
    {QuestCondition::LevelCompleteCountInTime30, "LevelCompleteCountInTime30", true},
    {QuestCondition::LevelCompleteCountInTime60, "LevelCompleteCountInTime60", true},
    {QuestCondition::LevelCompleteCount, "LevelCompleteCount", true},
    {QuestCondition::PackCompleteCount, "PackCompleteCount", true},
    {QuestCondition::UsedHintCount, "UsedHintCount", true},
    {QuestCondition::CollectedCoinCount, "CollectedCoinCount", true},
    {QuestCondition::PopupOpened, "PopupOpened", false},
    {QuestCondition::QuestCompleteCount, "QuestCompleteCount", true},
    {QuestCondition::DailyPuzzleCompleteCount, "DailyPuzzleCompleteCount", true},
};
inline constexpr int QUEST_CONDITION_COUNT = static_cast<int>(std::size(QUEST_CONDITIONS));

[[nodiscard]] constexpr std::string_view QuestConditionName(QuestCondition c) {
    for (const QuestConditionRow& row : QUEST_CONDITIONS)
        if (row.condition == c) return row.name;
    return {};
}

// The rows are the values 1, 2, ... in order, so a number reads as its row.
constexpr bool QuestConditionRowsInOrder() {
    for (int i = 0; i < QUEST_CONDITION_COUNT; ++i)
        if (static_cast<int>(QUEST_CONDITIONS[i].condition) != i + 1) return false;
    return true;
}
static_assert(QuestConditionRowsInOrder(), "QUEST_CONDITIONS lists the conditions 1, 2, ... in order");
