#pragma once

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

// What the rows of the quest and daily-mission popups share: a tinted background, a title, a
// description and a state text, one background colour per stage (locked or under way, playable or
// claimable, cleared or rewarded), and an icon for each stage of which one shows at a time.
class StatusRow : public engine::Behaviour {
public:
    engine::Weak<engine::Image> background;
    engine::Weak<engine::Text> title;
    engine::Weak<engine::Text> desc;
    engine::Weak<engine::Text> state;
    engine::Color colorLocked;
    engine::Color colorPlayable;
    engine::Color colorCleared;
    engine::Weak<engine::Node> lockedIcon;
    engine::Weak<engine::Node> clearedIcon;
    engine::Weak<engine::Node> rewardIcon;
};
