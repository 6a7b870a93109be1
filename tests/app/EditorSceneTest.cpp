// The program started as the level editor: a scene of its own, with no game screen, popup layer,
// bar or advert under the editor.

#include <gtest/gtest.h>

#include "HeadlessGame.h"
#include "NodeSearch.h"
#include "TempFolder.h"
#include "app/Game.h"
#include "editor/LevelCreator.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"

TEST(EditorSceneTest, TheEditorHasTheScreenToItself) {
    TempFolder data;
    auto o = HeadlessGame(data.path);
    o.editor = true;
    o.offline = true;
    auto app = Game::CreateApp(o);
    engine::HeadlessRunner runner(*app);
    ASSERT_TRUE(runner.StepUntil(
        [] {
            LevelCreator* editor = LevelCreator::Instance();
            return editor && editor->inited;
        },
        600));
    runner.Step(120);  // long enough for a banner or the home screen to have come up
    engine::Node* scene = app->GetWorld().FindRoot("FirstLoad");
    ASSERT_NE(scene, nullptr);
    for (const char* gameNode : {"Screens", "Bars", "Popups"}) EXPECT_EQ(scene->FindChild(gameNode), nullptr) << gameNode;
    if (engine::Node* adverts = app->GetWorld().FindRoot("Adverts")) {
        for (std::size_t i = 0; i < adverts->ChildCount(); ++i) {
            EXPECT_FALSE(adverts->Child(i).ActiveInHierarchy()) << adverts->Child(i).Name();
        }
    }
    EXPECT_NE(FindNamed(*scene, "LevelCreator"), nullptr);
    EXPECT_EQ(app->GetWorld().FindRoot("FamiliesPolicy"), nullptr);  // the players' age gate
}
