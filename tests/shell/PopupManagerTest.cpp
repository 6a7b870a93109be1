/*
 * Tests the popup manager: the stack of open popups, the blocker beneath the top one, the ways a
 * popup closes and the queue of waiting requests. The fixture registers a template per popup type,
 * and Show builds the node from it. Closing takes effect on the manager's state at once, but many
 * checks run a frame first, so that removed nodes are gone and a waiting request has had its turn.
 */
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "board/GamePopups.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/headless/HeadlessRunner.h"
#include "shell/PopupCommon.h"
#include "shell/PopupManager.h"

namespace {

class RecordingPopup : public Popup {
public:
    int shows = 0;
    // Counts the show step and then hands data and callback on to the base class, which needs them
    // for closing. The count tells a popup that is shown again from one that is merely returned.
    void OnShow(const EventData& in, PopupClosed cb) override {
        ++shows;
        Popup::OnShow(in, std::move(cb));
    }
};

// The returned function keeps only the pointer to the name, so the text must outlive it; the
// string literals passed in SetUp do.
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
        // Builds a node without a Popup component, to see what Show does with a template that
        // gives no popup.
        popups->m_PopupList.AddPopup(GamePopup::PopupRating, [](engine::Node& parent) -> engine::Node& {
            return parent.CreateChild("not a popup");
        });
        popups->m_PopupList.AddPopup(PopupType::PopupCommonYesNo, &PopupCommon::BuildYesNo);
        Frame();
    }
    [[nodiscard]] bool BlockerOn() { return popups->Blocker().ActiveSelf(); }
    // The blocker is a sibling of the popups. An index one below a popup's means it sits directly
    // beneath that popup and above the others.
    [[nodiscard]] int BlockerIndex() { return popups->Blocker().SiblingIndex(); }
    Plover::PopupManager* popups = nullptr;
};

TEST_F(PopupTest, StackBlockerAndCurrentFollowOpenAndClose) {
    EXPECT_FALSE(BlockerOn());
    auto* settings = static_cast<RecordingPopup*>(popups->Show(GamePopup::PopupSettings));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(BlockerOn());
    EXPECT_EQ(BlockerIndex() + 1, settings->GetNode().SiblingIndex());
    // Without data or callback a second request returns the popup already open, and its show step
    // does not run again.
    EXPECT_EQ(popups->Show(GamePopup::PopupSettings), settings);  // a bare request: the open one
    EXPECT_EQ(settings->shows, 1);

    auto* shop = static_cast<RecordingPopup*>(popups->Show(GamePopup::PopupShop));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(popups->CurrentPopupType, GamePopup::PopupShop);
    // The same blocker has moved up from settings to shop, so settings now lies beneath it.
    EXPECT_EQ(BlockerIndex() + 1, shop->GetNode().SiblingIndex());
    EXPECT_TRUE(settings->GetNode().ActiveSelf());  // below, still shown
    EXPECT_TRUE(popups->IsOpendPopupObject(GamePopup::PopupSettings));

    // Closes only the top popup. Settings becomes current again, and the blocker stays on for it.
    popups->Close();
    Frame();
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
    // No template was registered for this type.
    EXPECT_EQ(popups->Show(GamePopup::PopupQuest), nullptr);
    EXPECT_EQ(popups->Show(GamePopup::PopupRating), nullptr);
    Frame();
    // Show must also remove the node that the rating template had already built, or it would be
    // left here beside the blocker.
    EXPECT_EQ(popups->PopupGroup().ChildCount(), 1u);
    EXPECT_FALSE(popups->IsOpenPopupNow());
}

TEST_F(PopupTest, BlockerClosesUnlessThePopupRefusesAndCallbacksAreThePopupsOwn) {
    bool called = false;
    bool closeEvent = false;
    auto* p = popups->Show(GamePopup::PopupSettings, {}, [&](bool, const EventData&) { called = true; });
    p->eventClose = [&] { closeEvent = true; };
    // The popup itself decides whether a press on the blocker closes it: with false the press does
    // nothing, with true it closes as Close does.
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
    // Closing with an action does run the callback: not cancelled, and with the number 3 as the
    // first element of its data.
    q->CloseWithAction(3);
    EXPECT_EQ(action, 3);
    EXPECT_FALSE(popups->IsOpenPopupNow());
}

TEST_F(PopupTest, HoldFlagsKeepThePopupOpenAndCloseAllEmptiesTheStack) {
    int ok = 0, no = 0;
    // The flags at the end let OK run its callback without closing the popup, so the first popup
    // is still there when the shop opens above it.
    auto* p = popups->Open(
        GamePopup::PopupSettings, true, {}, [&] { ++ok; }, [&] { ++no; }, true, false);
    ASSERT_NE(p, nullptr);
    p->OnEventOK();
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(popups->IsOpenPopupNow());
    popups->Show(GamePopup::PopupShop);
    // Closes both popups in one call, and the "no" callback does not run for it.
    popups->CloseAllPopup(false);
    Frame();
    EXPECT_FALSE(popups->IsOpenPopupNow());
    EXPECT_FALSE(BlockerOn());
    EXPECT_EQ(popups->PopupGroup().ChildCount(), 1u);
    EXPECT_EQ(no, 0);
}

TEST_F(PopupTest, CommonPopupTakesItsTexts) {
    bool yes = false;
    // The cast gives null if the template built some other popup. The button text is left empty
    // here and is set further down.
    auto* p = dynamic_cast<PopupCommon*>(popups->OpenCommonPopup(
        PopupType::PopupCommonYesNo, "Reset?", "All progress goes.", {}, [&] { yes = true; }));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->TextTitle->GetText(), "Reset?");
    EXPECT_EQ(p->TextMessage->GetText(), "All progress goes.");
    p->SetText("", "", "Sure");  // empty texts keep what is there
    EXPECT_EQ(p->TextTitle->GetText(), "Reset?");
    EXPECT_EQ(p->TextButton->GetText(), "Sure");
    // This popup was opened without hold flags, so OK runs the callback and closes it.
    p->OnEventOK();
    EXPECT_TRUE(yes);
    EXPECT_FALSE(popups->IsOpenPopupNow());
}

}  // namespace

namespace {

// Two goods popups in the same moment: the second waits for the first and gets its own show step,
// also when everything is closed at once.
TEST_F(PopupTest, ASecondRequestOfTheOpenTypeWaitsForItsTurn) {
    std::vector<int> closedWith;
    // Each request carries its own data and callback, so it cannot be answered with the popup
    // already open. It is queued, and Show returns null.
    auto request = [&](int n) {
        return popups->Show(GamePopup::PopupSettings, {EventArg(n)},
                            [&closedWith, n](bool, const EventData&) { closedWith.push_back(n); });
    };
    auto* first = static_cast<RecordingPopup*>(request(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(request(2), nullptr);
    EXPECT_EQ(request(3), nullptr);
    // Requests 2 and 3 wait, while the open popup keeps its single show step.
    EXPECT_EQ(popups->QueuedCount(), 2u);
    EXPECT_EQ(first->shows, 1);

    // Closing the first popup frees its type, and by the end of the frame request 2 is open as a
    // new object.
    first->OnEventClose();
    Frame();
    auto* second = static_cast<RecordingPopup*>(popups->CurrentPopup.Get());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->shows, 1);
    EXPECT_EQ(popups->QueuedCount(), 1u);

    // Closes what is open but leaves the queue alone, so request 3 still gets its turn afterwards.
    popups->CloseAllPopup(false);
    Frame();
    auto* third = static_cast<RecordingPopup*>(popups->CurrentPopup.Get());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->shows, 1);
    EXPECT_EQ(popups->QueuedCount(), 0u);
    EXPECT_EQ(popups->listOpenedPopupObject.size(), 1u);
}

// A popup the game opens by itself under the player's finger: the tap aimed at the screen below
// must not press its button; a moment later the button works.
TEST_F(PopupTest, APopupOpenedByItselfIgnoresPressesForItsFirstMoment) {
    int presses = 0;
    popups->m_PopupList.AddPopup(GamePopup::PopupSubscribe, [&presses](engine::Node& parent) -> engine::Node& {
        engine::Node& n = parent.CreateChild("PopupOffer");
        n.Stretch();
        n.AddComponent<RecordingPopup>();
        engine::Node& buy = n.CreateChild("ButtonBuy");
        buy.SetSizeDelta({300, 120});
        // The tap has to hit something: the image takes the pointer over an area of 300 by 120,
        // and the button turns the hit into a click.
        buy.AddComponent<engine::Image>().SetRaycastTarget(true);
        buy.AddComponent<engine::Button>().onClick.AddListener([&presses] { ++presses; });
        return n;
    });
    std::vector<std::string> reported;
    // Receives the name of the popup's node, "PopupOffer", and not its type.
    popups->selfOpened = [&reported](const std::string& name) { reported.push_back(name); };
    engine::HeadlessRunner runner(*app);
    Popup* offer = popups->ShowByItself(GamePopup::PopupSubscribe, {}, {});
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(reported, std::vector<std::string>{"PopupOffer"});
    engine::Node* buy = offer->GetNode().FindChild("ButtonBuy");
    ASSERT_NE(buy, nullptr);
    const auto at = runner.ScreenPointOf(*buy);
    // Taps at about 0 and 0.2 seconds must be ignored, and one at about 0.5 seconds must count.
    // The waiting time therefore has to end between the last two.
    runner.Tap(at.x, at.y);
    runner.StepSeconds(0.2);
    runner.Tap(at.x, at.y);
    EXPECT_EQ(presses, 0);
    runner.StepSeconds(0.3);
    runner.Tap(at.x, at.y);
    EXPECT_EQ(presses, 1);

    // Opened on the player's request, it takes the first press.
    offer->OnEventClose();
    // Gives the closed popup time to go, so the next Show builds a new one.
    runner.Step(2);
    ASSERT_NE(popups->Show(GamePopup::PopupSubscribe), nullptr);
    runner.Step(1);
    runner.Tap(at.x, at.y);
    EXPECT_EQ(presses, 2);
    // Show does not report to selfOpened, so the list still holds only the first opening.
    EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
