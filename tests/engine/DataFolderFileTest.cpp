/*
 * Checks, on real files in a temporary folder, how the data folder's files are read within a
 * bound, appended to with rotation, and sealed against damage. The file tests put links, folders
 * and pipes where a plain file belongs and look at both the result and what is left on disk. The
 * sealing test works on strings alone, damaging a sealed text one byte at a time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "engine/DataFolderFile.h"
#include "engine/DataFolderGenerations.h"

using engine::DataFolderFile;
using engine::JsonGenerations;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(DataFolderFileTest, ABoundedReadTakesOnlyAPlainFileWithinItsBound) {
    TempFolder t;
    std::ofstream(t.path / "target") << "0123456789";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        DataFolderFile::Status status;
    };
    // The bound is 8 bytes. The link's target holds 10, so WrongKind instead of TooLarge shows
    // that the link itself is judged, and a dangling link must likewise not count as Missing. The
    // pipe has no writer, so a plain blocking open for reading would hang the test.
    const Case cases[] = {
        {"plain", [](const fs::path& f) { std::ofstream(f) << "12345"; }, DataFolderFile::Status::Ok},
        {"at the bound", [](const fs::path& f) { std::ofstream(f) << "12345678"; },
         DataFolderFile::Status::Ok},
        {"over the bound", [](const fs::path& f) { std::ofstream(f) << "123456789"; },
         DataFolderFile::Status::TooLarge},
        {"missing", [](const fs::path&) {}, DataFolderFile::Status::Missing},
        {"link", [&](const fs::path& f) { fs::create_symlink(t.path / "target", f); },
         DataFolderFile::Status::WrongKind},
        {"dangling link", [&](const fs::path& f) { fs::create_symlink(t.path / "nowhere", f); },
         DataFolderFile::Status::WrongKind},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, DataFolderFile::Status::WrongKind},
        {"pipe", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, DataFolderFile::Status::WrongKind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so names must differ within the table.
        const fs::path file = t.path / c.name;
        c.make(file);
        const auto read = DataFolderFile::ReadBounded(file, 8);
        EXPECT_EQ(read.status, c.status);
        if (c.status != DataFolderFile::Status::Ok) {
            EXPECT_TRUE(read.bytes.empty());
        }
    }
}

// A log is appended up to its cap, moved to its rotated name before passing it, and never
// written through a link in its place.
TEST(DataFolderFileTest, AnAppendedLogKeepsItsCapAndFollowsNoLink) {
    TempFolder t;
    const fs::path log = t.path / "events.jsonl", rotated = t.path / "events.1.jsonl";
    // Each line is 6 bytes and the cap is 12, so two lines fit exactly. line2 moves the first pair
    // to the rotated name, and line4 moves line2 and line3 there, replacing that first pair.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(DataFolderFile::AppendLine(log, rotated, "line" + std::to_string(i) + "\n", 12));
    EXPECT_EQ(ReadAll(log), "line4\n");
    EXPECT_EQ(ReadAll(rotated), "line2\nline3\n");

    std::ofstream(t.path / "elsewhere") << "keep";
    fs::remove(log);
    fs::create_symlink(t.path / "elsewhere", log);
    EXPECT_TRUE(DataFolderFile::AppendLine(log, rotated, "new\n", 12));
    EXPECT_EQ(ReadAll(t.path / "elsewhere"), "keep");
    // symlink_status looks at the entry itself; a plain status would follow a link and report its
    // target. The link is expected under the .bad name, with a new regular file in its place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
    EXPECT_EQ(ReadAll(log), "new\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(t.path / "events.jsonl.bad")));
}

// A sealed text reads back as it was written; any change of a byte, or a cut, is found; a text
// never sealed is told apart from a broken one.
TEST(DataFolderFileTest, ASealedTextFindsEveryChangedByte) {
    for (const std::string& original :
         {std::string(R"({"a":1,"b":[true,"x"]})"), std::string("{}"), std::string("{\n  \"a\": 1\n}\n")}) {
        SCOPED_TRACE(original);
        const std::string sealed = JsonGenerations::Seal(original);
        // Unseal works on the string it is given, so each call gets its own copy.
        std::string back = sealed;
        ASSERT_EQ(JsonGenerations::Unseal(back), std::optional<bool>(true));
        // Compares where the last character other than a space or newline sits, so trailing
        // whitespace may differ: in the third text that is index 11, the closing brace.
        EXPECT_EQ(back.find_last_not_of(" \n"), original.find_last_not_of(" \n"));
        EXPECT_FALSE(nlohmann::json::parse(sealed, nullptr, false).is_discarded());  // still JSON
        for (std::size_t i = 0; i < sealed.size(); ++i) {
            std::string changed = sealed;
            // Flipping the lowest bit can leave valid JSON, as when the 1 in the first text
            // becomes 0, so parsing alone would not notice it.
            changed[i] ^= 0x01;
            // Both false and nullopt are accepted here; a damaged text just must not pass as
            // intact.
            EXPECT_NE(JsonGenerations::Unseal(changed), std::optional<bool>(true)) << "byte " << i;
        }
        std::string cut = sealed.substr(0, sealed.size() - 3);
        EXPECT_NE(JsonGenerations::Unseal(cut), std::optional<bool>(true));
        std::string plain = original;
        EXPECT_EQ(JsonGenerations::Unseal(plain), std::nullopt);
    }
}
