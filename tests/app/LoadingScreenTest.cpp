// The loading screen at start: opaque while loading, and gone from what is drawn from the first
// frame the home screen is shown.
#include <gtest/gtest.h>

#include "HeadlessGame.h"
#include "TempFolder.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/DrawList.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessRunner.h"
#include "shell/ScreenManager.h"

namespace {

// Plays a headless offline game up to its home screen and judges the loading screen by a freshly
// built draw list. A text counts when it contains "Loading" and its alpha is above zero, so one
// faded out fully no longer counts.
int LoadingTextsDrawn(const engine::World& world) {
    engine::DrawList list;
    world.BuildDrawList(list);
    int n = 0;
    for (const auto& c : list.commands)
        if (c.text && c.text->GetText().find("Loading") != std::string::npos && c.color.a > 0.0f) ++n;
    return n;
}

}  // namespace

TEST(LoadingScreen, NothingOfItIsDrawnOverTheHomeScreen) {
    TempFolder data;
    auto o = HeadlessGame(data.path);
    o.offline = true;
    {
        auto app = Game::CreateApp(o);
        engine::HeadlessRunner runner(*app);
        bool sawLoading = false;
        ASSERT_TRUE(runner.StepUntil(
            [&] {
                // Once a loading text has been seen, the short circuit skips building further draw
                // lists.
                sawLoading = sawLoading || LoadingTextsDrawn(app->GetWorld()) > 0;
                auto* screens = ScreenManager::Instance();
                return screens && screens->CurrentScreenId() == "main";
            },
            30));
        EXPECT_TRUE(sawLoading) << "the loading screen was never drawn";
        for (int frame = 0; frame < 90; ++frame) {
            // Checked before the step, so frame 0 is the very state in which "main" was first
            // found.
            EXPECT_EQ(LoadingTextsDrawn(app->GetWorld()), 0) << "frame " << frame << " after the home screen";
            runner.Step();
        }
    }
}
