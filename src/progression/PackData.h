#pragma once

#include <list>
#include <string>
#include <string_view>
#include <vector>

struct GameTableData;

// One pack's level texts as read from the game table: for each level its committed level text and
// its obstacle text (empty when none has been made yet), index-aligned.
class LevelDataList {
public:
    std::string packId;
    std::vector<std::string> datas;
    std::vector<std::string> obstacleDatas;

    explicit LevelDataList(std::string packId);
    // From the game-table rows of one pack, in their order. A row's map_data is the level text,
    // optionally followed by the obstacle text: with y and x its first two values, the level text
    // is the first y * x + 2 values and the rest, if any, the obstacle text.
    LevelDataList(std::string packId, const std::vector<GameTableData>& rows);

    // Splits one map_data into (level text, obstacle text).
    [[nodiscard]] static std::pair<std::string, std::string> SplitMapData(std::string_view mapData);
};

// All level texts of the game, one LevelDataList per pack. References to the lists stay valid
// while other lists are added or removed.
class PackData {
public:
    std::list<LevelDataList> datas;

    // Empties the list, groups the rows by pid (groups in order of each pid's first row, rows in
    // table order) and appends one list per group, its packId the pid in decimal.
    void Parse(const std::vector<GameTableData>& rows);

    [[nodiscard]] LevelDataList* GetPack(std::string_view packId);
    [[nodiscard]] const LevelDataList* GetPack(std::string_view packId) const;
    [[nodiscard]] std::vector<std::string> GetPackNames() const;
};
