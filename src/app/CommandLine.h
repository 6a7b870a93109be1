#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The program's flags.
//
//   --headless            run without a window
//   --frames N            stop after N frames
//   --screenshot FILE     write a PNG of the last frame (headless)
//   --data-dir DIR        keep every stored file inside DIR
//   --fast                headless: advance a virtual clock one frame per step, no pacing
//   --resources DIR       the packaged resources folder
//   --server URL          the game server's base address (setting "server_url")
//   --offline             no server traffic (setting "offline")
//   --editor              start the level editor
//   --level TEXT          a level text to open
//   --obstacle TEXT       an obstacle layout to open with it
//   --rotate              rotate mode
//   --autoplay [N]        let the game play itself (N levels, 1 when left out)
//   --keyboard            with --autoplay and --level: play by key events only
//   --buy PRODUCT         after --autoplay: buy a shop product through the store's sheet
//   --seed N              seed of the random generator
//   --window WxH          headless: the window's size in pixels (450x800 unless told)
//   --layout-report FILE  headless: write where every screen, popup and level draws its items
//   --upload-pack ID      editor, headless: upload that pack of the editor's packs to the server,
//                         print the result and exit (0 when every level was accepted)
//   --lang en|ko          the language of this run (setting "lang")
//   --record-audio FILE   headless: write what the player would hear to a WAV file
class CommandLine {
public:
    struct Options {
        bool headless = false;
        std::optional<int> frames;
        std::optional<std::filesystem::path> screenshot;
        std::optional<std::filesystem::path> dataDir;
        bool fast = false;
        std::optional<std::filesystem::path> resources;
        std::optional<std::string> server;
        bool offline = false;
        bool editor = false;
        std::optional<std::string> level;
        std::optional<std::string> obstacle;
        bool rotate = false;
        std::optional<int> autoplay;
        bool keyboard = false;
        std::optional<std::string> buy;
        std::optional<std::uint64_t> seed;
        std::optional<std::pair<int, int>> window;
        std::optional<std::filesystem::path> layoutReport;
        std::optional<std::string> uploadPack;
        std::optional<std::string> lang;
        std::optional<std::filesystem::path> recordAudio;
        bool help = false;
    };

    struct Result {
        Options options;
        // One line saying what is wrong; empty when the line was understood.
        std::string error;
        [[nodiscard]] bool Ok() const { return error.empty(); }
    };

    // Parses the arguments after the program name.
    [[nodiscard]] static Result Parse(const std::vector<std::string>& args);
    [[nodiscard]] static Result Parse(int argc, const char* const* argv);
    [[nodiscard]] static std::string Usage();
};
