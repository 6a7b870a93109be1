#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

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
