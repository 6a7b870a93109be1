/*
 * Assembles one full-screen page from UiBuild parts: a title, a card with its buttons and, on
 * pages other than "main", a back button. The buttons hold no pointer to the page; each press
 * looks up the screen or popup manager anew and asks it to show, go back or open the info popup.
 */
#include "app/PageScreen.h"

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/VisibilityGroup.h"
#include "shell/EventArg.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/UiBuild.h"

PageScreen& PageScreen::Build(engine::Node& parent, const std::string& id, const std::string& title,
                              const std::string& nextScreenId, engine::Color background) {
    engine::Node& node = UiBuild::FullScreen(parent, "Screen_" + id, background);
    node.AddComponent<engine::VisibilityGroup>();
    auto& page = node.AddComponent<PageScreen>();
    page.id = id;
    page.title = title;
    page.nextScreenId = nextScreenId;
    // The settings are complete before they are copied to hideTransition, so showing and hiding
    // use the same 0.2 fade.
    page.showTransition.animate = true;
    page.showTransition.animationType = TransitionInfo::AnimationType::Fade;
    page.showTransition.animationDuration = 0.2f;
    page.hideTransition = page.showTransition;

    UiBuild::Label(node, title, 64, {640, 100}, {0, 420}, UiBuild::TEXT_LIGHT, true)
        .GetNode()
        .SetName("Title");
    engine::Node& card = UiBuild::Panel(node, {560, 460}, {0, -40});
    UiBuild::Label(card, "Screen \"" + id + "\"", 36, {500, 60}, {0, 160}, UiBuild::TEXT_DARK);
    if (!nextScreenId.empty()) {
        // The id is captured by value because the press comes long after Build has returned, when
        // the caller's string may be gone.
        UiBuild::ButtonWithLabel(card, "Next", {320, 100}, {0, 40}, UiBuild::PRIMARY,
                                 [nextScreenId] {
                                     // Without a screen manager the press does nothing.
                                     if (ScreenManager* screens = ScreenManager::Instance())
                                         screens->Show(nextScreenId);
                                 })
            .GetNode()
            .SetName("ButtonNext");
    }
    UiBuild::ButtonWithLabel(card, "Info", {320, 100}, {0, -90}, UiBuild::ACCENT,
                             [title] {
                                 Plover::PopupManager::Instance().Show(
                                     PopupType::PopupCommonInfo,
                                     {EventArg(title), EventArg(std::string("This page is a stand-in."))},
                                     {});
                             })
        .GetNode()
        .SetName("ButtonInfo");
    // The page with id "main" gets no back button.
    if (id != "main") {
        UiBuild::IconButton(node, "icon_back", {110, 110}, {-270, 560}, UiBuild::PRIMARY,
                            [] {
                                if (ScreenManager* screens = ScreenManager::Instance()) screens->Back();
                            })
            .GetNode()
            .SetName("ButtonBack");
    }
    return page;
}
