#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "engine/App.h"
#include "tables/Settings.h"

// Start-up of the program: settings, the application, the start scene and the "FirstLoad"
// scene that holds every service, screen and popup for the rest of the run.
//
//   auto app = Game::CreateApp(options);   // settings installed, art loaded, start scene built
//   engine::HeadlessRunner runner(*app);   // or engine::RunWindowed(*app)
//   runner.Step(10);                       // "FirstLoad" is loaded and the home screen shown
class ScreenManager;
namespace engine {
class Node;
}

class Game {
public:
    // The longest --record-audio keeps (about 100 MB of samples).
    static constexpr double MAX_RECORDING_SECONDS = 600.0;

    // The packaged settings, then "<data dir>/settings.json", then the flags.
    [[nodiscard]] static tables::Settings LoadSettings(const CommandLine::Options& options,
                                                         const std::filesystem::path& resourcesDir,
                                                         const std::filesystem::path& dataDir);
    // What makes these settings unusable for a start (a cipher key the cipher refuses, which
    // would overwrite the stored tables with nothing), or none. The message names the setting,
    // never its value.
    [[nodiscard]] static std::optional<std::string> SettingsProblem(const tables::Settings& settings);
    // Installs the settings, makes the application and builds its start scene.
    [[nodiscard]] static std::unique_ptr<engine::App> CreateApp(const CommandLine::Options& options);
    // The start scene: the scene manager, the fade overlay and the start scene's root.
    static void BuildStartScene(engine::App& app);
    // The "FirstLoad" scene.
    static void BuildFirstLoad(engine::App& app);
    // The game's screens, bars and popups under the scene (not in editor mode).
    static void BuildGameScreens(engine::Node& scene, ScreenManager& screenManager);
    // Headless with --record-audio: writes the mix recorded since the start; answers false when the
    // file could not be written.
    static bool SaveRecording(engine::App& app, const CommandLine::Options& options);
    // main(): runs the program with these options and answers its exit code.
    static int Run(const CommandLine::Options& options);
    // --layout-report: writes the layout report of a new player's game at the --window size
    // (720 x 1280 unless told); with --screenshot DIR also pictures of the views into DIR.
    static int RunLayoutReport(CommandLine::Options options);
};
