#pragma once

#include <string>

#include "board/GamePopups.h"
#include "engine/Object.h"
#include "platform/GameServices.h"
#include "shell/Popup.h"

namespace engine {
class Node;
class Text;
class ScrollView;
class Button;
}  // namespace engine
namespace platform {
class GameServicesDesktop;
}

// The leaderboard view: the top 50 of today or of all time, and the player's own line pinned
// under the list. Without a server answer it says so and shows the player's own best score.
// Data: [leaderboard id (text)], optional. The "Change Name" button opens the name popup.
class PopupLeaderboard : public Popup {
public:
    // Not in the shared popup list: registered by the game services when first shown.
    static constexpr PopupType TYPE = GamePopup::PopupLeaderboard;
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
    // Switches between "today" and "all" and asks for that page.
    void SelectPeriod(const std::string& period);
    void ShowPage(const platform::LeaderboardPage& page);

    engine::Weak<platform::GameServicesDesktop> services;
    std::string leaderboardId;
    std::string period = "all";
    engine::Weak<engine::Text> statusText;
    engine::Weak<engine::Text> ownText;
    engine::Weak<engine::ScrollView> list;
    engine::Weak<engine::Button> todayButton;
    engine::Weak<engine::Button> allButton;
    int rowsShown = 0;
};
