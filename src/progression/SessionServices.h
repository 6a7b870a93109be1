#pragma once

namespace engine {
class Node;
}
class ScreenManager;

// Puts the player data and the level session on a scene's service node and connects the
// navigator's hooks to them (first-run rule, level exit bookkeeping). Call it after the save
// service exists and before the screens are initialised.
class SessionServices {
public:
    static void Install(engine::Node& services, ScreenManager& screens);
};
