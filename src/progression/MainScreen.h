#pragma once

#include "engine/Object.h"
#include "shell/Screen.h"

namespace engine {
class Node;
}

// The home screen ("main"): the play button into the bundle list, the side buttons that slide
// in (daily reward, starter pack), quests, daily missions, the subscription offer and the
// rotate-mode button with its "new" marker.
class MainScreen : public Screen {
public:
    engine::Weak<engine::Node> rotateModeButton;
    engine::Weak<engine::Node> rotateModeClickAlert;
    engine::Weak<engine::Node> dailyRewardRect;
    engine::Weak<engine::Node> starterPackRect;
    engine::Weak<engine::Node> playButton;
    float xS = 0;
    float xD = 0;

    // Builds the screen under parent and answers it.
    static MainScreen& Build(engine::Node& parent);

    void Initialize() override;
    void Start() override;
    void OnShowing() override;

    void OnPlayButtonClicked();
    void OnDailyMissionPopupClicked();
    void OnDailyRewardPopupClicked();
    void OnQuestClicked();
    void OnLeaderBoardButtonClicked();
    void OnRatingButtonClicked();
    void OnRotateModeButtonClicked();
    void OnStarterPackButtonClicked();
    void OnSubscribeButtonClicked();
    // The VIP button: shown while the subscription is offered, with the subscriber's state.
    void UpdateSubscribeButton();

private:
    void UpdateStarterPackButton();
    void UpdateRotateAlert();
    void SlideIn(engine::Node& node, float restX, float delay);
};
