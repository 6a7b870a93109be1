/*
 * Packs pieces one by one onto a grid of marker cells and reports where each one landed. The state
 * is two arrays with one entry per cell: covered names the piece on a cell, and usable drops to 0
 * around hung pieces and is not raised again, so the order of hanging decides what room later
 * pieces find. AllPiecesFit runs the whole path: PiecesInHoldingOrder sorts and turns the pieces,
 * then LayOut hangs each through HangFirstFit, which tests a spot with CanHang before Hang marks
 * it.
 */
#include "level/HoldingLayout.h"

#include <algorithm>

#include "level/HexGeometry.h"

namespace {
// Large enough for any real holding area, small enough that a damaged size cannot exhaust memory.
constexpr int MAX_SIDE = 1000;
}  // namespace

HoldingLayout::HoldingLayout(int width_, int height_)
    : width(std::clamp(width_, 0, MAX_SIDE)), height(std::clamp(height_, 0, MAX_SIDE)) {
    const auto cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    usable.assign(cells, 1);
    covered.assign(cells, 0);
}

std::optional<std::vector<CellPos>> HoldingLayout::Map(const std::vector<CellPos>& cells, const CellPos& anchor,
                                                       const CellPos& target) const {
    return HexGeometry::MapShapeOntoGrid(cells, anchor, target, width, height);
}

bool HoldingLayout::IsUsable(const CellPos& c) const {
    // InGrid has to come first, because At casts the coordinates to unsigned and a negative one
    // would become a huge index.
    return InGrid(c) && usable[At(c)] && covered[At(c)] == 0;
}

std::optional<int> HoldingLayout::CoveredBy(const CellPos& c) const {
    if (!InGrid(c) || covered[At(c)] == 0) return std::nullopt;
    return covered[At(c)] - 1;
}

bool HoldingLayout::CanHang(const std::vector<CellPos>& cells, const CellPos& anchor, const CellPos& target) const {
    const auto mapped = Map(cells, anchor, target);
    return mapped && std::all_of(mapped->begin(), mapped->end(), [this](const CellPos& c) { return IsUsable(c); });
}

bool HoldingLayout::Hang(const std::vector<CellPos>& cells, const CellPos& anchor, const CellPos& target, int piece) {
    const auto mapped = Map(cells, anchor, target);
    if (!mapped) return false;
    // Mapping has already succeeded for the whole piece, so a refused piece leaves no marks.
    // Usability is not tested here; callers that care ask CanHang first.
    for (const CellPos& c : *mapped) {
        covered[At(c)] = piece + 1;
        for (const CellPos& n : HexGeometry::Neighbours(c, width, height))
            if (covered[At(n)] == 0) usable[At(n)] = 0;
    }
    return true;
}

std::optional<CellPos> HoldingLayout::HangFirstFit(const std::vector<CellPos>& cells, const CellPos& anchor,
                                                   int piece) {
    // On the default 20 x 13 grid the anchor tries rows 12 down to 1 and columns 0 to 17. A grid
    // under 2 rows or 3 columns has no candidates, so the answer is none.
    for (int y = height - 1; y >= 1; --y)
        for (int x = 0; x < width - 2; ++x) {
            const CellPos target{x, y};
            if (!CanHang(cells, anchor, target)) continue;
            Hang(cells, anchor, target, piece);
            return target;
        }
    return std::nullopt;
}

HoldingLayout::Margins HoldingLayout::FreeMargins() const {
    std::vector<char> rowUsed(static_cast<std::size_t>(height), 0);
    std::vector<char> columnUsed(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (covered[At({x, y})] != 0) {
                rowUsed[static_cast<std::size_t>(y)] = 1;
                columnUsed[static_cast<std::size_t>(x)] = 1;
            }
    Margins m;
    for (int y = 0; y < height && !rowUsed[static_cast<std::size_t>(y)]; ++y) ++m.top;
    // With columns 3 to 7 covered out of 20, right is 12 and left is 3. With nothing covered, left
    // is 20 but right is 19, as column 0 is not counted.
    for (int x = width - 1; x >= 1 && !columnUsed[static_cast<std::size_t>(x)]; --x) ++m.right;
    for (int x = 0; x < width && !columnUsed[static_cast<std::size_t>(x)]; ++x) ++m.left;
    return m;
}

std::vector<std::optional<CellPos>> HoldingLayout::LayOut(const std::vector<std::vector<CellPos>>& pieces, int width,
                                                          int height) {
    HoldingLayout layout(width, height);
    std::vector<std::optional<CellPos>> homes;
    homes.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int anchor = HexGeometry::RotateAnchorIndex(pieces[i]);
        if (anchor < 0) {
            // A piece without an anchor still gets an entry, which keeps homes[i] matched to
            // pieces[i].
            homes.emplace_back(std::nullopt);
            continue;
        }
        homes.push_back(layout.HangFirstFit(pieces[i], pieces[i][static_cast<std::size_t>(anchor)], static_cast<int>(i)));
    }
    return homes;
}

std::vector<int> HoldingLayout::HoldingOrder(int levelPieces, int obstaclePieces, int levelIndex) {
    const int n = std::max(0, levelPieces);
    const int total = n + std::max(0, obstaclePieces);
    // The second modulo brings a negative index into range: with n = 5, -1 gives 4. Without level
    // pieces the division is skipped and the order starts at 0.
    const int start = n > 0 ? ((levelIndex % n) + n) % n : 0;
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(total));
    // With 5 level pieces, 2 obstacle pieces and level 7, start is 2 and the order is 2, 3, 4, 5,
    // 6, 0, 1, so obstacle pieces come before the wrapped level pieces.
    for (int k = start; k < total; ++k) order.push_back(k);
    for (int k = 0; k < start; ++k) order.push_back(k);
    return order;
}

std::vector<std::vector<CellPos>> HoldingLayout::PiecesInHoldingOrder(
    const std::vector<std::vector<CellPos>>& levelPieces, const std::vector<std::vector<CellPos>>& obstaclePieces,
    int levelIndex, bool rotatePack) {
    const int n = static_cast<int>(levelPieces.size());
    std::vector<std::vector<CellPos>> ordered;
    for (int k : HoldingOrder(n, static_cast<int>(obstaclePieces.size()), levelIndex)) {
        if (k >= n) {
            ordered.push_back(obstaclePieces[static_cast<std::size_t>(k - n)]);
            continue;
        }
        const auto& cells = levelPieces[static_cast<std::size_t>(k)];
        // Multiplied in 64 bits so that a large level index cannot overflow. Level 5, piece 4
        // gives 20 % 6 = 2 turns.
        const int turns = static_cast<int>((static_cast<long long>(levelIndex) * k) % 6);
        ordered.push_back(rotatePack && turns != 0 ? HexGeometry::RotateCells(cells, turns) : cells);
    }
    return ordered;
}

bool HoldingLayout::AllPiecesFit(const std::vector<std::vector<CellPos>>& levelPieces,
                                 const std::vector<std::vector<CellPos>>& obstaclePieces, int levelIndex,
                                 bool rotatePack) {
    const auto homes = LayOut(PiecesInHoldingOrder(levelPieces, obstaclePieces, levelIndex, rotatePack), WIDTH,
                              HeightFor(rotatePack));
    // With no pieces at all this is true.
    return std::all_of(homes.begin(), homes.end(), [](const auto& home) { return home.has_value(); });
}
