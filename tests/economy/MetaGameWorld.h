#pragma once

// The session world with the meta-game on top: the quest manager listening to the bus, the top
// bar (quest notice), the quest, daily-mission, daily-reward and free-coin popups, the info
// popup, the effects layer, the drawn sprites and texts, and the advert service over the desktop
// test adverts with short load and watch times. The wall clock is virtual and set by the tests.

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../progression/SessionWorld.h"
#include "GameSprites.h"
#include "NodeSearch.h"
#include "board/EffectManager.h"
#include "economy/QuestManager.h"
#include "engine/CivilTime.h"
#include "monetisation/AdNetworkManager.h"
#include "platform/DesktopAdProvider.h"
#include "progression/TopUI.h"
#include "server/LocalizingStringManager.h"
#include "shell/PopupCommon.h"
#include "shell/UiBuild.h"
#include "tables/GameSpec.h"

namespace metaworld {

// A one-row level of n single-cell pieces.
inline std::string Level(int pieces) {
    std::string text = "1," + std::to_string(pieces);
    for (int i = 0; i < pieces; ++i) text += "," + std::to_string(i + 2);
    return text;
}

inline std::chrono::system_clock::time_point At(int year, int month, int day, int hour, int minute, int second) {
    engine::CivilTime c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return c.ToTimePoint();
}

inline void Equip(SessionWorld& w) {
    engine::App& app = *w.app;
    app.GetClock().SetLocalUtcOffset(std::chrono::seconds(0));
    RegisterGameSprites(app);
    LocalizingStringManager::Instance().Init(std::vector<PacketDataSpecLocalizedText>{
        {1, "ITEM_NAME_HINT", "", "Hints"},
        {2, "ITEM_NAME_COIN", "", "Coins"},
        {3, "PACK_NAME_1", "", "First Light"},
        {4, "PACK_NAME_2", "", "Honeycomb"},
        {5, "QUEST_DESC_TYPE_1", "", "Complete the {1} level of {0}"},
        {6, "QUEST_DESC_TYPE_6", "", "Complete {0} levels"},
        {7, "QUEST_DESC_TYPE_9", "", "Collect {0} coins"},
        {8, "QUEST_DESC_TYPE_10", "", "Open a popup"},
        {9, "QUEST_DESC_REWARDED", "", "Reward claimed"},
        {10, "MISSION_TITLE_1", "", "Morning Warm-up"},
        {11, "MISSION_DESC_1", "", "A small board with 4 to 5 pieces"},
        {16, "MISSION_TITLE_2", "", "Coffee Break"},
        {17, "MISSION_DESC_2", "", "A board with 5 to 6 pieces"},
        {18, "MISSION_TITLE_3", "", "Lunch Puzzle"},
        {19, "MISSION_DESC_3", "", "A board with 6 to 7 pieces"},
        {20, "MISSION_TITLE_4", "", "Afternoon Challenge"},
        {21, "MISSION_DESC_4", "", "A board with 7 to 9 pieces"},
        {22, "MISSION_TITLE_5", "", "Night Owl"},
        {23, "MISSION_DESC_5", "", "A big board with 10 to 11 pieces"},
        {12, "MISSION_POPUP_LOCKED_TITLE", "", "Mission Locked"},
        {13, "MISSION_POPUP_LOCKED_DESC", "", "Complete {0} levels to unlock this mission."},
        {14, "DESC_REMAIN_TIME", "", "Next gift in"},
        {15, "POPUP_FREE_COIN_BUTTON", "", "Free Coins"},
    });
    engine::Node* root = app.GetWorld().FindRoot("FirstLoad");
    UiBuild::FullScreen(*root, "Background", UiBuild::BACKGROUND).SetAsFirstSibling();
    root->CreateChild("QuestManager").AddComponent<QuestManager>();
    auto& popups = Plover::PopupManager::Instance();
    popups.m_PopupList.AddPopup(PopupType::PopupCommonInfo, &PopupCommon::BuildInfo);
    QuestManager::RegisterPopups(popups);
    TopUI::Build(*root);
    popups.GetNode().SetAsLastSibling();
    EffectManager::Build(*root);
    auto& ads = root->CreateChild("AdNetworkManager").AddComponent<AdNetworkManager>();
    ads.AdNetworkInit();
    if (platform::DesktopAdProvider* desktop = ads.DesktopProvider()) {
        desktop->tuning.initMs = 10;
        for (int& ms : desktop->tuning.loadMs) ms = 50;
        desktop->tuning.rewardedSeconds = 2.0;
    }
    w.runner->Step(2);
    QuestManager::Instance().Listen();
}

template <class T>
T* Current() {
    return dynamic_cast<T*>(Plover::PopupManager::Instance().CurrentPopup.Get());
}

inline void TapNode(SessionWorld& w, engine::Node& node, int settle = 30) {
    const engine::Vec2 p = w.runner->ScreenPointOf(node);
    w.runner->Tap(p.x, p.y);
    w.runner->Step(settle);
}

// Watches the offered advert to its end (or closes it early) and steps until it is gone.
inline void WatchAdvert(SessionWorld& w, bool toTheEnd) {
    auto* desktop = AdNetworkManager::Instance().DesktopProvider();
    ASSERT_NE(desktop, nullptr);
    ASSERT_TRUE(w.runner->StepUntil([&] { return desktop->ShowingFormat().has_value(); }, 600));
    if (toTheEnd) w.runner->StepSeconds(2.2);
    engine::Node* close = desktop->CloseButton();
    ASSERT_NE(close, nullptr);
    TapNode(w, *close, 10);
    w.runner->Step(10);
}

// Writes the picture when TESSARA_SCREENSHOT_DIR is set.
inline void Picture(SessionWorld& w, const std::string& name) {
    AdNetworkManager::Instance().HideBanner();
    w.runner->Step(2);
    if (const char* folder = std::getenv("TESSARA_SCREENSHOT_DIR"))
        (void)w.runner->Screenshot(std::filesystem::path(folder) / name);
}

}  // namespace metaworld
