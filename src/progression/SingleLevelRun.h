#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {
class App;
}

// The one-level mode: plays one level given as a level text, in the window or headless, and ends
// the program when it is solved, printing "solved <moves> moves"; headless, it can instead show
// the level for a number of frames and write a picture of it.
struct SingleLevelOptions {
    std::string level;
    std::optional<std::string> obstacle;
    bool rotate = false;
    bool headless = false;
    bool fast = false;
    bool autoplay = false;
    // The autoplayer plays by key events only.
    bool keyboard = false;
    // Stored files go here; a fresh temporary folder (removed afterwards) when none is given.
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> resourcesDir;
    std::optional<std::uint64_t> seed;
    // Headless runs give up after this many frames (exit code 1).
    int maxFrames = 60 * 60 * 10;
    // Headless: show the level for this many frames (unless it is solved first) and succeed
    // whether or not it was solved, e.g. to take a picture of it.
    std::optional<int> frames;
    // Headless: the canvas is written here as a PNG when the run ends.
    std::optional<std::filesystem::path> screenshot;
};

class SingleLevelRun {
public:
    // The problem with the level texts, or none when they can be played.
    [[nodiscard]] static std::optional<std::string> Check(const SingleLevelOptions& options);
    // Builds the level's scene in an app: services, the game screen and the level started.
    // Answers false when the texts cannot be played.
    static bool Build(engine::App& app, const SingleLevelOptions& options);
    // The moves of the solve once the level is solved, else none.
    [[nodiscard]] static std::optional<int> SolvedMoves(engine::App& app);
};

// Runs the mode and answers the exit code: 0 when solved (after the line on standard output),
// 2 with a one-line error on standard error for texts that cannot be played, 1 when a headless
// run ends unsolved.
int RunSingleLevel(const SingleLevelOptions& options);
