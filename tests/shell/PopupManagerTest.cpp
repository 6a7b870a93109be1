/*
 * Checks how popups are opened, stacked and closed, and which callbacks run on each path. The
 * fixture registers templates by type, and Show or Open builds a popup from them under one group
 * node that also holds the blocker. The blocker sits directly beneath the current popup and moves
 * as popups open and close. Closed popups are counted as gone only after a frame, so tests that
 * look at the group's children run one first.
 */
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "engine/Node.h"
#include "progression/GamePopups.h"
#include "shell/PopupCommon.h"
#include "shell/PopupManager.h"

namespace {

// Counts OnShow calls and then hands everything on to the base, so the popup otherwise behaves as
// a plain one.
class RecordingPopup : public Popup {
public:
    int shows = 0;
    void OnShow(const EventData& in, PopupClosed cb) override {
        ++shows;
        Popup::OnShow(in, std::move(cb));
    }
};

// The returned builder keeps only the pointer to the name, so the text must outlive the template.
// The string literals used here do.
PopupTemplate Template(const char* name) {
    return [name](engine::Node& parent) -> engine::Node& {
        engine::Node& n = parent.CreateChild(name);
        n.AddComponent<RecordingPopup>();
        return n;
    };
}

class PopupTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        popups = &Root("Popups").AddComponent<Plover::PopupManager>();
        popups->m_PopupList.AddPopup(GamePopup::PopupSettings, Template("settings"));
        popups->m_PopupList.AddPopup(GamePopup::PopupShop, Template("shop"));
        // This template builds a node with no Popup component on it, for the test of builders that
        // give something else.
        popups->m_PopupList.AddPopup(GamePopup::PopupRating, [](engine::Node& parent) -> engine::Node& {
            return parent.CreateChild("not a popup");
        });
        popups->m_PopupList.AddPopup(PopupType::PopupCommonYesNo, &PopupCommon::BuildYesNo);
        Frame();
    }
    [[nodiscard]] bool BlockerOn() { return popups->Blocker().ActiveSelf(); }
    [[nodiscard]] int BlockerIndex() { return popups->Blocker().SiblingIndex(); }
    Plover::PopupManager* popups = nullptr;
};

TEST_F(PopupTest, StackBlockerAndCurrentFollowOpenAndClose) {
    EXPECT_FALSE(BlockerOn());
    auto* settings = static_cast<RecordingPopup*>(popups->Show(GamePopup::PopupSettings));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(BlockerOn());
    // Siblings are ordered by index, so a difference of one means nothing lies between the blocker
    // and the popup.
    EXPECT_EQ(BlockerIndex() + 1, settings->GetNode().SiblingIndex());
    // A type that is already current gives back the open popup and does not run OnShow again, so
    // the new argument is not delivered through it.
    EXPECT_EQ(popups->Show(GamePopup::PopupSettings, {EventArg(1)}, {}), settings);  // same type: unchanged
    EXPECT_EQ(settings->shows, 1);

    auto* shop = static_cast<RecordingPopup*>(popups->Show(GamePopup::PopupShop));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(popups->CurrentPopupType, GamePopup::PopupShop);
    EXPECT_EQ(BlockerIndex() + 1, shop->GetNode().SiblingIndex());
    EXPECT_TRUE(settings->GetNode().ActiveSelf());  // below, still shown
    EXPECT_TRUE(popups->IsOpendPopupObject(GamePopup::PopupSettings));

    popups->Close();
    Frame();
    // Closing the top popup makes the one beneath current again, with the same object and with the
    // blocker still on.
    EXPECT_EQ(popups->CurrentPopupType, GamePopup::PopupSettings);
    EXPECT_EQ(popups->CurrentPopup.Get(), settings);
    EXPECT_TRUE(BlockerOn());

    popups->Close();
    Frame();
    EXPECT_EQ(popups->CurrentPopupType, PopupType::PopupNone);
    EXPECT_FALSE(BlockerOn());
    EXPECT_FALSE(popups->IsActive);
    EXPECT_EQ(popups->PopupGroup().ChildCount(), 1u);  // only the blocker is left
}

TEST_F(PopupTest, MissingTemplatesAndNonPopupsGiveNothing) {
    // Two ways to fail: PopupQuest has no template at all, while the PopupRating template yields a
    // node that is not a popup. That node must not stay behind, so only the blocker is counted.
    EXPECT_EQ(popups->Show(GamePopup::PopupQuest), nullptr);
    EXPECT_EQ(popups->Show(GamePopup::PopupRating), nullptr);
    Frame();
    EXPECT_EQ(popups->PopupGroup().ChildCount(), 1u);
    EXPECT_FALSE(popups->IsOpenPopupNow());
}

TEST_F(PopupTest, BlockerClosesUnlessThePopupRefusesAndCallbacksAreThePopupsOwn) {
    bool called = false;
    bool closeEvent = false;
    auto* p = popups->Show(GamePopup::PopupSettings, {}, [&](bool, const EventData&) { called = true; });
    p->eventClose = [&] { closeEvent = true; };
    // The popup decides for itself: while this is false a press on the blocker leaves it open, and
    // the same press closes it once the flag is true.
    p->UseClosingByBlocker = false;
    popups->OnPressBlocker();
    EXPECT_TRUE(popups->IsOpenPopupNow());
    p->UseClosingByBlocker = true;
    popups->OnPressBlocker();
    EXPECT_FALSE(popups->IsOpenPopupNow());
    EXPECT_TRUE(closeEvent);
    EXPECT_FALSE(called);  // Close never calls the close callback

    int action = -1;
    auto* q = popups->Show(GamePopup::PopupShop, {}, [&](bool cancelled, const EventData& out) {
        EXPECT_FALSE(cancelled);
        action = out.at(0).Get<int>();
    });
    // Unlike Close, this reports to the callback: cancelled is false and the action number 3
    // arrives as the first output argument.
    q->CloseWithAction(3);
    EXPECT_EQ(action, 3);
    EXPECT_FALSE(popups->IsOpenPopupNow());
}

TEST_F(PopupTest, HoldFlagsKeepThePopupOpenAndCloseAllEmptiesTheStack) {
    int ok = 0, no = 0;
    // With true and false as the last arguments, OnEventOK runs its callback and the popup stays
    // open. The common popup below passes neither, and there OnEventOK closes it.
    auto* p = popups->Open(
        GamePopup::PopupSettings, true, {}, [&] { ++ok; }, [&] { ++no; }, true, false);
    ASSERT_NE(p, nullptr);
    p->OnEventOK();
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(popups->IsOpenPopupNow());
    popups->Show(GamePopup::PopupShop);
    // Both popups go in one call, and the second callback given to Open is not run by it.
    popups->CloseAllPopup(false);
    Frame();
    EXPECT_FALSE(popups->IsOpenPopupNow());
    EXPECT_FALSE(BlockerOn());
    EXPECT_EQ(popups->PopupGroup().ChildCount(), 1u);
    EXPECT_EQ(no, 0);
}

TEST_F(PopupTest, CommonPopupTakesItsTexts) {
    bool yes = false;
    auto* p = dynamic_cast<PopupCommon*>(popups->OpenCommonPopup(
        PopupType::PopupCommonYesNo, "Reset?", "All progress goes.", {}, [&] { yes = true; }));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->TextTitle->GetText(), "Reset?");
    EXPECT_EQ(p->TextMessage->GetText(), "All progress goes.");
    p->SetText("", "", "Sure");  // empty texts keep what is there
    EXPECT_EQ(p->TextTitle->GetText(), "Reset?");
    EXPECT_EQ(p->TextButton->GetText(), "Sure");
    p->OnEventOK();
    EXPECT_TRUE(yes);
    EXPECT_FALSE(popups->IsOpenPopupNow());
}

}  // namespace
