// Keys in popups as a player types them, each key as the window sends it (a typed space is the
// Space key and the text " "): a focused text field keeps its keys, Enter in the name field saves
// the name, typing in the exit popup never quits, and the level-complete popup's focus starts on
// the way forward.
#include <gtest/gtest.h>

#include "SessionWorld.h"
#include "analytics/PopupCrossPromotion.h"
#include "board/GamePopups.h"
#include "economy/PopupLevelComplete.h"
#include "engine/Button.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "platform/GameServicesDesktop.h"
#include "progression/PopupLeaderboard.h"
#include "progression/PopupSignIn.h"
#include "shell/PopupLoading.h"
#include "tables/Settings.h"

namespace {

class PopupKeys : public ::testing::Test {
protected:
    void SetUp() override {
        tables::Settings s;
        s.Set("leaderboard_id", "main");
        s.Set("offline", "1");
        tables::Settings::Install(s);
        w = std::make_unique<SessionWorld>(tmp.path);
        auto& popups = Plover::PopupManager::Instance();
        popups.m_PopupList.AddPopup(PopupType::PopupLoading, &PopupLoading::Build);
        PopupCrossPromotion::Register(popups);
        PopupLevelComplete::Register(popups);
    }
    void TearDown() override {
        w.reset();
        tables::Settings::Install(tables::Settings());
    }
    void Key(engine::Key key) {
        w->app->GetWorld().QueueInput(engine::InputEvent::KeyDown(key));
        w->runner->Step(2);
    }
    // Words as typed on a keyboard: the text of each character, and the Space key with a space.
    void Type(const std::string& words) {
        for (char c : words) {
            if (c == ' ') w->app->GetWorld().QueueInput(engine::InputEvent::KeyDown(engine::Key::Space));
            w->runner->TypeText(std::string(1, c));
            w->runner->Step(1);
        }
        w->runner->Step(1);
    }
    template <class T>
    [[nodiscard]] T* Top() const {
        return dynamic_cast<T*>(Plover::PopupManager::Instance().CurrentPopup.Get());
    }
    [[nodiscard]] static engine::Button* Focused() { return Plover::PopupManager::Instance().FocusedButton(); }

    TempFolder tmp;
    std::unique_ptr<SessionWorld> w;
};

TEST_F(PopupKeys, TheNameFieldKeepsItsKeysAndEnterSavesTheName) {
    w->game->OnLogin([&] { w->game->OnShowLeaderBoard(); });
    w->runner->Step(3);
    PopupSignIn* ask = Top<PopupSignIn>();
    ASSERT_NE(ask, nullptr);
    engine::InputField& field = *ask->field.Get();
    ASSERT_TRUE(field.IsFocused());
    platform::GameServicesDesktop* layer = w->game->gameServices.Layer();
    ASSERT_NE(layer, nullptr);

    while (!field.GetText().empty()) Key(engine::Key::Backspace);
    Type("Tess Ara");
    // Navigation keys go to the field too: no button takes the focus, none is pressed.
    for (engine::Key key : {engine::Key::Tab, engine::Key::Down, engine::Key::Space, engine::Key::Right})
        Key(key);
    EXPECT_EQ(Top<PopupSignIn>(), ask) << "the popup stays while its field is typed in";
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_EQ(field.GetText(), "Tess Ara");

    Key(engine::Key::Enter);
    w->runner->Step(2);
    EXPECT_EQ(layer->DisplayName(), "Tess Ara");
    EXPECT_NE(Top<PopupLeaderboard>(), nullptr) << "Enter saved the name and the board came";
}

TEST_F(PopupKeys, TypingInTheExitPopupNeverQuits) {
    ASSERT_NE(Plover::PopupManager::Instance().Show(GamePopup::PopupCrossPromotion, {}, {}), nullptr);
    w->runner->Step(3);
    Type("see you again soon, maybe");
    EXPECT_FALSE(w->app->QuitRequested());
    EXPECT_NE(Top<PopupCrossPromotion>(), nullptr);
    // Enter takes the focus to the first choice, and again presses it: the player stays.
    Key(engine::Key::Enter);
    Key(engine::Key::Enter);
    w->runner->Step(30);
    EXPECT_FALSE(w->app->QuitRequested());
    EXPECT_EQ(Top<PopupCrossPromotion>(), nullptr);
}

TEST_F(PopupKeys, TheLevelCompleteFocusStartsOnTheNextStep) {
    auto& popups = Plover::PopupManager::Instance();
    ASSERT_NE(popups.Show(GamePopup::PopupLevelComplete, {false, true, false, 5, 5, 20, 20}, {}), nullptr);
    w->runner->Step(30);
    Key(engine::Key::Tab);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->GetNode().Name(), "next_level");
    Key(engine::Key::Left);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->GetNode().Name(), "retry_level") << "the others stay a key away";
}

}  // namespace
