#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine
class LevelData;

// One level button of the level list: its number, and whether it is completed, open or locked.
class LevelListItem : public engine::Behaviour {
public:
    enum class Look { Playable, Completed, Locked };

    int Index = 0;
    LevelData* Data = nullptr;
    std::function<void(LevelData* data)> onClicked;

    engine::Weak<engine::Text> levelNumberText;
    engine::Weak<engine::Node> completeIcon;
    engine::Weak<engine::Node> lockedIcon;
    engine::Weak<engine::Node> bkgDeactived;
    engine::Weak<engine::Image> bkg;
    engine::Weak<engine::Node> focusedAnimation;
    engine::Weak<engine::Node> iconGift;

    // The item template: builds one item under parent.
    static engine::Node& Build(engine::Node& parent);

    void Initialize(LevelData* level) { Data = level; }
    void Setup(LevelData* level);
    [[nodiscard]] Look CurrentLook() const { return look; }

private:
    void Clicked();
    Look look = Look::Playable;
};
