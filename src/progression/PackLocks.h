#pragma once

#include <functional>
#include <string>

class GameManager;
class LevelData;
class PackInfo;

// The lock rules and progress counts of packs and levels, computed on demand from the level
// session's completion marks, the "pue_" preferences and the player's flags. Nothing is cached.
//
//   if (!PackLocks::IsPackLocked(game, pack)) ...;
//   float done = PackLocks::GetPackProgress(game, pack);
class PackLocks {
public:
    // The editor's "open everything" switch of the running app; empty in the game.
    static std::function<bool()>& OpenAll();

    [[nodiscard]] static bool IsLevelLocked(const GameManager& game, const LevelData& levelData);
    [[nodiscard]] static bool IsPackLocked(const GameManager& game, const PackInfo& packInfo);
    // Pays the pack's price in coins; on success the pack joins the unlocked packs.
    [[nodiscard]] static bool TryUnlockPackWithCoins(GameManager& game, const PackInfo& packInfo);
    // Completed levels / level count of the pack (0 for a pack without levels).
    [[nodiscard]] static float GetPackProgress(const GameManager& game, PackInfo& packInfo);

    // The player has been told about the opening of this pack ("pue_" + id is "true").
    [[nodiscard]] static bool IsPackAnnounced(const PackInfo& packInfo);
    static void SetPackAnnounced(const PackInfo& packInfo);
    [[nodiscard]] static std::string AnnouncementKey(const std::string& packId) { return "pue_" + packId; }

    // Whether the bundle list draws the pack with its padlock and price: exactly when a tap
    // cannot open it.
    [[nodiscard]] static bool IsPackShownLocked(const GameManager& game, const PackInfo& packInfo);
};
