#pragma once

#include <list>
#include <optional>
#include <set>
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

// Bounds on a level of the game table (setting "level_max_side"); the packaged levels are far
// smaller.
struct LevelLimits {
    int maxSide = 32;
    [[nodiscard]] static LevelLimits FromSettings();
};

// All level texts of the game, one LevelDataList per pack. References to the lists stay valid
// while other lists are added or removed.
class PackData {
public:
    std::list<LevelDataList> datas;

    // Empties the list, groups the rows by pid (groups in order of each pid's first row, rows in
    // table order) and appends one list per group, its packId the pid in decimal. A level that
    // cannot be played (see CheckLevel; rotatePacks names the rotate-mode packs) is left out of
    // its pack with one line on stderr.
    void Parse(const std::vector<GameTableData>& rows, const std::set<int>& rotatePacks = {});

    // Why a level (with its obstacle text, maybe empty) at this index of its pack cannot be played:
    // a text that does not parse, a board outside the size bounds, pieces not numbered without
    // gaps, or more pieces than the holding area can hold. None when it can be played.
    [[nodiscard]] static std::optional<std::string> CheckLevel(std::string_view level,
                                                               std::string_view obstacle, int levelIndex,
                                                               bool rotatePack, const LevelLimits& limits);

    [[nodiscard]] LevelDataList* GetPack(std::string_view packId);
    [[nodiscard]] const LevelDataList* GetPack(std::string_view packId) const;
    [[nodiscard]] std::vector<std::string> GetPackNames() const;
};
