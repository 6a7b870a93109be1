#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Vec2.h"

class GameArea;
class GameManager;
class ShapeObject;

// Solves the active level through the pointer, as a player would: for each piece of the level it
// turns the piece back to the level text's orientation with taps (rotate packs), presses on the
// piece's home spot in the holding area, drags along a path of several points and releases over
// the board cell that puts the piece's Anchor on its solution cell. The events go through the
// world's input queue, so they take the same way as real input. A piece whose home spot lies
// under a bar or a button (or off the window) is not pressed: the run fails at once, naming it.
//
// With keyboard set it plays by key events only: Tab until the piece is chosen, R to turn it
// back (rotate packs), the arrow keys to carry it to its cell, Enter to drop it.
class AutoPlayer : public engine::Behaviour {
public:
    engine::Weak<GameArea> gameArea;
    int pointerId = 0;
    bool keyboard = false;
    // Points on the way from the home spot to the board cell.
    int pathPoints = 8;
    // Stops after this many pieces (all when negative).
    int maxPieces = -1;

    // The level's pieces that were dropped by the player so far.
    [[nodiscard]] int PiecesPlaced() const { return piecesPlaced; }
    // Set when a piece could not be placed (the run gives up).
    [[nodiscard]] const std::string& Failure() const { return failure; }
    [[nodiscard]] bool Finished() const { return finished; }

    void Start() override;

private:
    engine::Routine Play();
    engine::Routine Settle(int frames);
    engine::Routine BoardInView();
    engine::Routine TurnBack(ShapeObject& piece);
    engine::Routine DragPiece(ShapeObject& piece);
    engine::Routine KeyPiece(ShapeObject& piece);
    // Presses a key (one a frame, as a player would) and waits for its frame to pass.
    engine::Routine Press(engine::Key key);
    void Queue(int type, engine::Vec2 screen);
    [[nodiscard]] static engine::Vec2 ScreenCentre(const engine::Node& node);
    // What a press at the screen point lands on when it is not the board: empty when the board
    // takes it, else the name of the button or node in the way.
    [[nodiscard]] std::string Covering(engine::Vec2 screen) const;
    // Fails the run when a press on the piece's home spot would not reach the board.
    [[nodiscard]] bool HomeReachable(const ShapeObject& piece);
    [[nodiscard]] static bool AtSolution(const GameArea& area, const ShapeObject& piece);

    int piecesPlaced = 0;
    std::string failure;
    bool finished = false;
};
