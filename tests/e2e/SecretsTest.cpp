// A whole journey against a loopback game server, then a search for the secrets in clear: in
// what the program printed, in every file it left in its data folder and in every request it
// sent. Only their enciphered or hashed forms may leave the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TempFolder.h"
#include "server/LoopbackServer.h"
#include "tables/Settings.h"

namespace {

namespace fs = std::filesystem;
using programrun::ReadFile;

struct Secret {
    std::string name, value;
};

}  // namespace

TEST(SecretsE2E, NoSecretLeavesTheProgramInClear) {
    TempFolder tmp;
    const fs::path& root = tmp.path;
    fs::create_directories(root / "data");

    // The packaged settings hold the secrets' values.
    tables::Settings packaged;
    ASSERT_TRUE(packaged.LoadFile(fs::path(TESSARA_RESOURCES_DIR) / "settings.json"));
    std::vector<Secret> secrets = {{"cipher key", packaged.Get("spec_cipher_key")},
                                   {"upload password", packaged.Get("upload_password")},
                                   {"preference secret", packaged.Get("obscured_prefs_secret")}};
    for (const char* key : {"store_key", "store_receipt_key", "analytics_token", "geolocation_key"})
        if (packaged.Get(key).size() >= 6) secrets.push_back({key, packaged.Get(key)});
    const std::string machineId = ReadFile("/etc/machine-id");
    if (machineId.size() >= 16) secrets.push_back({"machine id", machineId.substr(0, 32)});

    transporttest::LoopbackServer server;
    const std::string base = server.Base();
    ASSERT_EQ(programrun::RunToEnd({TESSARA_BIN, "--headless", "--fast", "--server", base, "--autoplay", "6", "--data-dir",
                   (root / "data").string()},
                  root / "out.txt", root / "err.txt"),
              0)
        << ReadFile(root / "err.txt");

    std::vector<std::pair<std::string, std::string>> places = {{"stdout", ReadFile(root / "out.txt")},
                                                               {"stderr", ReadFile(root / "err.txt")}};
    for (const auto& e : fs::recursive_directory_iterator(root / "data"))
        if (e.is_regular_file()) places.emplace_back(e.path().filename().string(), ReadFile(e.path()));
    const auto seen = server.Requests();
    EXPECT_FALSE(seen.empty()) << "the journey sent no request";
    for (const auto& s : seen) {
        std::string all = s.path + "\n" + s.body;
        for (const auto& [k, v] : s.params) all += "\n" + k + "=" + v;
        for (const auto& [k, v] : s.parts) all += "\n" + k + "=" + v;
        places.emplace_back("request " + s.path, all);
    }
    for (const auto& secret : secrets) {
        ASSERT_FALSE(secret.value.empty()) << secret.name;
        for (const auto& [where, text] : places)
            EXPECT_EQ(text.find(secret.value), std::string::npos) << "the " << secret.name << " is in clear in " << where;
    }
}
