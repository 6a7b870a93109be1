#pragma once

class MainScreen;

// What the home screen's badges count: something waiting to be claimed or played behind the
// quest, daily-mission and daily-gift buttons.
namespace HomeBadges {

// Quests done whose reward has not been taken.
[[nodiscard]] int ClaimableQuests();
// Daily missions open to the player's stars and not yet cleared today.
[[nodiscard]] int PlayableMissions();
// 1 while today's daily gift has not been taken.
[[nodiscard]] int GiftWaiting();

// Puts the badges on the home screen's quest, mission and gift buttons.
void Attach(MainScreen& screen);

}  // namespace HomeBadges
