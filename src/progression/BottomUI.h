#pragma once

#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "shell/EventArg.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

// The bar at the bottom of every screen. Its buttons follow the screen being shown:
//
// | element     | "main"          | "game"                 | other screens |
// |-------------|-----------------|------------------------|---------------|
// | back        | hidden          | shown                  | shown         |
// | settings    | shown at x -270 | shown at x -90         | hidden        |
// | shop        | shown           | hidden                 | shown         |
// | hint        | hidden          | shown, with its price  | hidden        |
// | reset       | hidden          | shown                  | hidden        |
// | leaderboard | shown           | hidden                 | hidden        |
// | rating      | shown           | hidden                 | hidden        |
//
// The hint button shows the player's hint items, or the coin price "x{HINT_PRICE}" without any.
// While a solved level waits for its level-complete popup no button of the bar does anything.
class BottomUI : public engine::Behaviour {
public:
    engine::Weak<engine::Node> backButton;
    engine::Weak<engine::Node> settingsButton;
    engine::Weak<engine::Node> shopButton;
    engine::Weak<engine::Node> buttonHint;
    engine::Weak<engine::Node> buttonReset;
    engine::Weak<engine::Node> buttonRating;
    engine::Weak<engine::Node> buttonLeaderBoard;
    engine::Weak<engine::Node> hintCoinRect;
    engine::Weak<engine::Text> hintCointText;
    engine::Weak<engine::Node> hintAmountRect;
    engine::Weak<engine::Text> hintAmountText;

    // What the buttons do; set by whoever builds the screens. Empty: settings and shop open their
    // popups through the level session, back goes back, reset sends "LevelReset".
    std::function<void()> onHintClicked;
    std::function<void()> onResetClicked;
    std::function<void()> onLeaderBoardClicked;
    std::function<void()> onRatingClicked;
    // A one-level run has no screen to go back to, no settings and no shop to pay for hints:
    // the bar keeps the reset alone.
    bool resetOnly = false;

    // Builds the bar filling parent and answers it.
    static BottomUI& Build(engine::Node& parent);

    void Start() override;
    void OnDestroy() override;
    void OnShowScreen(const std::string& screenId);
    void OnCoinChanged();
    [[nodiscard]] const std::string& ShownFor() const { return currentScreenId; }

private:
    void OnEvent(const std::string& eventId, const EventData& data);
    void UpdateHintDisplay();

    std::string currentScreenId;
};
