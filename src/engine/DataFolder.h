#pragma once

#include <filesystem>
#include <optional>

namespace engine {

// The persistent data folder: an explicit override (--data-dir), else $XDG_DATA_HOME/tessara,
// else ~/.local/share/tessara. Locate creates it when missing.
class DataFolder {
public:
    [[nodiscard]] static std::filesystem::path Locate(const std::optional<std::filesystem::path>& override_);
};

}  // namespace engine
