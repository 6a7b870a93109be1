// The program's own app-event file after a run of automatic play.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ProgramRun.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

// Five levels played like a new player leave their level events in the data folder's events
// file, one JSON object a line, with the level numbers in the order they were played.
TEST(AppEventsE2E, AutoplayWritesTheLevelEventsOfItsLevels) {
    TempFolder tmp;
    const fs::path& data = tmp.path;
    ASSERT_EQ(programrun::RunToEnd({TESSARA_BIN, "--headless", "--fast", "--autoplay", "5", "--data-dir",
                                    data.string()},
                                   data / "run.out"),
              0);
    std::ifstream in(data / "events.jsonl");
    ASSERT_TRUE(in.good());
    std::vector<int> started, cleared;
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        ASSERT_TRUE(j["params"].is_object()) << line;
        if (j["event"] == "LEVEL_START") started.push_back(j["params"]["LEVEL_NUMBER"].get<int>());
        if (j["event"] == "LEVEL_CLEARED") cleared.push_back(j["params"]["LEVEL_NUMBER"].get<int>());
    }
    EXPECT_EQ(cleared, (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_GE(started.size(), 5u);
    EXPECT_EQ(std::vector<int>(started.begin(), started.begin() + 5), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_GE(lines, 10);
}
