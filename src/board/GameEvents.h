#pragma once

#include <string>

#include "engine/Vec2.h"
#include "shell/EventArg.h"
#include "shell/EventManager.h"
#include "tables/QuestCondition.h"

// The game's events on the bus, each with the data it carries (the navigator's own "ScreenShow"
// is declared in shell/ScreenManager.h).
namespace GameEvents {

// The screens are built and filled.
inline constexpr EventId<> INIT_SCREENS{"InitScreens"};
inline constexpr EventId<EventObject> BUNDLE_SELECTED{"BundleSelected"};
inline constexpr EventId<EventObject> PACK_SELECTED{"PackSelected"};
// The level session: a level started, was reset, completed; the board is set up for it.
inline constexpr EventId<> LEVEL_STARTED{"LevelStarted"};
inline constexpr EventId<> LEVEL_RESET{"LevelReset"};
inline constexpr EventId<> LEVEL_EXIT{"LevelExit"};
inline constexpr EventId<> ACTIVE_LEVEL_COMPLETED{"ActiveLevelCompleted"};
inline constexpr EventId<> SETUP_GAME_AREA_FINISHED{"SetupGameAreaFinished"};
inline constexpr EventId<> SHOW_REWARD_HINT{"ShowRewardHint"};
// The player's counters changed.
inline constexpr EventId<> GET_COIN{"GetCoin"};
inline constexpr EventId<> GET_STAR{"GetStar"};
inline constexpr EventId<> SHOW_ROTATE_BUNDLE{"ShowRotateBundleEvent"};
// A quest was completed (its id).
inline constexpr EventId<int> QUEST_CLEAR{"QuestClear"};
// Coins fly from a point of the screen: (amount, canvas point).
inline constexpr EventId<int, engine::Vec2> COIN_EFFECT{"CoinEffectEventId"};

// The event that has the quests of a condition tested again: the condition's name, no data.
[[nodiscard]] constexpr EventId<> QuestCondition(::QuestCondition c) {
    return EventId<>(QuestConditionName(c));
}

}  // namespace GameEvents
