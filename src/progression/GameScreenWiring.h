#pragma once

class GameScreen;
namespace engine {
class Node;
}

// The game screen as the level session plays it: the board knows the session only through the
// screen's hooks, and these fill them from the session, the hint payment, the player's data and
// the bottom bar.
namespace GameScreenWiring {

// GameScreen::Build with every session hook filled.
GameScreen& Build(engine::Node& parent);
void Connect(GameScreen& screen);

}  // namespace GameScreenWiring
