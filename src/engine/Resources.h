#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Packaged files (settings, fonts, spec tables) by name from the resources folder. A name may
// leave out its extension: "LocalSpec" finds "LocalSpec", "LocalSpec.txt", ".json" or ".bytes".
// Names are relative paths inside the folder; names that climb out of it ("..", absolute) are
// refused.
class Resources {
public:
    explicit Resources(std::filesystem::path root) : folder(std::move(root)) {}

    // The folder: an explicit override, else "<exe dir>/../resources" or "<exe dir>/resources"
    // when it exists, else the folder compiled into the build.
    [[nodiscard]] static std::filesystem::path Locate(const std::optional<std::filesystem::path>& override_);

    [[nodiscard]] const std::filesystem::path& Folder() const { return folder; }
    [[nodiscard]] std::optional<std::filesystem::path> PathOf(std::string_view name) const;
    [[nodiscard]] bool Exists(std::string_view name) const { return PathOf(name).has_value(); }
    [[nodiscard]] std::optional<std::string> LoadText(std::string_view name) const;

private:
    std::filesystem::path folder;
};

}  // namespace engine
