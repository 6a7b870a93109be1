// The levelgen program as a level maker runs it: options that make no sense are refused with a
// message and exit status 2 before any search starts, and --timeout ends a long search with the
// fill failure.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// levelgen sits next to the test program in the build's binary folder.
fs::path Levelgen() { return fs::read_symlink("/proc/self/exe").parent_path() / "levelgen"; }

Outcome RunLevelgen(const std::string& arguments) {
    Outcome outcome;
    const std::string command = Levelgen().string() + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) outcome.output.append(buffer.data(), n);
    int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(Levelgen, RefusesOptionsThatMakeNoSense) {
    ASSERT_TRUE(fs::exists(Levelgen())) << "build levelgen first";
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--cols 5 --rows 5 --pieces 3 --min 4 --max 2", "--max must not be smaller than --min"},
        {"--cols 5 --rows 5 --pieces 3 --min 1 --max -1", "--min and --max must be at least 1"},
        {"--cols 5 --rows 5 --pieces 3 --min 0 --max 3", "--min and --max must be at least 1"},
        {"--cols 5 --rows 5 --pieces 0 --min 1 --max 3", "--pieces must be 1 ... 25"},
        {"--cols 5 --rows 5 --pieces -4 --min 1 --max 3", "--pieces must be 1 ... 25"},
        {"--cols 3 --rows 2 --pieces 5 --min 1 --max 3 --mask 202,012", "--pieces must be 1 ... 3"},
        {"--cols 5 --rows 5 --pieces 3 --min 1 --max 3 --timeout 0", "--timeout must be"},
        {"--cols 5 --rows 5 --pieces 3 --min 1 --max 3 --timeout -2", "--timeout must be"},
        {"--cols 5 --rows 5 --pieces 3 --min 1 --max 3 --timeout soon", "--timeout must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome outcome = RunLevelgen(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    }
    // The same board with sane options is cut.
    Outcome good = RunLevelgen("--cols 5 --rows 5 --pieces 3 --min 1 --max 9 --seed 4");
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_EQ(good.output.rfind("5,5,", 0), 0u) << good.output;
}

TEST(Levelgen, TimeoutEndsALongSearchWithTheFailureText) {
    ASSERT_TRUE(fs::exists(Levelgen())) << "build levelgen first";
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome = RunLevelgen("--cols 160 --rows 160 --pieces 25600 --min 1 --max 1 --timeout 0.2");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output.rfind("Could not fill board with shapes.", 0), 0u) << outcome.output;
    EXPECT_NE(outcome.output.find("ran out of its 0.2 s"), std::string::npos) << outcome.output;
}

}  // namespace
