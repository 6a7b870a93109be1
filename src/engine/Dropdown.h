#pragma once

#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Signal.h"

namespace engine {

class Node;
class Text;
class ScrollView;

// A drop-down choice. Its node shows the chosen option in a caption text (made on first use when
// none is set). A click opens a list of the options below it (a scrolling list drawn above
// everything in the same root); picking one sets Value() and runs onValueChanged; a click outside
// closes the list.
class Dropdown : public Behaviour {
public:
    Signal<int> onValueChanged;
    Signal<> onOpened;

    [[nodiscard]] const std::vector<std::string>& Options() const { return options; }
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& more);
    void SetOptions(std::vector<std::string> all);
    [[nodiscard]] int Value() const { return value; }
    void SetValue(int index);  // clamps; notifies when it changes
    void SetValueWithoutNotify(int index);
    [[nodiscard]] std::string CurrentText() const;
    void RefreshShownValue();

    void SetCaption(Text* text);
    [[nodiscard]] Text* Caption();
    // Look of the list: item height (canvas units), visible items, font size, colours.
    void SetItemHeight(float height) { itemHeight = height; }
    void SetVisibleItems(int count) { visibleItems = count; }
    void SetFontSize(float size) { fontSize = size; }
    void SetListColors(Color background, Color item, Color selected, Color text);

    [[nodiscard]] bool IsExpanded() const { return list.Alive(); }
    void Show();
    void Hide();
    // The open list's scrolling part (null when closed).
    [[nodiscard]] ScrollView* ListScroll() const;

    bool OnPointerDown(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Pick(int index);

    std::vector<std::string> options;
    int value = 0;
    Weak<Text> caption;
    Weak<Node> list;
    Weak<ScrollView> listScroll;
    float itemHeight = 40.0f;
    int visibleItems = 8;
    float fontSize = 24.0f;
    Color backgroundColor{0.95f, 0.95f, 0.95f, 1};
    Color itemColor{1, 1, 1, 1};
    Color selectedColor{0.8f, 0.88f, 1, 1};
    Color textColor{0.1f, 0.1f, 0.1f, 1};
};

}  // namespace engine
