/*
 * Drives toggles, dropdowns, input fields and scroll views the way a user would, through simulated
 * taps, drags and typing, and then checks their state and events. Each test puts a widget on a
 * root node made by Box and taps it through TapNode. Typed text and queued keys take effect at the
 * next Step, so a Step comes before each check that depends on them.
 */
#include "EngineFixture.h"
#include "engine/Dropdown.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/Toggle.h"

using namespace engine;

class WidgetTest : public EngineFixture {
protected:
    Node& Box(const std::string& name, Vec2 at, Vec2 size = {300, 60}) {
        Node& n = world().CreateRoot(name);
        n.SetSize(size);
        n.SetAnchoredPosition(at);
        n.AddComponent<Image>();
        return n;
    }
    // The node's position is converted to screen coordinates first, because Tap works on the
    // screen and not in the node's layout space.
    void TapNode(const Node& n) {
        Vec2 p = runner->ScreenPointOf(n);
        runner->Tap(p.x, p.y);
    }
};

TEST_F(WidgetTest, ToggleFlipsAndShowsItsCheckmark) {
    Node& n = Box("toggle", {0, 0});
    Node& check = n.CreateChild("check");
    auto& toggle = n.AddComponent<Toggle>();
    toggle.SetCheckmark(&check);
    std::vector<bool> seen;
    toggle.onValueChanged.AddListener([&](bool v) { seen.push_back(v); });
    EXPECT_FALSE(check.ActiveSelf());
    TapNode(n);
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(check.ActiveSelf());
    // The silent setter must not reach the listener, so the list still holds only the value from
    // the tap.
    toggle.SetIsOnWithoutNotify(false);
    EXPECT_EQ(seen, (std::vector<bool>{true}));
}

TEST_F(WidgetTest, DropdownOpensPicksAndClosesOnOutsideClick) {
    Node& n = Box("dropdown", {0, 300});
    auto& dropdown = n.AddComponent<Dropdown>();
    dropdown.SetOptions({"Select Pack", "p1", "p2"});
    // No option has index -1, so this value would show that the event never came.
    int changed = -1;
    int opened = 0;
    dropdown.onValueChanged.AddListener([&](int v) { changed = v; });
    dropdown.onOpened.AddListener([&] { ++opened; });
    EXPECT_EQ(dropdown.Caption()->GetText(), "Select Pack");

    TapNode(n);
    ASSERT_TRUE(dropdown.IsExpanded());
    EXPECT_EQ(opened, 1);
    // Items are named by their index in the options, counting from 0, so "Item 2" is "p2" and
    // picking it reports 2.
    Node* item = world().Find("DropdownOverlay/List/Content/Item 2");
    ASSERT_NE(item, nullptr);
    TapNode(*item);
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(dropdown.CurrentText(), "p2");

    TapNode(n);
    ASSERT_TRUE(dropdown.IsExpanded());
    runner->Tap(10, 790);  // far outside the list
    EXPECT_FALSE(dropdown.IsExpanded());
    // Closing by an outside tap keeps the earlier choice.
    EXPECT_EQ(dropdown.Value(), 2);
    dropdown.SetValueWithoutNotify(0);
    EXPECT_EQ(changed, 2);
}

TEST_F(WidgetTest, InputFieldTakesTypedTextWhileFocused) {
    Node& n = Box("field", {0, 0});
    auto& field = n.AddComponent<InputField>();
    field.SetContent(InputField::Content::Integer);
    field.SetCharacterLimit(4);
    std::string ended;
    field.onEndEdit.AddListener([&](const std::string& s) { ended = s; });
    // Text typed without focus is dropped, not saved up: the field is still empty when it gains
    // focus.
    runner->TypeText("12");  // not focused yet: ignored
    runner->Step();
    EXPECT_EQ(field.GetText(), "");
    TapNode(n);
    EXPECT_TRUE(field.IsFocused());
    // Letters are filtered out and the minus counts towards the limit of 4. The field takes -, 3,
    // 4 and 5, and the 6 no longer fits.
    runner->TypeText("-3a45x6");
    runner->Step();
    EXPECT_EQ(field.GetText(), "-345");
    InputEvent back;
    back.type = InputEvent::Type::KeyDown;
    back.key = Key::Backspace;
    world().QueueInput(back);
    runner->Step();
    EXPECT_EQ(field.GetText(), "-34");
    runner->Tap(10, 10);  // a click elsewhere ends editing
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(ended, "-34");
}

TEST_F(WidgetTest, ScrollViewNormalizedPositionAndEdges) {
    Node& view = Box("view", {0, 0}, {400, 400});
    auto& scroll = view.AddComponent<ScrollView>();
    // The content is 1400 high in a 400 view, which leaves 1000 to scroll. Position 1 is the top
    // with offset 0, position 0 the bottom with offset 1000, and 0.5 gives 500.
    scroll.Content().SetSizeDelta({0, 1400});
    runner->Step();
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1.0f, 1e-4f);  // top shown
    scroll.SetVerticalNormalizedPosition(0.0f);
    EXPECT_NEAR(scroll.Content().AnchoredPosition().y, 1000.0f, 1e-3f);
    scroll.SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(scroll.Content().AnchoredPosition().y, 500.0f, 1e-3f);
    // Dragged past the top it springs back.
    Vec2 p = runner->ScreenPointOf(view);
    scroll.SetVerticalNormalizedPosition(1.0f);
    runner->Drag(p, {p.x, p.y + 200}, 5);
    // Two seconds of frames let the spring settle to within half a unit of the top.
    runner->Step(120);
    EXPECT_NEAR(scroll.Content().AnchoredPosition().y, 0.0f, 0.5f);
}
