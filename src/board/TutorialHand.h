#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "level/BoardRecord.h"
#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Vec2.h"
#include "shell/EventArg.h"

class GameArea;
namespace engine {
class Node;
}

// The hand that shows a new player what to do, drawn over the board until they have done it once:
// in the first level they play, a hand carrying a piece from its home to its place, again and
// again until their first drop onto the board; in the first rotate-mode level, a hand tapping a
// resting piece until their first turn. Each lesson is taught once per player (the preferences
// DRAG_DONE_PREF and TURN_DONE_PREF), never again after.
class TutorialHand : public engine::Behaviour {
public:
    static constexpr const char* DRAG_DONE_PREF = "tutorial_drag_done";
    static constexpr const char* TURN_DONE_PREF = "tutorial_turn_done";
    static constexpr float MOVE_SECONDS = 1.0f;
    static constexpr float LOOP_SECONDS = 2.4f;  // one showing, pauses included
    enum class Lesson { None, Drag, Turn };

    // The hand over a board, on a node of its own above the board's layers.
    static TutorialHand& Attach(GameArea& area);

    [[nodiscard]] Lesson Showing() const { return lesson; }
    [[nodiscard]] engine::Node* Hand() const { return hand.Get(); }

    void Start() override;
    void OnDestroy() override;

private:
    void OnEvent(const std::string& eventId, const EventData& data);
    void Begin();
    void Finish(const char* pref);
    void Stop();
    void Place(engine::Node& node, engine::Vec2 world, engine::Vec2 offset = {});
    engine::Routine DragLoop();
    engine::Routine TurnLoop();
    void OnPlaced(bool onBoard);
    void OnMoves(const std::vector<BoardMove>& moves);

    engine::Weak<GameArea> area;
    engine::Weak<engine::Node> hand;
    engine::Weak<engine::Node> ghost;
    engine::RoutineHandle loop;
    std::size_t placedListener = 0;
    std::size_t movesListener = 0;
    Lesson lesson = Lesson::None;
};
