/*
 * Keeps a list of options with one chosen index, and builds a temporary pop-up list to pick from.
 * Show creates a separate root holding a full-size blocker and a scrolling panel with one button
 * per option. A click on a button goes through Pick to SetValue, while a click on the blocker only
 * hides the list. The weak handle to that root is what IsExpanded tests, so Show and Hide must
 * keep it in step.
 */
#include "engine/Dropdown.h"

#include <algorithm>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/World.h"

namespace engine {

namespace {

// Catches a press anywhere outside the open list and closes it.
class DropdownBlocker final : public Behaviour {
public:
    explicit DropdownBlocker(Dropdown& d) : owner(&d) {}
    bool OnPointerDown(const PointerEvent&) override { return true; }
    void OnPointerClick(const PointerEvent&) override {
        if (Dropdown* d = owner.Get()) d->Hide();
    }

private:
    // Weak because the blocker lives in another root and may outlast the dropdown.
    Weak<Dropdown> owner;
};

}  // namespace

void Dropdown::ClearOptions() {
    options.clear();
    // Goes back to the first index without running onValueChanged, even if another option was
    // chosen.
    value = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::SetOptions(std::vector<std::string> all) {
    options = std::move(all);
    // The inner max keeps the upper bound at 0 for an empty list. With 3 options, an old value of
    // 5 becomes 2, and listeners are not told.
    value = std::clamp(value, 0, std::max(0, static_cast<int>(options.size()) - 1));
    RefreshShownValue();
}

void Dropdown::SetValue(int index) {
    int clamped = std::clamp(index, 0, std::max(0, static_cast<int>(options.size()) - 1));
    if (clamped == value) {
        RefreshShownValue();
        return;
    }
    // Stored and shown before the signal, so a listener that reads Value or CurrentText gets the
    // new choice.
    value = clamped;
    RefreshShownValue();
    onValueChanged.Invoke(value);
}

void Dropdown::SetValueWithoutNotify(int index) {
    value = std::clamp(index, 0, std::max(0, static_cast<int>(options.size()) - 1));
    RefreshShownValue();
}

std::string Dropdown::CurrentText() const {
    if (value < 0 || value >= static_cast<int>(options.size())) return {};
    return options[static_cast<std::size_t>(value)];
}

void Dropdown::SetCaption(Text* text) {
    caption = text;
}

Text* Dropdown::Caption() {
    // Every change of options or value refreshes through here, so the first one builds the label.
    // Font size and colour are read at that moment; later setters do not restyle it.
    if (!caption) {
        Node& label = GetNode().CreateChild("Label");
        label.Stretch();
        label.SetSizeDelta({-16, 0});
        auto& text = label.AddComponent<Text>("", fontSize);
        text.SetColor(textColor);
        text.SetAlignment(TextAlign::Left);
        text.SetWrap(false);
        caption = &text;
    }
    return caption.Get();
}

void Dropdown::RefreshShownValue() {
    Caption()->SetText(CurrentText());
}

void Dropdown::SetListColors(Color background, Color item, Color selected, Color text) {
    backgroundColor = background;
    itemColor = item;
    selectedColor = selected;
    textColor = text;
}

void Dropdown::Show() {
    if (IsExpanded() || options.empty()) return;
    World& world = GetNode().GetWorldRef();
    Node& overlay = world.CreateRoot("DropdownOverlay");
    overlay.Stretch();
    Node& blocker = overlay.CreateChild("Blocker");
    blocker.Stretch();
    blocker.AddComponent<Image>().SetColor(Color::Clear());
    blocker.AddComponent<DropdownBlocker>(*this);

    // The overlay is a root of its own and does not inherit this node's scale, so the width is
    // scaled by hand.
    float width = GetNode().Size().x * GetNode().LossyScale().x;
    // Three options at the default height of 40 make a panel 120 high; more than visibleItems
    // scroll.
    int shown = std::min<int>(visibleItems, static_cast<int>(options.size()));
    Node& panel = overlay.CreateChild("List");
    panel.SetPivot({0, 1});
    panel.SetSize({width, shown * itemHeight});
    RectF r = GetNode().Rect();
    // The panel's top-left pivot is put on this node's {r.x, r.y} corner, so the list hangs below
    // it.
    panel.SetPosition(GetNode().LocalToWorld({r.x, r.y}));
    panel.AddComponent<Image>().SetColor(backgroundColor);
    auto& scroll = panel.AddComponent<ScrollView>();
    Node& content = scroll.Content();
    content.SetSizeDelta({0, itemHeight * static_cast<float>(options.size())});
    for (std::size_t i = 0; i < options.size(); ++i) {
        Node& item = content.CreateChild("Item " + std::to_string(i));
        item.SetAnchors({0, 1}, {1, 1});
        item.SetPivot({0, 1});
        item.SetSizeDelta({0, itemHeight});
        // Rows run downwards from the top edge: at a height of 40, item 2 sits at -80.
        item.SetAnchoredPosition({0, -itemHeight * static_cast<float>(i)});
        item.AddComponent<Image>().SetColor(static_cast<int>(i) == value ? selectedColor : itemColor);
        auto& button = item.AddComponent<Button>();
        int index = static_cast<int>(i);
        Weak<Dropdown> self(this);
        // The index is fixed when the list is built. If the options shrink while it is open,
        // SetValue clamps the pick.
        button.onClick.AddListener([self, index] {
            if (Dropdown* d = self.Get()) d->Pick(index);
        });
        Node& label = item.CreateChild("Label");
        label.Stretch();
        label.SetSizeDelta({-16, 0});
        auto& text = label.AddComponent<Text>(options[i], fontSize);
        text.SetColor(textColor);
        text.SetAlignment(TextAlign::Left);
        text.SetWrap(false);
    }
    list = &overlay;
    listScroll = &scroll;
    // Show the chosen option.
    if (options.size() > static_cast<std::size_t>(shown) && options.size() > 1)
        scroll.SetVerticalNormalizedPosition(1.0f - static_cast<float>(value) /
                                                        static_cast<float>(options.size() - 1));
    // Runs after both handles are set, so listeners can already use ListScroll.
    onOpened.Invoke();
}

void Dropdown::Hide() {
    if (Node* n = list.Get()) n->Destroy();
    // Clearing the handles makes IsExpanded false at once, whenever the node itself goes away.
    list.Reset();
    listScroll.Reset();
}

ScrollView* Dropdown::ListScroll() const {
    return listScroll.Get();
}

void Dropdown::Pick(int index) {
    // Closes first, so listeners of onValueChanged find the list gone and may open it again.
    Hide();
    SetValue(index);
}

bool Dropdown::OnPointerDown(const PointerEvent&) {
    return true;
}

void Dropdown::OnPointerClick(const PointerEvent&) {
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::OnDisable() {
    // The overlay is not a child of this node, so it has to be closed explicitly.
    Hide();
}
void Dropdown::OnDestroy() {
    Hide();
}

}  // namespace engine
