/*
 * Checks the text cipher of the server protocol against itself and against the openssl
 * command-line tool. Round trips, base64 cases and broken inputs need only the cipher class, while
 * the comparison tests hand text or packaged files to the tool through temporary files and skip
 * the rest of their work when it gives no result. The key is read from the shared settings, so the
 * fixture installs blank ones around each test, which makes the default key the one in force. One
 * test installs another key to show that the setting is obeyed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "server/ServerProtocolEncryption.h"
#include "tables/Settings.h"

namespace {

// The tool is given this key explicitly, so its results match the class only while no
// spec_cipher_key setting is in force.
const std::string kKey(ServerProtocolEncryption::DEFAULT_KEY);

// Writes the high half of each byte first: 'A' is 0x41 and becomes "41". Reading the bytes as
// unsigned keeps the index within 0 to 15 for bytes above 127 too.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The standard command-line tool's output for one file (mode "" enciphers, "-d" deciphers), or
// none when the tool is not installed or fails.
std::optional<std::string> Openssl(const std::string& mode, const std::filesystem::path& in,
                                   const std::string& key) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) return std::nullopt;
    // The folder goes away on return, so the output is read into a string before that.
    TempFolder dir;
    const auto out = dir.path / "out";
    // With -K the key bytes are used as given, with no password step, and -nosalt keeps a salt
    // header out of the output. -base64 with -A means base64 on a single line, written when
    // enciphering and expected when deciphering. The des-ede3 mode takes no initial vector.
    const std::string cmd = "openssl enc " + mode + " -des-ede3 -nosalt -base64 -A -K " + Hex(key) + " -in " +
                            in.string() + " -out " + out.string();
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    std::stringstream result;
    result << std::ifstream(out, std::ios::binary).rdbuf();
    return result.str();
}

// What the standard tool makes of the text.
std::optional<std::string> OpensslEncrypt(const std::string& text, const std::string& key) {
    TempFolder dir;
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the tool opens it. Going through a file also keeps quotes and line breaks in the text
    // away from the shell.
    std::ofstream(dir.path / "in", std::ios::binary) << text;
    return Openssl("", dir.path / "in", key);
}

// The standard tool's reading of an enciphered file.
std::optional<std::string> OpensslDecryptFile(const std::filesystem::path& file, const std::string& key) {
    return Openssl("-d", file, key);
}

// Settings are shared by the whole process; blank ones before and after keep a key set in one test
// from reaching another.
class CipherTest : public ::testing::Test {
protected:
    void SetUp() override { tables::Settings::Install(tables::Settings()); }
    void TearDown() override { tables::Settings::Install(tables::Settings()); }
};

}  // namespace

TEST_F(CipherTest, RoundTripsAnyTextInEightByteBlocks) {
    const std::string texts[] = {"",
                                 "a",
                                 "12345678",
                                 "Héllo, 六角形 — tiles ✓",
                                 "{\"spec_lang\":[{\"en\":\"ü\"}]}",
                                 std::string(1000, 'x') + "\xF0\x9F\x99\x82"};
    // Padding fills the last block or adds a whole one: "" gives 8 bytes, "a" 8, "12345678" 16,
    // and the last text of 1004 bytes gives 1008.
    for (const auto& t : texts) {
        auto enc = ServerProtocolEncryption::EncryptString(t);
        auto bytes = ServerProtocolEncryption::Base64Decode(enc);
        ASSERT_TRUE(bytes.has_value()) << t;
        EXPECT_EQ(bytes->size() % 8, 0u);
        EXPECT_GT(bytes->size(), t.size());  // PKCS#7 always adds at least one byte
        EXPECT_EQ(ServerProtocolEncryption::DecryptString(enc), t);
    }
}

TEST_F(CipherTest, MatchesTheStandardTool) {
    // Vectors made once with the tool, for machines where it is missing.
    const std::pair<std::string, std::string> fixed[] = {
        {"", "KJR06X8XMCo="},
        {"Héllo, 六角形 — tiles ✓", "W9XtLLV4P/6MHCjXl4nIfbULPDSZdG4mISyBM1iz12w="},
    };
    // These run before the tool is looked for, since a skip leaves the test at once. The second
    // text is 31 bytes long in UTF-8, so a single byte of padding completes 32.
    for (const auto& [plain, cipher] : fixed)
        EXPECT_EQ(ServerProtocolEncryption::EncryptString(plain), cipher);

    // "exactly8" fills its block, so both sides have to add a full block of padding to agree.
    for (const std::string t : {"short", "exactly8", "{\"spec_data_version\":[]} with ünïcode"}) {
        auto tool = OpensslEncrypt(t, kKey);
        if (!tool) GTEST_SKIP() << "openssl tool not installed";
        EXPECT_EQ(ServerProtocolEncryption::EncryptString(t), *tool) << t;
    }
}

TEST_F(CipherTest, DecryptIgnoresWhiteSpaceAndRejectsBrokenText) {
    auto enc = ServerProtocolEncryption::EncryptString("line one\nline two");
    // The break falls inside a group of four base64 characters, so white space has to be dropped
    // before the groups are formed.
    std::string spaced = enc.substr(0, 5) + "\r\n " + enc.substr(5) + "\n";
    EXPECT_EQ(ServerProtocolEncryption::DecryptString(spaced), "line one\nline two");

    // The empty text lacks even the padding block, the second has a character outside base64, and
    // "QUJD" holds 3 bytes, not a whole block. The enciphered text has 17 plain bytes, so 24
    // enciphered ones; cutting its last 4 characters leaves 21.
    const std::vector<std::string> broken = {"", "not base64!", "QUJD", enc.substr(0, enc.size() - 4)};
    for (const auto& bad : broken) {
        EXPECT_FALSE(ServerProtocolEncryption::TryDecryptString(bad).has_value()) << bad;
        // DecryptString gives "" for a failure and for an enciphered empty text alike; only
        // TryDecryptString tells the two apart.
        EXPECT_EQ(ServerProtocolEncryption::DecryptString(bad), "");
    }
}

TEST_F(CipherTest, Base64WithPaddingAndWhiteSpace) {
    // An empty optional marks a text that must be refused: a length that is not a multiple of
    // four, padding too early, too long or followed by data, or a foreign character. "Q==="
    // carries only 6 bits, too few for a byte.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"", ""},     {"QQ==", "A"}, {"QUI=", "AB"},   {"QUJD", "ABC"}, {" QU\nJD\r\n", "ABC"}, {"Q===", {}},
        {"=QUJ", {}}, {"QUJD=", {}}, {"QQ==QUJD", {}}, {"QUI", {}},     {"QQ=A", {}},           {"QUJ*", {}},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(ServerProtocolEncryption::Base64Decode(text), plain) << text;
    // Lengths 0 to 4 pass through every amount of padding: "a" needs two signs, "ab" one, "abc"
    // none.
    for (const std::string s : {"", "a", "ab", "abc", "abcd"})
        EXPECT_EQ(ServerProtocolEncryption::Base64Decode(ServerProtocolEncryption::Base64Encode(s)), s);
}

TEST_F(CipherTest, KeyComesFromTheSetting) {
    auto withDefault = ServerProtocolEncryption::EncryptString("table");
    tables::Settings s;
    // Triple DES takes 24 key bytes, and this text has exactly 24 characters.
    s.Set("spec_cipher_key", "another#key#of#24#chars!");
    tables::Settings::Install(std::move(s));
    auto withOther = ServerProtocolEncryption::EncryptString("table");
    EXPECT_NE(withDefault, withOther);
    EXPECT_EQ(ServerProtocolEncryption::DecryptString(withOther), "table");
    // A wrong key may break the padding and give "", or yield other bytes; the test asks only that
    // the plain text does not appear.
    EXPECT_NE(ServerProtocolEncryption::DecryptString(withDefault), "table");
}

TEST_F(CipherTest, PackagedResourcesDecipherWithTheStandardTool) {
    const std::filesystem::path resources = TESSARA_RESOURCES_DIR;
    for (const char* name : {"LocalSpec.txt", "TableVersions.txt"}) {
        auto plain = OpensslDecryptFile(resources / name, kKey);
        if (!plain) GTEST_SKIP() << "openssl tool not installed";
        // With exceptions turned off, text that is not JSON gives a discarded value, so the next
        // check fails with the file's name and nothing is thrown.
        auto doc = nlohmann::json::parse(*plain, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << name;
        EXPECT_TRUE(doc.contains(std::string(name) == "LocalSpec.txt" ? "spec_game" : "spec_data_version"));
    }
}
