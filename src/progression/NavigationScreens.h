#pragma once

namespace engine {
class Node;
}
namespace Plover {
class PopupManager;
}
class ScreenManager;
class MainScreen;
class BundleScreen;
class LevelListScreen;
class TopUI;
class BottomUI;

// Builds the player's navigation: the home screen, the bundle list and the level list under the
// screens' parent (registered with the navigator), the top and bottom bars right above the
// screens' parent, and the reward popups (level complete, item collect, rating, settings, plus
// simple stand-ins for popup types nobody has registered yet).
//
//   NavigationScreens::Build(screensRoot, screenManager, popups);   // before screenManager.Init()
class NavigationScreens {
public:
    struct Built {
        MainScreen* main = nullptr;
        BundleScreen* bundle = nullptr;
        LevelListScreen* levels = nullptr;
        TopUI* topUI = nullptr;
        BottomUI* bottomUI = nullptr;
    };

    static Built Build(engine::Node& screensRoot, ScreenManager& screens, Plover::PopupManager& popups);
    // The popups alone (tests and tools that have no screens).
    static void RegisterPopups(Plover::PopupManager& popups);
};
