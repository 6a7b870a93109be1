/*
 * Gives the game's popups compile-time constants of the shell's own PopupType, so they can be used
 * wherever a shell kind can. Each number is written out, so moving a line changes nothing, and a
 * new kind needs a number not yet taken.
 */
#pragma once

#include "shell/PopupType.h"

// The game's popup kinds. The numbers go on from the shell's own kinds and never repeat one.
namespace GamePopup {

inline constexpr PopupType PopupLevelComplete{3};
inline constexpr PopupType PopupSettings{4};
inline constexpr PopupType PopupShop{5};
inline constexpr PopupType PopupPurchasePack{6};
inline constexpr PopupType PopupNotEnoughCoins{7};
// The numbers skip 8 here, so a kind's number cannot be told from its place in the list.
inline constexpr PopupType PopupCrossPromotion{9};
inline constexpr PopupType PopupDailyReward{10};
inline constexpr PopupType PopupItemCollect{11};
inline constexpr PopupType PopupUnlockPack{12};
inline constexpr PopupType PopupDailyMission{13};
inline constexpr PopupType PopupQuest{14};
inline constexpr PopupType PopupPurchaseRotateMode{15};
inline constexpr PopupType PopupTutorialRotateMode{16};
inline constexpr PopupType PopupUnlockAll{17};
inline constexpr PopupType PopupStarterPack{18};
inline constexpr PopupType PopupFreeCoin{19};
inline constexpr PopupType PopupRating{20};
inline constexpr PopupType PopupSubscribe{21};
inline constexpr PopupType PopupLeaderboard{22};
inline constexpr PopupType PopupSignIn{23};

}  // namespace GamePopup
