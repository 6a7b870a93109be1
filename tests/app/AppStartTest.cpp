/*
 * Follows a start of the game from its arguments to its first screen. Arguments are parsed into
 * CommandLine::Options, Game::LoadSettings layers those options over two settings.json files, and
 * Game::CreateApp or Game::Run turns them into a headless game. The parsing and settings tests
 * need no running app. The last two start one on a temporary data folder, either stepped through a
 * HeadlessRunner or left to Game::Run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HeadlessGame.h"
#include "TempFolder.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/headless/HeadlessRunner.h"
#include "shell/SceneControlManager.h"
#include "shell/ScreenManager.h"
#include "shell/Utilities.h"

namespace {

TEST(CommandLineTest, EveryFlagIsUnderstood) {
    auto r = CommandLine::Parse(
        {"--headless", "--frames",   "120",         "--screenshot", "a.png",      "--data-dir",
         "d",          "--fast",     "--resources", "res",          "--server",   "http://127.0.0.1:9/",
         "--offline",  "--editor",   "--level",     "2,2,2,2,2,2",  "--obstacle", "1,1,2",
         "--rotate",   "--autoplay", "3",           "--seed",       "42",         "--window",
         "1080x2340",  "--layout-report", "layout.json"});
    ASSERT_TRUE(r.Ok()) << r.error;
    const auto& o = r.options;
    EXPECT_TRUE(o.headless && o.fast && o.offline && o.editor && o.rotate);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, std::filesystem::path("a.png"));
    EXPECT_EQ(o.dataDir, std::filesystem::path("d"));
    EXPECT_EQ(o.resources, std::filesystem::path("res"));
    EXPECT_EQ(o.server, "http://127.0.0.1:9/");
    EXPECT_EQ(o.level, "2,2,2,2,2,2");
    EXPECT_EQ(o.obstacle, "1,1,2");
    EXPECT_EQ(o.autoplay, 3);
    EXPECT_EQ(o.seed, 42u);
    // The parentheses around the pair keep the comma inside its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(o.window, (std::pair{1080, 2340}));
    EXPECT_EQ(o.layoutReport, std::filesystem::path("layout.json"));
}

TEST(CommandLineTest, AutoplayCountIsOptionalAndMistakesAreReported) {
    // The word after --autoplay is another flag, so the count falls back to 1 and --headless must
    // still be parsed as a flag of its own.
    auto r = CommandLine::Parse({"--autoplay", "--headless"});
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.options.autoplay, 1);
    EXPECT_TRUE(r.options.headless);

    // Rows cover an unknown flag, a bare word, missing values, and values of the wrong form or
    // range, such as a negative frame count or a window side of 0 or 99999.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},    {"--frames"}, {"--frames", "ten"}, {"--frames", "-3"}, {"--seed", "x"},
        {"--data-dir"}, {"level"}, {"--window", "720"}, {"--window", "0x1280"}, {"--window", "720x-5"},
        {"--window", "axb"}, {"--window", "99999x1280"}, {"--layout-report"}};
    for (const auto& args : bad) {
        auto b = CommandLine::Parse(args);
        EXPECT_FALSE(b.Ok()) << args[0];
        // The error has to stay on a single line.
        EXPECT_EQ(b.error.find('\n'), std::string::npos);
    }
}

TEST(SettingsTest, UserFileOverridesPackagedAndFlagsOverrideBoth) {
    TempFolder resFolder;
    const auto& res = resFolder.path;
    TempFolder dataFolder;
    const auto& data = dataFolder.path;
    // "offline" stands only in the packaged file, so reading it back as false later shows that the
    // user's file replaces single keys, not the whole set.
    std::ofstream(res / "settings.json")
        << R"({"server_url":"http://packaged/","offline":"0","analytics_host":"a"})";
    std::ofstream(data / "settings.json") << R"({"server_url":"http://user/","analytics_host":"b"})";
    CommandLine::Options o;
    // The options are still at their defaults here, and unset ones must not hide what the files
    // say.
    auto s = Game::LoadSettings(o, res, data);
    EXPECT_EQ(s.Get("server_url"), "http://user/");
    EXPECT_EQ(s.Get("analytics_host"), "b");
    EXPECT_FALSE(s.GetBool("offline"));
    o.server = "http://127.0.0.1:8080/";
    o.offline = true;
    s = Game::LoadSettings(o, res, data);
    EXPECT_EQ(s.Get("server_url"), "http://127.0.0.1:8080/");
    EXPECT_TRUE(s.GetBool("offline"));
}

TEST(AppStartTest, StartSceneLoadsFirstLoadAndShowsHomeKeepingStateInTheDataFolder) {
    TempFolder dataFolder;
    const auto& data = dataFolder.path;
    auto o = HeadlessGame(data);
    {
        // The inner scope destroys the runner and then the app it refers to, so the check for
        // prefs.sqlite below runs after the game has ended.
        auto app = Game::CreateApp(o);
        engine::HeadlessRunner runner(*app);
        ASSERT_TRUE(runner.StepUntil(
            [] {
                // The manager may not exist during the first steps, so a null instance counts as
                // "not yet".
                auto* screens = ScreenManager::Instance();
                return screens && screens->CurrentScreenId() == "main";
            },
            30));
        auto& scenes = SceneControlManager::Instance();
        // The main screen can be current while the scene load is still marked as running; the
        // checks below need both to be finished.
        ASSERT_TRUE(runner.StepUntil([&] { return !scenes.IsLoadingScene; }, 10));
        EXPECT_EQ(scenes.CurrentSceneType, SceneType::FirstLoad);
        EXPECT_TRUE(app->GetWorld().InputEnabled());
        EXPECT_EQ(app->GetWorld().FindRoot("FirstLoadTemplate"), nullptr);  // left behind and destroyed
    }
    // Every stored file went into the data folder.
    EXPECT_TRUE(std::filesystem::exists(data / "prefs.sqlite"));
}

TEST(AppStartTest, HeadlessFramesAndScreenshotWriteAPng) {
    TempFolder dataFolder;
    const auto& data = dataFolder.path;
    auto o = HeadlessGame(data / "state");
    // State goes into a subfolder, which keeps the screenshot beside the game's own files instead
    // of among them.
    o.frames = 30;
    o.screenshot = data / "first.png";
    EXPECT_EQ(Game::Run(o), 0);
    auto png = Utilities::ReadWholeFile(data / "first.png");
    ASSERT_TRUE(png.has_value());
    ASSERT_GT(png->size(), 1000u);
    // These eight bytes are the PNG signature, so a file of another format fails even if it is
    // large enough.
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
