// Menus and popups by keyboard: the arrows move the focus to the nearest button in their
// direction, Tab in reading order, Enter or Space presses, the focused button wears a frame, a
// popup takes the focus from the screen below, and the game screen leaves its keys to the board.
#include <gtest/gtest.h>

#include "SessionWorld.h"
#include "engine/Button.h"
#include "engine/Input.h"
#include "shell/PopupCommon.h"
#include "shell/UiBuild.h"

namespace {

class KeyboardMenus : public ::testing::Test {
protected:
    void SetUp() override {
        w = std::make_unique<SessionWorld>(tmp.path, /*withBoard=*/true);
        Plover::PopupManager::Instance().m_PopupList.AddPopup(PopupType::PopupCommonYesNo,
                                                              &PopupCommon::BuildYesNo);
        engine::Node& main = ScreenManager::Instance()->CurrentScreen()->GetNode();
        // A two by two grid of buttons on the home screen.
        const char* names[] = {"A", "B", "C", "D"};
        const engine::Vec2 at[] = {{-150, 100}, {150, 100}, {-150, -100}, {150, -100}};
        for (int i = 0; i < 4; ++i) {
            engine::Button& b = UiBuild::ButtonWithLabel(main, names[i], {200, 90}, at[i], UiBuild::PRIMARY,
                                                         [this, i] { clicks.push_back(i); });
            b.GetNode().SetName(names[i]);
            buttons.push_back(&b);
        }
        w->runner->Step(2);
    }
    void Key(engine::Key key, bool shift = false) {
        if (shift) w->app->GetWorld().QueueInput(engine::InputEvent::KeyDown(engine::Key::Shift));
        w->app->GetWorld().QueueInput(engine::InputEvent::KeyDown(key));
        w->runner->Step(2);
    }
    engine::Button* Focused() { return Plover::PopupManager::Instance().FocusedButton(); }
    [[nodiscard]] static bool Framed(engine::Button* b) {
        const engine::Node* frame = b ? b->GetNode().FindChild("focus_frame") : nullptr;
        return frame && frame->ActiveInHierarchy();
    }

    TempFolder tmp;
    std::unique_ptr<SessionWorld> w;
    std::vector<engine::Button*> buttons;
    std::vector<int> clicks;
};

TEST_F(KeyboardMenus, ArrowsMoveTheFocusAndEnterPresses) {
    EXPECT_EQ(Focused(), nullptr);
    Key(engine::Key::Down);
    ASSERT_EQ(Focused(), buttons[0]) << "the first key shows the focus on the first button";
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(Framed(buttons[0]));

    const struct {
        engine::Key key;
        int expected;
    } moves[] = {{engine::Key::Right, 1},
                 {engine::Key::Down, 3},
                 {engine::Key::Left, 2},
                 {engine::Key::Left, 2},  // nothing further left: it stays
                 {engine::Key::Up, 0}};
    for (const auto& m : moves) {
        Key(m.key);
        EXPECT_EQ(Focused(), buttons[static_cast<std::size_t>(m.expected)]);
    }
    EXPECT_TRUE(Framed(buttons[0]));
    EXPECT_FALSE(Framed(buttons[1])) << "only the focused button wears the frame";

    Key(engine::Key::Tab);
    EXPECT_EQ(Focused(), buttons[1]);
    Key(engine::Key::Tab, /*shift=*/true);
    Key(engine::Key::Tab, /*shift=*/true);
    EXPECT_EQ(Focused(), buttons[3]) << "Shift+Tab wraps to the last in reading order";

    Key(engine::Key::Enter);
    Key(engine::Key::Space);
    EXPECT_EQ(clicks, (std::vector<int>{3, 3}));
}

TEST_F(KeyboardMenus, APopupTakesTheFocusAndEscapeClosesIt) {
    Key(engine::Key::Down);
    ASSERT_EQ(Focused(), buttons[0]);
    bool yes = false;
    Plover::PopupManager::Instance().OpenCommonPopup(PopupType::PopupCommonYesNo, "Sure?", "Really?", {},
                                                     [&yes] { yes = true; });
    w->runner->Step(2);
    EXPECT_EQ(Focused(), nullptr) << "a popup starts without focus";
    Key(engine::Key::Right);
    engine::Button* first = Focused();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, buttons[0]) << "the screen below is out of reach";
    // Close (top right), then No and Yes in the bottom row; Down lands on Yes, and Right finds
    // nothing further that way (Close lies far more up than right).
    Key(engine::Key::Down);
    Key(engine::Key::Right);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->GetNode().Name(), "ButtonOK");
    Key(engine::Key::Enter);
    EXPECT_TRUE(yes);
    w->runner->Step(5);
    EXPECT_FALSE(Plover::PopupManager::Instance().IsOpenPopupNow());
    EXPECT_EQ(Focused(), buttons[0]) << "the screen's focus comes back where it was";
    EXPECT_TRUE(Framed(buttons[0]));

    Plover::PopupManager::Instance().OpenCommonPopup(PopupType::PopupCommonYesNo, "Sure?", "Really?");
    w->runner->Step(2);
    Key(engine::Key::Back);
    w->runner->Step(5);
    EXPECT_FALSE(Plover::PopupManager::Instance().IsOpenPopupNow());
    EXPECT_EQ(ScreenManager::Instance()->CurrentScreenId(), "main");
}

TEST_F(KeyboardMenus, TheGameScreenLeavesItsKeysToTheBoard) {
    ScreenManager::Instance()->Show("game");
    w->runner->Step(3);
    Key(engine::Key::Down);
    Key(engine::Key::Enter);
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_TRUE(clicks.empty());
}

}  // namespace
