/*
 * Builds the daily mission popup and keeps its rows current. Register hands the popup manager the
 * builder, Build makes one row per mission and keeps weak links to them, and OnShow refreshes the
 * rows that still exist through UpdateAll.
 */
#include "economy/PopupDailyMission.h"

#include "board/GamePopups.h"
#include "economy/DailyMissionListItem.h"
#include "engine/Node.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

void PopupDailyMission::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupDailyMission,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupDailyMission::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupDailyMission");
    PopupDailyMission& popup = root.AddComponent<PopupDailyMission>();
    engine::Node& card = UiBuild::Panel(root, {660, 1000}, {0, 0});
    card.SetName("Card");
    engine::Node& banner = UiBuild::Banner(card, {600, 112}, {0, 480}, UiBuild::PRIMARY);
    UiBuild::Label(banner, "Daily Missions", 44, {460, 70}, {0, 8}, UiBuild::TEXT_LIGHT, true);
    UiBuild::Label(card, "A new puzzle for every mission, every day.", 26, {580, 44}, {0, 380},
                   UiBuild::SECONDARY);
    for (int i = 1; i <= DailyMissionListItem::MISSION_COUNT; ++i) {
        // Missions count from 1 while NEED_STARS counts from 0, and it must hold an entry for each
        // of the MISSION_COUNT rows.
        engine::Node& row = DailyMissionListItem::Build(card, i, NEED_STARS[i - 1]);
        // Rows step down by 160: mission 1 sits at 270, mission 3 at -50 and mission 5 at -370.
        row.SetAnchoredPosition({0, 270.0f - static_cast<float>(i - 1) * 160.0f});
        popup.missionItemList.emplace_back(row.GetComponent<DailyMissionListItem>());
    }
    engine::Weak<PopupDailyMission> weak(&popup);
    UiBuild::IconButton(card, "icon_close", {84, 84}, {292, 480}, UiBuild::DANGER,
                        [weak] {
                            if (PopupDailyMission* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

void PopupDailyMission::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    UpdateAll();
}

void PopupDailyMission::UpdateAll() {
    for (auto& item : missionItemList)
        if (DailyMissionListItem* m = item.Get()) m->UpdateItem();
}

void PopupDailyMission::OnEventClose() {
    // The callback is copied and cleared before closing, so it runs at most once even if closing
    // leads back here.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
}
