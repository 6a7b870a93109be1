/*
 * Tests one goal against the player's progress, keeps its two flags and fills in its texts.
 * Counting conditions compare a current number with the target value, while the others ask a
 * yes-or-no question about one level or pack. CheckQuestCompleted turns on the first flag, stores
 * it and announces it; GetReward does the same for the second. Progress is read afresh at each
 * call, so only the flags are remembered.
 */
#include "economy/Quest.h"

#include "analytics/FBAppEvent.h"
#include "analytics/PlayFacts.h"
#include "board/GameEvents.h"
#include "economy/LevelFacts.h"
#include "economy/PlayerDataManager.h"
#include "economy/QuestManager.h"
#include "engine/App.h"
#include "engine/Number.h"
#include "level/LevelData.h"
#include "server/GameText.h"
#include "shell/GameEventManager.h"
#include "shell/PopupUtils.h"
#include "tables/GameSpec.h"

namespace {

engine::Prefs* PrefsOrNull() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetPrefs() : nullptr;
}

}  // namespace

Quest::Quest(int questId, std::string questName, Condition questCondition, int target, ItemType reward, int amount)
    : qid(questId),
      name(std::move(questName)),
      condition(questCondition),
      value(target),
      rewardType(reward),
      rewardAmount(amount) {
    // Without an app there are no stored preferences: both flags start false and later changes
    // last only as long as the object. The keys hold the qid, so giving a quest another number
    // makes it start afresh.
    if (engine::Prefs* prefs = PrefsOrNull()) {
        completed = prefs->GetInt(CompletedKey(qid), 0) == 1;
        rewarded = prefs->GetInt(RewardedKey(qid), 0) == 1;
    }
}

Quest Quest::FromRow(const PacketDataQuest& row) {
    ItemType reward = ItemType::Hint;
    // Only these three types are recognised; another item type needs a place here, or its rows pay
    // out hints.
    for (ItemType t : {ItemType::Hint, ItemType::Coin, ItemType::ADRemoved})
        if (row.reward_type == ItemTypeName(t)) reward = t;
    return Quest(row.qid, row.name, ParseCondition(row.condition), row.value, reward, row.reward_amount);
}

std::string Quest::CompletedKey(int qid) {
    return "quest_completed_" + std::to_string(qid);
}
std::string Quest::RewardedKey(int qid) {
    return "quest_rewarded_" + std::to_string(qid);
}

std::string Quest::ConditionName(Condition c) {
    return std::string(QuestConditionName(c));
}

Quest::Condition Quest::ParseCondition(const std::string& text) {
    for (const QuestConditionRow& row : QUEST_CONDITIONS)
        if (text == row.name) return row.condition;
    if (auto n = engine::ParseNumber(text); n && *n >= 1 && *n <= CONDITION_COUNT) return static_cast<Condition>(*n);
    return Condition::None;
}

std::optional<Quest::GlobalLevel> Quest::SplitGlobalLevel(int globalLevel) {
    if (globalLevel < 1) return std::nullopt;
    // Counting from zero keeps the last level of a pack in its own pack: 60 gives pack 1 level 60,
    // and 125 gives 124 / 60 + 1 = 3 and 124 % 60 + 1 = 5.
    return GlobalLevel{(globalLevel - 1) / LEVELS_PER_PACK + 1, (globalLevel - 1) % LEVELS_PER_PACK + 1};
}

int Quest::CurrentCount() const {
    const LevelFacts* levels = LevelFacts::Current();
    PlayerDataManager& player = PlayerDataManager::Instance();
    // This switch and the one in IsQuestCompleted fall back on each other through their defaults.
    // A condition needs a case in at least one of them, or the two call each other without end.
    switch (condition) {
        case Condition::LevelCompleteCountInTime30:
            return levels ? levels->CompletedInTimeCount(30) : 0;
        case Condition::LevelCompleteCountInTime60:
            return levels ? levels->CompletedInTimeCount(60) : 0;
        case Condition::LevelCompleteCount: {
            const PlayFacts* play = PlayFacts::Current();
            return play ? play->CompletedLevelCount() : 0;
        }
        case Condition::PackCompleteCount:
            return levels ? levels->CompletedPackCount() : 0;
        case Condition::UsedHintCount:
            return player.GetItemUsedAmount(ItemType::Hint);
        case Condition::CollectedCoinCount:
            return player.Coin();
        case Condition::QuestCompleteCount:
            // Counts rewards taken, not tests passed, so a quest still waiting to be claimed does
            // not count yet.
            return QuestManager::Exists() ? QuestManager::Instance().GetCompletedQuestCount() : 0;
        case Condition::DailyPuzzleCompleteCount:
            return player.DailyPuzzleClearCount();
        default:
            return IsQuestCompleted() ? 1 : 0;
    }
}

bool Quest::IsQuestCompleted() const {
    const LevelFacts* levels = LevelFacts::Current();
    switch (condition) {
        case Condition::TargetLevelComplete: {
            auto at = SplitGlobalLevel(value);
            // FurthestCompletedIndex counts from 0 and levels from 1: global level 125 is pack 3
            // level 5, reached when the index is at least 4.
            return levels && at && levels->FurthestCompletedIndex(at->pack) >= at->level - 1;
        }
        case Condition::TargetLevelCompleteInMinimumMoveCount: {
            auto at = SplitGlobalLevel(value);
            if (!levels || !at) return false;
            // Only a completed level's record counts: an unfinished attempt may hold any count.
            if (levels->FurthestCompletedIndex(at->pack) < at->level - 1) return false;
            auto moves = levels->LevelMoves((at->pack - 1) * LEVELS_PER_PACK + at->level);
            // The fewest moves must be known: a zero there would otherwise pass with zero moves
            // made.
            return moves && moves->fewest > 0 && moves->made == moves->fewest;
        }
        case Condition::TargetPackComplete:
            // Here value is a pack number, not a global level, so it is not split; index 59 is the
            // pack's last level.
            return levels && levels->FurthestCompletedIndex(value) >= LEVELS_PER_PACK - 1;
        case Condition::PopupOpened:
        case Condition::None:
            return false;
        default:
            return CurrentCount() >= value;
    }
}

std::string Quest::GetProgress() const {
    switch (condition) {
        case Condition::TargetLevelComplete:
        case Condition::TargetLevelCompleteInMinimumMoveCount:
        case Condition::TargetPackComplete:
        case Condition::PopupOpened:
        case Condition::None:
            // These goals are either met or not, and a completed row shows "GET!" in place of this
            // text, so no 1/1 is needed.
            return "0/1";
        default:
            return std::to_string(CurrentCount()) + "/" + std::to_string(value);
    }
}

std::vector<std::string> Quest::GetArgs() const {
    auto packName = [](int pack) {
        return GameText::Text("PACK_NAME_" + std::to_string(pack), "Pack " + std::to_string(pack));
    };
    const auto at = SplitGlobalLevel(value);
    switch (condition) {
        case Condition::TargetLevelComplete:
            // A target that cannot be split leaves the switch, and the raw number becomes the only
            // argument.
            if (!at) break;
            return {packName(at->pack), std::to_string(at->level) + PopupUtils::GetOrdinalSuffix(at->level)};
        case Condition::TargetLevelCompleteInMinimumMoveCount: {
            if (!at) break;
            int pieces = 0;
            if (const LevelFacts* facts = LevelFacts::Current()) {
                const std::vector<LevelData*> levels = facts->PackLevels(at->pack);
                if (static_cast<std::size_t>(at->level) <= levels.size())
                    pieces =
                        static_cast<int>(levels[static_cast<std::size_t>(at->level - 1)]->Shapes().size());
            }
            return {packName(at->pack), std::to_string(at->level) + PopupUtils::GetOrdinalSuffix(at->level),
                    std::to_string(pieces)};
        }
        case Condition::TargetPackComplete:
            return {packName(value)};
        default:
            break;
    }
    return {std::to_string(value)};
}

std::string Quest::FormatText(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        // For "{0} of {4}" with the single argument "Pack 3", the first pair is replaced, while
        // the second fails the size test and its brace is copied like plain text, giving "Pack 3
        // of {4}". Moving i to the closing brace skips the index, and inserted text is not
        // searched for braces.
        if (format[i] == '{') {
            const std::size_t close = format.find('}', i);
            if (close != std::string::npos) {
                if (auto n = engine::ParseNumber(format.substr(i + 1, close - i - 1));
                    n && *n >= 0 && static_cast<std::size_t>(*n) < args.size()) {
                    out += args[static_cast<std::size_t>(*n)];
                    i = close;
                    continue;
                }
            }
        }
        out += format[i];
    }
    return out;
}

bool Quest::CheckQuestCompleted() {
    if (completed) return false;
    bool passed = false;
    try {
        passed = IsQuestCompleted();
    } catch (...) {
        // Missing or damaged progress data: the test simply fails this time.
        passed = false;
    }
    if (!passed) return false;
    // Set before the event goes out, so a handler that tests this quest again stops at the first
    // line.
    completed = true;
    if (engine::Prefs* prefs = PrefsOrNull()) prefs->SetInt(CompletedKey(qid), 1);
    GameEventManager::Send(GameEvents::QUEST_CLEAR, {qid});
    FBAppEvent::SendQuestCompleted(name);
    return true;
}

void Quest::GetReward() {
    if (rewarded) return;
    // The flag is set before the event because the count behind it includes this quest: with a
    // target of 3, the third claim must already be counted when the test runs.
    rewarded = true;
    if (engine::Prefs* prefs = PrefsOrNull()) prefs->SetInt(RewardedKey(qid), 1);
    GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::QuestCompleteCount));
}
