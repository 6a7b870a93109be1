/*
 * Checks scene changes, the two fading overlays, the UI manager's pause and loading handling, and
 * the look of a toggle. In the scene test a start scene asks for the next one in its first frame;
 * the scene manager then closes popups, blocks input, hides the old scene, runs the registered
 * loader and waits for the new scene to show. Scenes and loader write to one shared log, so their
 * order can be compared as a whole. Time passes only through Frame, so fades are measured in
 * frames at 60 a second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "shell/PopupManager.h"
#include "shell/SceneClass.h"
#include "shell/SceneControlManager.h"
#include "shell/ToggleButton.h"
#include "shell/UIManager.h"
#include "shell/UIModalLoading.h"
#include "shell/UISceneLoading.h"

namespace {

// Scene components are created without arguments, so they reach the fixture's log through this
// pointer. They do not test it for null, so it must be set while any of them lives.
std::vector<std::string>* sceneLog = nullptr;

class LoggingStartScene : public SceneFirstLoadTemplate {
public:
    void OnSceneHideStart() override { sceneLog->push_back("start:hide-start"); }
    void OnSceneHideEnd() override { sceneLog->push_back("start:hide-end"); }
};

class LoggingFirstLoad : public SceneFirstLoad {
public:
    // Showing takes at least one frame because of the wait, so the scene change has to last over
    // several frames.
    engine::Routine OnSceneShow() override {
        sceneLog->push_back("firstload:show");
        co_await engine::NextFrame();
    }
};

class ScenesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        sceneLog = &log;
        auto& scenes = SceneControlManager::Instance();
        // Stands in for loading a real scene: it logs the call and builds the new scene's root on
        // the spot.
        scenes.sceneLoaders[SceneType::FirstLoad] = [this] {
            log.push_back("firstload:load");
            Root("FirstLoad").AddComponent<LoggingFirstLoad>();
        };
        engine::Node& overlay = Root("Overlay");
        fade = &UISceneLoading::Build(overlay);
        scenes.sceneChangeLoading = fade;
        popups = &Root("Popups").AddComponent<Plover::PopupManager>();
        popups->m_PopupList.AddPopup(PopupType::PopupLoading, [](engine::Node& parent) -> engine::Node& {
            engine::Node& n = parent.CreateChild("loading");
            n.AddComponent<Popup>();
            return n;
        });
    }
    void TearDown() override {
        ShellTest::TearDown();
        // Cleared only after the base teardown, during which scenes may still write to the log.
        sceneLog = nullptr;
    }
    std::vector<std::string> log;
    UISceneLoading* fade = nullptr;
    Plover::PopupManager* popups = nullptr;
};

TEST_F(ScenesTest, StartSceneLoadsFirstLoadWithoutFadeClosingPopupsAndRestoringInput) {
    Root("Start").AddComponent<LoggingStartScene>();
    popups->Show(PopupType::PopupLoading);
    auto& scenes = SceneControlManager::Instance();
    EXPECT_EQ(scenes.CurrentSceneType, SceneType::FirstLoadTemplate);
    Frame();  // the start scene's Start begins the change
    EXPECT_TRUE(scenes.IsLoadingScene);
    EXPECT_FALSE(app->GetWorld().InputEnabled());
    // The limit of ten frames makes a change that never finishes fail the next check instead of
    // hanging the test.
    for (int i = 0; i < 10 && scenes.IsLoadingScene; ++i) Frame();
    EXPECT_FALSE(scenes.IsLoadingScene);
    EXPECT_TRUE(app->GetWorld().InputEnabled());
    EXPECT_EQ(scenes.CurrentSceneType, SceneType::FirstLoad);
    // The old scene is fully hidden before the loader runs, and the new one shows only after it
    // has been loaded.
    EXPECT_EQ(log, (std::vector<std::string>{"start:hide-start", "start:hide-end", "firstload:load",
                                             "firstload:show"}));
    EXPECT_FALSE(popups->IsOpenPopupNow());
    EXPECT_EQ(fade->CurFadeState, UISceneLoading::FadeState::None);
    EXPECT_FALSE(fade->GetNode().ActiveSelf());  // never faded
    Frame();
    EXPECT_EQ(app->GetWorld().FindRoot("Start"), nullptr);

    // Asking for the scene that is current changes nothing.
    scenes.LoadScene(SceneType::FirstLoad, SceneChangeEffect::Color, {});
    EXPECT_FALSE(scenes.IsLoadingScene);
    EXPECT_TRUE(app->GetWorld().InputEnabled());
}

TEST_F(ScenesTest, SceneFadeRunsItsTimesAndAFadeOutWithoutPanelEndsAtOnce) {
    bool in = false, out = false;
    fade->FadeIn(
        SceneType::Lobby, SceneChangeEffect::Color, [&] { in = true; }, engine::Color::Black());
    EXPECT_FLOAT_EQ(fade->CurrentAlpha(), 0.0f);
    Frame(18);  // 0.3 s of 0.6 s
    EXPECT_NEAR(fade->CurrentAlpha(), 0.5f, 0.05f);
    EXPECT_FALSE(in);
    // Brings the total to 38 frames, about 0.63 seconds, just past the 0.6 the fade takes.
    Frame(20);
    EXPECT_TRUE(in);
    EXPECT_FLOAT_EQ(fade->CurrentAlpha(), 1.0f);
    fade->FadeOut([&] { out = true; });
    Frame(60);
    EXPECT_TRUE(out);
    EXPECT_FALSE(fade->GetNode().ActiveSelf());

    // Added directly and not through Build, so it has no panel to fade. The callback must still
    // run, and within the call itself, or whoever waits for it would be stuck.
    UISceneLoading& bare = Root("Bare").AddComponent<UISceneLoading>();
    bool done = false;
    bare.FadeOut([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(bare.CurFadeState, UISceneLoading::FadeState::None);

    UIModalLoading& modal = UIModalLoading::Build(Root("Modal"));
    bool modalIn = false;
    modal.FadeIn([&] { modalIn = true; });
    Frame(30);
    EXPECT_TRUE(modalIn);
    // An empty callback is accepted here, and the panel is still switched off at the end.
    modal.FadeOut({});
    Frame(30);
    EXPECT_FALSE(modal.PanelObject->ActiveSelf());
}

TEST_F(ScenesTest, ResumeRequestOnlyAfterAPauseAndOneLoadingPopup) {
    auto& ui = UIManager::Instance();
    int resumes = 0;
    ui.hooks.sendResume = [&] { ++resumes; };
    app->GetWorld().AppPause();  // before the manager has started: not counted
    app->GetWorld().AppResume();
    Frame();
    EXPECT_TRUE(ui.IsInit);
    // The earlier pause came before the manager started and left nothing behind, so this resume
    // sends no request.
    app->GetWorld().AppResume();  // no pause before it
    EXPECT_EQ(resumes, 0);
    app->GetWorld().AppPause();
    EXPECT_TRUE(ui.IsAppPause);
    app->GetWorld().AppResume();
    // The first resume uses up the pause, so the second adds nothing and the count stays at 1.
    app->GetWorld().AppResume();
    EXPECT_EQ(resumes, 1);

    ui.HideLoading();  // nothing open: nothing happens
    ui.ShowLoading();
    // The second call finds the loading popup already open, so a single HideLoading is enough to
    // close it.
    ui.ShowLoading();
    EXPECT_EQ(popups->listOpenedPopupObject.size(), 1u);
    ui.HideLoading();
    EXPECT_FALSE(popups->IsOpenPopupNow());

    ui.DisableEventSystem();
    EXPECT_FALSE(app->GetWorld().InputEnabled());
    ui.EnableEventSystem();
    EXPECT_TRUE(app->GetWorld().InputEnabled());
}

TEST_F(ShellTest, ToggleShowsTheLookOfItsValue) {
    engine::Node& n = Root("Toggle");
    auto& text = n.AddComponent<engine::Text>();
    // The toggle recolours an outline but does not create one, so the text needs it beforehand for
    // the colour checks below.
    text.SetOutline(engine::Text::Effect{});
    auto& toggle = n.AddComponent<ToggleButton>();
    toggle.toggleText = &text;
    toggle.changeOutlineColor = true;
    toggle.SetValue(true);
    EXPECT_EQ(text.GetText(), "ON");
    EXPECT_EQ(text.Outline()->color, toggle.colorOnTrue);
    toggle.SetValue(false);
    EXPECT_EQ(text.GetText(), "OFF");
    EXPECT_EQ(text.Outline()->color, toggle.colorOnFalse);
    EXPECT_FALSE(text.Shadow().has_value());  // effects that are not there are not added
}

}  // namespace
