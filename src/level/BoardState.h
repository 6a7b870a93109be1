#pragma once

#include <optional>
#include <vector>

#include "level/BoardRecord.h"
#include "level/CellPos.h"
#include "level/LevelData.h"

// The rules of one board as plain data: the cells of the level, which piece covers which cell,
// each piece's current cells and turn count, and the obstacle pieces. The drawn board asks it
// whether a drop is legal and tells it what was placed; nothing here needs a running game.
//
// Pieces are numbered as the level's save record numbers them: the level's own pieces 0 .. n-1,
// then obstacle piece j as n + j. A piece is placed by its Anchor (its first current cell).
class BoardState {
public:
    struct Piece {
        int index = 0;
        bool obstacle = false;
        // The cells as the level text places them (the solution).
        std::vector<CellPos> solution;
        // The current cells; turning the piece replaces them.
        std::vector<CellPos> cells;
        int turns = 0;
        // The board cell under the Anchor, while the piece lies on the board.
        std::optional<CellPos> placedAt;
    };

    BoardState() = default;
    // Unparseable texts give an empty board (0 x 0, no pieces).
    BoardState(const LevelData& level, const LevelData* obstacles);

    [[nodiscard]] int Width() const { return width; }
    [[nodiscard]] int Height() const { return height; }
    [[nodiscard]] LevelData::CellType TypeAt(const CellPos& c) const;
    // The piece covering a cell, or none.
    [[nodiscard]] std::optional<int> OccupantAt(const CellPos& c) const;

    [[nodiscard]] const std::vector<Piece>& Pieces() const { return pieces; }
    [[nodiscard]] const Piece* Find(int index) const;
    [[nodiscard]] int LevelPieceCount() const { return levelPieces; }

    // The board cells the piece would cover with its Anchor on cell; none when any is off the board.
    [[nodiscard]] std::optional<std::vector<CellPos>> CellsAt(int piece, const CellPos& cell) const;
    // Every cell under the piece exists, is free (or the piece's own) and is not a block.
    [[nodiscard]] bool CanPlace(int piece, const CellPos& cell) const;
    // Places the piece (lifting it first when it lies elsewhere); false, with nothing changed, when
    // the drop is not legal.
    bool Place(int piece, const CellPos& cell);
    // Lifts the piece off the board; false when it was not on it.
    bool Remove(int piece);
    // Turns a resting piece count sixth-turns clockwise (the turn count kept within 0 .. 5); a
    // piece on the board cannot turn.
    bool Rotate(int piece, int count = 1);
    // Brings a resting piece to value sixth-turns from the solution orientation.
    bool RotateTo(int piece, int value);
    // The move ends where the board stands now: its piece lies at move.to with move.turnsTo turns.
    [[nodiscard]] bool IsLastMove(const BoardMove& move) const;
    // Takes a move back: the piece returns to move.from with move.turnsFrom turns. False, with
    // nothing changed, when the move does not end where the board stands or its start is taken.
    bool Revert(const BoardMove& move);
    // Every one of the level's own pieces lies on the board (obstacle pieces may rest).
    [[nodiscard]] bool IsSolved() const;

    // Applies a saved record: turns (when applyTurns; ordinary packs never turn), then placements
    // in piece order. A placement that no longer fits (a block, another piece, off the board) is
    // refused and its piece stays at home. Answers the refused piece numbers.
    std::vector<int> Restore(const std::vector<std::optional<CellPos>>& placed, const std::vector<int>& turns,
                             bool applyTurns);

private:
    [[nodiscard]] std::size_t At(const CellPos& c) const {
        return static_cast<std::size_t>(c.y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(c.x);
    }
    [[nodiscard]] bool InBoard(const CellPos& c) const {
        return c.x >= 0 && c.y >= 0 && c.x < width && c.y < height;
    }
    Piece* Mutable(int index);

    int width = 0;
    int height = 0;
    int levelPieces = 0;
    std::vector<LevelData::CellType> types;
    std::vector<int> occupant;  // piece number + 1, 0 when free
    std::vector<Piece> pieces;  // by number
};
