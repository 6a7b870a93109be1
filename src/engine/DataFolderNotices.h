#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What a start restored or set aside, waiting to be told to the player once. Kept per data
// folder until taken.
class RestoreNotices {
public:
    struct Notice {
        std::string file;                   // name in the data folder, as "SaveFiles/game.json"
        std::optional<std::time_t> backup;  // when the copy that was taken was written
    };
    static void Add(const std::filesystem::path& dataFolder, Notice notice);
    [[nodiscard]] static std::vector<Notice> Take(const std::filesystem::path& dataFolder);
    // One plain sentence for the player: "Your progress was restored from a backup of 12:40".
    [[nodiscard]] static std::string PlayerText(const std::vector<Notice>& notices, std::time_t now);
    // "12:40" today, else "2027-01-03 12:40" (local time).
    [[nodiscard]] static std::string TimeText(std::time_t at, std::time_t now);
};

}  // namespace engine
