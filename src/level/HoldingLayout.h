#pragma once

#include <optional>
#include <vector>

#include "level/CellPos.h"

#include <cstddef>

// The holding area's rules as plain arithmetic: a hidden grid of marker cells on which every
// piece is hung by its rotate anchor at the first cell where it fits, scanning from the bottom
// row up to row 1 and from column 0 to width - 3, and keeps a ring of unusable cells around it so
// that resting pieces stay apart. Used by the drawn board and by the level generator's checks.
class HoldingLayout {
public:
    static constexpr int WIDTH = 20;
    static constexpr int HEIGHT = 13;
    // Rotate-mode packs leave one row more for the turned pieces' reach.
    static constexpr int HEIGHT_ROTATE = 12;
    [[nodiscard]] static constexpr int HeightFor(bool rotateMode) { return rotateMode ? HEIGHT_ROTATE : HEIGHT; }

    HoldingLayout() : HoldingLayout(WIDTH, HEIGHT) {}
    HoldingLayout(int width, int height);

    [[nodiscard]] int Width() const { return width; }
    [[nodiscard]] int Height() const { return height; }

    // The marker cells covered with the piece cell `anchor` on marker cell `target`; none when any
    // falls outside the grid.
    [[nodiscard]] std::optional<std::vector<CellPos>> Map(const std::vector<CellPos>& cells, const CellPos& anchor,
                                                          const CellPos& target) const;
    // Whether the piece hangs at target with every cell usable and uncovered.
    [[nodiscard]] bool CanHang(const std::vector<CellPos>& cells, const CellPos& anchor, const CellPos& target) const;
    // Covers the mapped cells with piece and makes their free neighbours unusable. Earlier marks
    // stay (a turned piece re-hung at its cell marks its new cells as well). False when the piece
    // falls outside the grid.
    bool Hang(const std::vector<CellPos>& cells, const CellPos& anchor, const CellPos& target, int piece);
    // Hangs the piece at the first cell where it fits and answers that cell, or none.
    std::optional<CellPos> HangFirstFit(const std::vector<CellPos>& cells, const CellPos& anchor, int piece);

    [[nodiscard]] bool InGrid(const CellPos& c) const { return c.x >= 0 && c.y >= 0 && c.x < width && c.y < height; }
    [[nodiscard]] bool IsUsable(const CellPos& c) const;
    // The piece covering a cell, or none.
    [[nodiscard]] std::optional<int> CoveredBy(const CellPos& c) const;

    // Unused rows above and unused columns left and right of the covered cells (the drawn layout
    // is shifted by them to centre the pieces); the right count stops at column 1.
    struct Margins {
        int top = 0;
        int left = 0;
        int right = 0;
        [[nodiscard]] bool operator==(const Margins&) const = default;
    };
    [[nodiscard]] Margins FreeMargins() const;

    // Lays pieces out in order, each hung by its rotate anchor; for each, its marker cell or none
    // when it found no room.
    [[nodiscard]] static std::vector<std::optional<CellPos>> LayOut(const std::vector<std::vector<CellPos>>& pieces,
                                                                    int width, int height);

    // The order pieces are laid out in (and drawn in): with n level pieces and m obstacle pieces,
    // the numbers levelIndex % n .. n + m - 1, then 0 .. levelIndex % n - 1, so that the first
    // piece shown changes from level to level.
    [[nodiscard]] static std::vector<int> HoldingOrder(int levelPieces, int obstaclePieces, int levelIndex);
    // The pieces of a level (each given by its cells, by number) as the board hands them to the
    // holding area: in holding order, and in rotate packs each level piece k turned by its start
    // turns, (levelIndex x k) mod 6.
    [[nodiscard]] static std::vector<std::vector<CellPos>> PiecesInHoldingOrder(
        const std::vector<std::vector<CellPos>>& levelPieces, const std::vector<std::vector<CellPos>>& obstaclePieces,
        int levelIndex, bool rotatePack);
    // Whether every piece of a level finds its own place in the holding area of its pack.
    [[nodiscard]] static bool AllPiecesFit(const std::vector<std::vector<CellPos>>& levelPieces,
                                           const std::vector<std::vector<CellPos>>& obstaclePieces, int levelIndex,
                                           bool rotatePack);

private:
    [[nodiscard]] std::size_t At(const CellPos& c) const {
        return static_cast<std::size_t>(c.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c.x);
    }
    int width = 0;
    int height = 0;
    std::vector<char> usable;
    std::vector<int> covered;  // piece number + 1, 0 when free
};
