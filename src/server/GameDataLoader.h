#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/LevelBundle.h"
#include "server/LevelPack.h"
#include "server/PackData.h"
#include "tables/GameSpec.h"

// The parsed spec tables for the whole run: bundles, packs, the level texts per pack, quest rows
// and shop rows. Filled once by ParseGameSpec at start-up and read-only afterwards.
class GameDataLoader {
public:
    // The bundle whose packs are played in rotate mode.
    static constexpr int ROTATE_BUNDLE_ID = 3;

    // Builds everything from the tables: level lists per pack, bundles, packs, the localised texts,
    // the options (a later row with the same key wins; a value that is not a decimal integer is
    // skipped) and the quest and shop rows.
    static void ParseGameSpec(const GameSpec& specData);
    // Empties every table (tests, or a restart of the application).
    static void Clear();

    // The level list whose packId equals packId, or none.
    [[nodiscard]] static LevelDataList* GetPack(std::string_view packId);
    // The packId of every level list, in order.
    [[nodiscard]] static std::vector<std::string> GetPackNames();
    [[nodiscard]] static const std::vector<LevelBundle>& GetBundleTable();
    [[nodiscard]] static const std::vector<LevelPack>& GetPackTable();
    [[nodiscard]] static PackData& LevelData();
    // The gid of the single level row with that pid and lid; (pid - 1) * 60 + lid when there is no
    // such row or more than one.
    [[nodiscard]] static int GetGID(int pid, int lid);

    // The raw tables as received.
    [[nodiscard]] static const std::vector<GameTableData>& specGame();
    [[nodiscard]] static const std::vector<PacketDataQuest>& questRows();
    [[nodiscard]] static const std::vector<PacketDataSpecShop>& shopDatas();

private:
    struct Tables;
    static Tables& Data();
};
