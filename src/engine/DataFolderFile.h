#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace engine {

// How every file of the data folder is read and written. A read is bounded (a file over its bound
// is never loaded), never follows a symbolic link and takes only regular files; a write replaces
// the file in one step. A file that fails is moved aside ("<name>.bad", numbered when taken), so
// a fresh start keeps what might still be looked at.
class DataFolderFile {
public:
    enum class Status { Ok, Missing, TooLarge, WrongKind, Unreadable };
    struct Read {
        Status status = Status::Missing;
        std::string bytes;
        std::time_t modified = 0;
    };

    [[nodiscard]] static Read ReadBounded(const std::filesystem::path& file, std::uintmax_t maxBytes);
    // Writes a temporary file in the same folder, syncs it and renames it over the target; on
    // failure the old file is untouched and no temporary file is left.
    [[nodiscard]] static bool WriteAtomically(const std::filesystem::path& file, const std::string& text);
    // Appends one line to a log, opened without following links; the log is moved to rotated
    // (or dropped) first when the line would take it past maxBytes.
    static bool AppendLine(const std::filesystem::path& file, const std::filesystem::path& rotated,
                           const std::string& line, std::uintmax_t maxBytes);
    // Moves the file, link or folder at path aside; answers where it went (empty when it could not
    // be moved and was removed, or when nothing was there).
    static std::filesystem::path SetAside(const std::filesystem::path& file);
    // The name SetAside would give the file now.
    [[nodiscard]] static std::filesystem::path AsideName(const std::filesystem::path& file);
    [[nodiscard]] static const char* Describe(Status status);
};

}  // namespace engine
