#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/EditorPack.h"
#include "tables/GameSpec.h"

// Every pack the level editor works on, in order, and their two outward forms: game-table rows
// (for the pack file, the clipboard and uploads) and the pack file "maps/p_data.json" in the data
// folder. References to packs stay valid while others are added or removed.
class EditorPackData {
public:
    static constexpr const char* FOLDER = "maps";
    static constexpr const char* FILE_NAME = "p_data.json";

    std::list<EditorPack> datas;

    // The packs of a game table, grouped by pid (in order of each pid's first row).
    static EditorPackData FromRows(const std::vector<GameTableData>& rows);

    [[nodiscard]] EditorPack* GetPack(std::string_view packId);
    [[nodiscard]] std::vector<std::string> GetPackNames() const;
    EditorPack& AddNewPack(const std::string& packId);
    // Replaces any pack with that id by a copy of origin's texts under the new id.
    EditorPack& AddNewCopy(const std::string& packId, const EditorPack& origin);

    // Rows of all packs for the pack file: pid the pack's id (its position from 1 when the id is
    // not a number), lid from 1, gid running from 1 across all packs.
    [[nodiscard]] std::vector<GameTableData> GetDataArray();
    // {"loadGame":[{"gid","pid","lid","map_data"},...]} without indentation.
    [[nodiscard]] std::string ToJson();

    // How a pack's row finds its gid on the server (pid, lid); the game's GetGID by default.
    using GidLookup = std::function<int(int pid, int lid)>;
    // The upload rows of one level or of a whole pack; none when the pack id is not a number.
    [[nodiscard]] static std::optional<GameTableData> LevelToTableData(EditorPack& pack, const LevelData& level,
                                                                       const GidLookup& gid);
    [[nodiscard]] static std::optional<std::vector<GameTableData>> PackToTableData(EditorPack& pack,
                                                                                   const GidLookup& gid);

    // --- the pack file ------------------------------------------------------------------------------
    [[nodiscard]] static std::filesystem::path FilePath(const std::filesystem::path& dataDir);
    // Writes ToJson as UTF-16 little-endian text with a byte-order mark and one line break,
    // replacing the file in one step. Answers whether it was written.
    bool WriteFile(const std::filesystem::path& dataDir);
    enum class ReadResult { Missing, Loaded, Damaged };
    // Reads the pack file (UTF-16 LE or BE with a byte-order mark, or UTF-8). A file that cannot
    // be read as packs is set aside ("p_data.json.bad") and leaves this list as it was.
    ReadResult ReadFile(const std::filesystem::path& dataDir);
    // The rows of a pack file's text, or none when it is not one.
    [[nodiscard]] static std::optional<std::vector<GameTableData>> ParseFileText(std::string_view bytes);

    // Text encodings of the pack file.
    [[nodiscard]] static std::string ToUtf16Le(std::string_view utf8);
    // Decodes UTF-16 (by its byte-order mark) or UTF-8; none when the bytes are not valid text.
    [[nodiscard]] static std::optional<std::string> DecodeText(std::string_view bytes);
};
