#pragma once

#include <string>
#include <string_view>

#include "engine/Color.h"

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

    // A localised text, or the fallback when the table has no text for the key.
    [[nodiscard]] static std::string Text(std::string_view key, std::string_view fallback = {});
    // The same for a text about a number of things: for exactly one, the singular form kept under
    // key + "_ONE" when the table has one ("Use {0} hint" beside "Use {0} hints").
    [[nodiscard]] static std::string CountText(std::string_view key, int count, std::string_view fallback = {});

    // Shared look of the navigation pages.
    static constexpr engine::Color PAGE_TOP = engine::Color::FromHex(0x24345e);
    static constexpr engine::Color GOLD = engine::Color::FromHex(0xf5c542);
    static constexpr engine::Color DOT_DEFAULT{1, 1, 1, 0.35f};
    static constexpr engine::Color DOT_ACTIVE{1, 1, 1, 1};
};
