#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HeadlessGame.h"
#include "TempFolder.h"
#include "app/Game.h"
#include "app/PageState.h"
#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"
#include "shell/ScreenManager.h"

namespace {

std::string CurrentScreen() {
    auto* screens = ScreenManager::Instance();
    return screens ? screens->CurrentScreenId() : std::string();
}

}  // namespace

// The state a browser driver reads: the home screen's PLAY button where it is drawn, and in the
// first level every piece with its home spot and its solution cell, none placed yet.
TEST(PageStateTest, TellsTheScreenItsButtonsAndThePiecesToDrag) {
    TempFolder tmp;
    auto o = HeadlessGame(tmp.path / "data");
    o.offline = true;
    auto app = Game::CreateApp(o);
    engine::HeadlessRunner runner(*app);
    ASSERT_TRUE(runner.StepUntil([] { return CurrentScreen() == "main"; }, 600));
    runner.Step(60);

    auto state = PageState::Collect(*app);
    EXPECT_EQ(state["screen"], "main");
    EXPECT_TRUE(state["pieces"].empty());
    const nlohmann::ordered_json* play = nullptr;
    for (const auto& item : state["items"])
        if (item["kind"] == "button" && item["id"].get<std::string>().ends_with("/ButtonPlay")) play = &item;
    ASSERT_NE(play, nullptr);
    runner.Tap((*play)["x"].get<float>() + (*play)["w"].get<float>() / 2,
               (*play)["y"].get<float>() + (*play)["h"].get<float>() / 2);
    ASSERT_TRUE(runner.StepUntil([] { return CurrentScreen() == "game"; }, 300));
    runner.Step(60);

    state = PageState::Collect(*app);
    ASSERT_FALSE(state["pieces"].empty());
    for (const auto& piece : state["pieces"]) {
        EXPECT_FALSE(piece["placed"].get<bool>());
        EXPECT_NE(piece["home"], piece["target"]);
        EXPECT_GT(piece["target"]["x"].get<float>(), 0.0f);
    }
}
