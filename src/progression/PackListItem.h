#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine
class PackInfo;

// One pack in the bundle list: name, description, progress, and the lock with its price. Open
// packs take a colour of their own from the pack id; locked ones are grey.
class PackListItem : public engine::Behaviour {
public:
    static constexpr engine::Color PACK_LOCKED_COLOR = engine::Color::FromHex(0x5c6377);

    int Index = 0;
    PackInfo* Data = nullptr;
    std::function<void(int index, PackInfo* data)> OnListItemClicked;

    engine::Weak<engine::Text> nameText;
    engine::Weak<engine::Text> descriptionText;
    engine::Weak<engine::Node> progressBarContainer;
    engine::Weak<engine::Image> progressBarFill;
    engine::Weak<engine::Text> progressText;
    engine::Weak<engine::Node> lockedContainer;
    engine::Weak<engine::Text> coinsAmountText;
    engine::Weak<engine::Node> iconStar;
    engine::Weak<engine::Node> iconCrown;
    engine::Weak<engine::Node> iconLocked;
    engine::Weak<engine::Node> needStar;
    engine::Weak<engine::Image> packBackground;
    engine::Color packLockedColor = PACK_LOCKED_COLOR;

    // The item template: builds one item under parent.
    static engine::Node& Build(engine::Node& parent);

    // HSV (all 0..1) to a colour.
    [[nodiscard]] static engine::Color FromHSV(float h, float s, float v);
    // An open pack's colour: HSV(((pid - 1) * 40 + 8) mod 360 / 360, 0.94, 0.81).
    [[nodiscard]] static engine::Color PackColor(int pid);

    void Setup(PackInfo& packInfo);
    // A placeholder for a pack without levels.
    void Setup();
    [[nodiscard]] bool ShownLocked() const { return shownLocked; }

private:
    void Clicked();
    // Texts in light or dark, whichever reads on the card's colour.
    void FitTextsToCard();
    bool shownLocked = false;
};
