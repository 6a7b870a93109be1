/*
 * Picks a resources folder and reads files from it by name. LoadText goes through PathOf, so a
 * name is checked and matched to a regular file before it is opened.
 */
#include "engine/Resources.h"

#include <fstream>
#include <sstream>
#include <system_error>

#ifdef __linux__
#include <unistd.h>
#endif

namespace engine {

namespace {

// Empty when the link can't be read or the platform is not Linux; Locate then skips the folders
// near the executable.
std::filesystem::path ExecutableDir() {
#ifdef __linux__
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
#endif
    return {};
}

}  // namespace

std::filesystem::path Resources::Locate(const std::optional<std::filesystem::path>& override_) {
    namespace fs = std::filesystem;
    if (override_ && !override_->empty()) return *override_;
    std::error_code ec;
    fs::path exeDir = ExecutableDir();
    if (!exeDir.empty()) {
        // For an executable in /opt/app/bin this tries /opt/app/resources first, then
        // /opt/app/bin/resources.
        for (const fs::path& candidate : {exeDir / ".." / "resources", exeDir / "resources"})
            if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
    }
    return fs::path(TESSARA_RESOURCES_DIR);
}

std::optional<std::filesystem::path> Resources::PathOf(std::string_view name) const {
    namespace fs = std::filesystem;
    fs::path rel(name);
    if (name.empty() || rel.is_absolute() || rel.has_root_name()) return std::nullopt;
    // Compares whole path components, so "a..b" passes while "a/../b" is refused.
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    std::error_code ec;
    // The bare name comes first, so an exact match wins over a file with an added extension.
    for (const char* ext : {"", ".txt", ".json", ".bytes"}) {
        fs::path p = folder / (std::string(name) + ext);
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view name) const {
    auto path = PathOf(name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace engine
