#pragma once

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "progression/NavigationScreens.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/UiBuild.h"

// The scene root "FirstLoad" of a popup test: the game's background, the save service, the event
// bus, the player data and the popup manager with every popup of the game, in the game's order.
// Whatever a test adds above the popups goes on the root after this.
struct PopupScene {
    engine::Node& root;
    Plover::PopupManager& popups;
};

inline PopupScene BuildPopupScene(engine::App& app) {
    engine::Node& root = app.GetWorld().CreateRoot("FirstLoad");
    root.Stretch();
    UiBuild::FullScreen(root, "Background", UiBuild::BACKGROUND);
    root.CreateChild("SaveManager").AddComponent<SaveManager>();
    root.CreateChild("GameEventManager").AddComponent<GameEventManager>();
    root.CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
    auto& popups = root.CreateChild("Popups").AddComponent<Plover::PopupManager>();
    NavigationScreens::RegisterPopups(popups);
    return {root, popups};
}
