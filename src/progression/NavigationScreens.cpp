/*
 * Assembles the player's navigation in one pass and hands the pieces back as plain pointers in
 * Built. Build creates the three screens under the screens root and adds them to the screen
 * manager, then puts the two bars in a node of their own beside that root and links two bottom bar
 * buttons to the main screen. It ends with RegisterPopups, which needs only the popup manager and
 * so can also run without any screens.
 */
#include "progression/NavigationScreens.h"

#include "economy/PopupItemCollect.h"
#include "economy/PopupLevelComplete.h"
#include "economy/PopupRating.h"
#include "economy/PopupSettings.h"
#include "economy/QuestManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "monetisation/PopupUnlockAll.h"
#include "monetisation/StorePopups.h"
#include "progression/BottomUI.h"
#include "progression/BundleScreen.h"
#include "progression/LevelListScreen.h"
#include "progression/MainScreen.h"
#include "progression/PackInfo.h"
#include "progression/TopUI.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"

void NavigationScreens::RegisterPopups(Plover::PopupManager& popups) {
    PopupLevelComplete::Register(popups);
    PopupItemCollect::Register(popups);
    PopupRating::Register(popups);
    PopupSettings::Register(popups);
    StorePopups::Register(popups);
    // The popup reads a pack only through this function, as its id and unlockCoinsAmount. For a
    // Star pack that amount is a number of completed levels, as PackLocks compares it, and not a
    // price in coins.
    PopupUnlockAll::Register(popups, [](const PackInfo& pack) {
        return PopupUnlockAll::PackTerms{pack.packId, pack.unlockCoinsAmount};
    });
    // The home screen's meta-game buttons: quests, daily missions and the daily gift.
    QuestManager::RegisterPopups(popups);
}

NavigationScreens::Built NavigationScreens::Build(engine::Node& screensRoot, ScreenManager& screens,
                                                  Plover::PopupManager& popups) {
    Built built;
    built.main = &MainScreen::Build(screensRoot);
    built.bundle = &BundleScreen::Build(screensRoot);
    built.levels = &LevelListScreen::Build(screensRoot);
    screens.AddScreen(*built.main);
    screens.AddScreen(*built.bundle);
    screens.AddScreen(*built.levels);

    // The bars sit right above every screen (also those added later) and below the popups.
    engine::Node* scene = screensRoot.Parent();
    // A screens root without a parent has no sibling level, so the bars then become its child and
    // the reordering below is skipped.
    engine::Node& bars = scene ? scene->CreateChild("Bars") : screensRoot.CreateChild("Bars");
    bars.Stretch();
    if (scene) bars.SetSiblingIndex(screensRoot.SiblingIndex() + 1);
    built.topUI = &TopUI::Build(bars);
    built.bottomUI = &BottomUI::Build(bars);
    // The button callbacks hold the main screen weakly: a click after the screen is gone does
    // nothing.
    engine::Weak<MainScreen> main(built.main);
    built.bottomUI->onLeaderBoardClicked = [main] {
        if (MainScreen* m = main.Get()) m->OnLeaderBoardButtonClicked();
    };
    built.bottomUI->onRatingClicked = [main] {
        if (MainScreen* m = main.Get()) m->OnRatingButtonClicked();
    };

    RegisterPopups(popups);
    return built;
}
