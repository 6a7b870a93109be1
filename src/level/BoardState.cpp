/*
 * Keeps a board's placements and applies its rules to each drop, lift and turn. The constructor
 * flattens the parsed grid and makes a slot for each piece number. From then on the occupant grid
 * and the pieces' placedAt fields describe the same placements and have to change together, which
 * Place and Remove take care of. CanPlace tests the footprint that CellsAt gets from HexGeometry,
 * while Revert and Restore are built from Remove, RotateTo and Place.
 */
#include "level/BoardState.h"

#include <algorithm>

#include "level/HexGeometry.h"

BoardState::BoardState(const LevelData& level, const LevelData* obstacles) {
    if (!level.ParseLevelFile()) return;
    width = level.XCells();
    height = level.YCells();
    types.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (const auto& row : level.GridCellTypes()) types.insert(types.end(), row.begin(), row.end());
    occupant.assign(types.size(), 0);

    const auto& own = level.Shapes();
    levelPieces = static_cast<int>(own.size());
    // The level's pieces keep their numbers; an unnumbered gap still gets a slot so that lookups
    // by number stay direct.
    int highest = -1;
    for (const auto& s : own) highest = std::max(highest, s.index);
    // Pieces numbered 0, 1 and 3 give four slots. Slot 2 keeps no cells, so CanPlace refuses it
    // and IsSolved passes over it.
    pieces.resize(static_cast<std::size_t>(std::max(highest + 1, levelPieces)));
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].index = static_cast<int>(i);
    for (const auto& s : own) {
        if (s.index < 0) continue;
        Piece& p = pieces[static_cast<std::size_t>(s.index)];
        p.solution = s.originCellPositions;
        p.cells = s.originCellPositions;
    }
    // Counts slots, not pieces: in that example the first obstacle gets number 4, because 3 is
    // taken.
    levelPieces = static_cast<int>(pieces.size());
    if (obstacles && obstacles->ParseLevelFile()) {
        // Obstacle piece j is number n + j, always: never a number a level piece holds.
        int j = 0;
        for (const auto& s : obstacles->Shapes()) {
            Piece p;
            p.index = levelPieces + j++;
            p.obstacle = true;
            p.solution = s.originCellPositions;
            p.cells = s.originCellPositions;
            pieces.push_back(std::move(p));
        }
    }
}

LevelData::CellType BoardState::TypeAt(const CellPos& c) const {
    return InBoard(c) ? types[At(c)] : LevelData::CellType::Blank;
}

std::optional<int> BoardState::OccupantAt(const CellPos& c) const {
    if (!InBoard(c) || occupant[At(c)] == 0) return std::nullopt;
    return occupant[At(c)] - 1;
}

const BoardState::Piece* BoardState::Find(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= pieces.size()) return nullptr;
    return &pieces[static_cast<std::size_t>(index)];
}

BoardState::Piece* BoardState::Mutable(int index) {
    return const_cast<Piece*>(Find(index));
}

std::optional<std::vector<CellPos>> BoardState::CellsAt(int piece, const CellPos& cell) const {
    const Piece* p = Find(piece);
    if (!p || p->cells.empty()) return std::nullopt;
    return HexGeometry::MapShapeOntoGrid(p->cells, p->cells.front(), cell, width, height);
}

bool BoardState::CanPlace(int piece, const CellPos& cell) const {
    const auto cells = CellsAt(piece, cell);
    if (!cells) return false;
    return std::all_of(cells->begin(), cells->end(), [&](const CellPos& c) {
        // CellsAt answers only cells inside the grid, so neither lookup checks bounds again. A
        // cell the piece already covers counts as free, which lets it shift onto part of its old
        // place.
        const int who = occupant[At(c)];
        return types[At(c)] == LevelData::CellType::Normal && (who == 0 || who == piece + 1);
    });
}

bool BoardState::Place(int piece, const CellPos& cell) {
    if (!CanPlace(piece, cell)) return false;
    const std::vector<CellPos> cells = *CellsAt(piece, cell);
    // Must come before the new cells are written: Remove clears the entries holding this piece's
    // number and would wipe those shared by the old and new place.
    Remove(piece);
    Piece& p = *Mutable(piece);
    for (const CellPos& c : cells) occupant[At(c)] = piece + 1;
    p.placedAt = cell;
    return true;
}

bool BoardState::Remove(int piece) {
    Piece* p = Mutable(piece);
    if (!p || !p->placedAt) return false;
    // Works the footprint out again from the current cells. It matches what Place wrote because
    // Rotate and RotateTo refuse a piece that lies on the board.
    if (const auto cells = CellsAt(piece, *p->placedAt))
        for (const CellPos& c : *cells)
            if (occupant[At(c)] == piece + 1) occupant[At(c)] = 0;
    p->placedAt.reset();
    return true;
}

bool BoardState::Rotate(int piece, int count) {
    Piece* p = Mutable(piece);
    if (!p || p->placedAt || p->cells.empty()) return false;
    p->cells = HexGeometry::RotateCells(p->cells, count);
    p->turns = ((p->turns + count) % 6 + 6) % 6;
    return true;
}

bool BoardState::RotateTo(int piece, int value) {
    Piece* p = Mutable(piece);
    if (!p || p->placedAt) return false;
    const int r = p->turns;
    // The same value turns a full circle, which keeps the cells where they are.
    const int count = value == r ? 6 : ((value - r) % 6 + 6) % 6;
    p->cells = HexGeometry::RotateCells(p->cells, count);
    p->turns = ((value % 6) + 6) % 6;
    return true;
}

bool BoardState::IsLastMove(const BoardMove& move) const {
    const Piece* p = Find(move.piece);
    return p && !p->cells.empty() && p->placedAt == move.to && p->turns == move.turnsTo;
}

bool BoardState::Revert(const BoardMove& move) {
    if (!IsLastMove(move) || move.turnsFrom < 0 || move.turnsFrom > 5) return false;
    const Piece& p = *Find(move.piece);
    // Copied first, since Remove clears placedAt. The lift then has to precede the turn, which
    // RotateTo refuses for a placed piece.
    const std::optional<CellPos> at = p.placedAt;
    Remove(move.piece);
    if (p.turns != move.turnsFrom) RotateTo(move.piece, move.turnsFrom);
    if (!move.from || Place(move.piece, *move.from)) return true;
    // The start is taken (or off the board): put everything back as it was.
    if (p.turns != move.turnsTo) RotateTo(move.piece, move.turnsTo);
    if (at) Place(move.piece, *at);
    return false;
}

bool BoardState::IsSolved() const {
    for (const Piece& p : pieces)
        if (!p.obstacle && !p.cells.empty() && !p.placedAt) return false;
    return true;
}

std::vector<int> BoardState::Restore(const std::vector<std::optional<CellPos>>& placed,
                                     const std::vector<int>& turns, bool applyTurns) {
    // Old placements could block the saved ones and would make RotateTo refuse, so the whole board
    // is cleared first.
    for (Piece& p : pieces) Remove(p.index);
    if (applyTurns)
        for (std::size_t i = 0; i < turns.size() && i < pieces.size(); ++i)
            RotateTo(static_cast<int>(i), turns[i]);
    std::vector<int> refused;
    for (std::size_t i = 0; i < placed.size() && i < pieces.size(); ++i) {
        if (!placed[i]) continue;
        // When two saved placements overlap, the lower piece number wins and the later one is
        // refused.
        if (!Place(static_cast<int>(i), *placed[i])) refused.push_back(static_cast<int>(i));
    }
    return refused;
}
