#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// A JSON object kept in two generations: "<name>" the newest and "<name>.prev" the one before.
// Each copy carries the digest of its text as its last member ("file_digest"), so damage that
// still parses is found. A write keeps the newest good copy as the previous one; a load that
// finds the newest copy damaged, missing or of the wrong kind sets it aside, takes the previous
// one, says so once on stderr and leaves a notice for the player. A file written before digests
// (no previous copy beside it) is taken as it is. Temporary files of a killed write are removed
// when loading.
class JsonGenerations {
public:
    using Json = nlohmann::ordered_json;
    struct Options {
        std::filesystem::path file;
        std::filesystem::path dataFolder;  // for the notice and the names in messages
        std::uintmax_t maxBytes = 16u << 20;
        // Applied to the text after sealing when writing and before checking when reading (a
        // scramble that is its own inverse); none by default.
        std::function<std::string(const std::string&)> transform;
        // The shape the owner can use; a copy that fails it counts as damaged.
        std::function<bool(const Json&)> shape;
        std::string label = "save files";  // prefix of stderr lines
    };
    struct Loaded {
        Json root;
        bool restored = false;  // taken from the previous copy
        std::time_t written = 0;
    };

    explicit JsonGenerations(Options options);

    [[nodiscard]] std::optional<Loaded> Load();
    // objectText: the compact or indented text of a JSON object.
    [[nodiscard]] bool Write(const std::string& objectText);
    void Remove();

    [[nodiscard]] const std::filesystem::path& File() const { return options.file; }
    [[nodiscard]] std::filesystem::path Previous() const;

    // The text with its digest as last member, and the check of such a text (true: sealed and
    // intact, with the digest member removed; false: broken; none: never sealed).
    [[nodiscard]] static std::string Seal(const std::string& objectText);
    [[nodiscard]] static std::optional<bool> Unseal(std::string& text);

private:
    enum class Verdict { Good, Missing, Damaged };
    struct Copy {
        Verdict verdict = Verdict::Missing;
        // Damaged by what it holds or what it is (not merely unreadable): moved aside.
        bool setAside = false;
        std::string reason;
        Json root;
        std::string bytes;  // as on disk
        std::time_t written = 0;
    };
    [[nodiscard]] Copy Open(const std::filesystem::path& file, bool requireSeal) const;
    [[nodiscard]] std::string Name(const std::filesystem::path& file) const;
    // Sets a damaged copy aside (when it is of the kind that is moved); answers what happened.
    [[nodiscard]] std::string Discard(const std::filesystem::path& file, const Copy& copy) const;
    void RemoveTemporaries() const;

    Options options;
};

}  // namespace engine
