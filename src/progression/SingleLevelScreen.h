#pragma once

#include <string>

#include "engine/Object.h"
#include "shell/EventArg.h"
#include "shell/Screen.h"

class GameArea;

// A bare "game" screen: the board alone, set up from the level session whenever a level starts
// or is reset. The one-level mode plays on it.
class SingleLevelScreen : public Screen {
public:
    engine::Weak<GameArea> gameArea;

    // A screen filling parent with a board of the default look.
    static SingleLevelScreen& Build(engine::Node& parent);

    void Initialize() override;
    void SetupGameArea();

private:
    void OnLevelStarted(const std::string& eventId, const EventData& data);
    void OnLevelReset(const std::string& eventId, const EventData& data);
};
