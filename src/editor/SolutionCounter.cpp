#include "editor/SolutionCounter.h"

#include <vector>

#include "board/BoardState.h"

namespace {

struct Search {
    int width = 0;
    std::vector<char> coverable;  // per cell
    std::vector<char> covered;
    // Per piece, its placements as lists of cell indices.
    std::vector<std::vector<std::vector<int>>> placements;
    std::vector<char> used;
    int cap = 0;
    long long stepsLeft = 0;
    SolutionCounter::Result result;

    [[nodiscard]] int FirstOpen() const {
        for (std::size_t i = 0; i < covered.size(); ++i)
            if (coverable[i] && !covered[i]) return static_cast<int>(i);
        return -1;
    }

    void Run() {
        if (result.solutions >= cap || stepsLeft <= 0) {
            result.complete = false;
            return;
        }
        const int open = FirstOpen();
        if (open < 0) {
            ++result.solutions;
            return;
        }
        for (std::size_t p = 0; p < placements.size(); ++p) {
            if (used[p]) continue;
            for (const auto& cells : placements[p]) {
                bool coversOpen = false;
                bool fits = true;
                for (int c : cells) {
                    coversOpen = coversOpen || c == open;
                    fits = fits && !covered[static_cast<std::size_t>(c)];
                }
                if (!coversOpen || !fits) continue;
                if (--stepsLeft <= 0) {
                    result.complete = false;
                    return;
                }
                for (int c : cells) covered[static_cast<std::size_t>(c)] = 1;
                used[p] = 1;
                Run();
                used[p] = 0;
                for (int c : cells) covered[static_cast<std::size_t>(c)] = 0;
                if (!result.complete) return;
            }
        }
    }
};

}  // namespace

SolutionCounter::Result SolutionCounter::Count(const LevelData& level, int cap, long long stepLimit) {
    Result none;
    none.solutions = 0;
    if (!level.IsValid() || level.Shapes().empty()) return none;
    BoardState board(level, nullptr);
    const int w = board.Width();
    const int h = board.Height();
    Search s;
    s.width = w;
    s.cap = cap;
    s.stepsLeft = stepLimit;
    s.coverable.assign(static_cast<std::size_t>(w * h), 0);
    s.covered.assign(s.coverable.size(), 0);
    int coverableCount = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (board.TypeAt({x, y}) == LevelData::CellType::Normal) {
                s.coverable[static_cast<std::size_t>(y * w + x)] = 1;
                ++coverableCount;
            }
    int pieceCells = 0;
    for (const auto& piece : board.Pieces()) {
        pieceCells += static_cast<int>(piece.cells.size());
        std::vector<std::vector<int>> options;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto cells = board.CellsAt(piece.index, {x, y});
                if (!cells) continue;
                std::vector<int> indices;
                bool ok = true;
                for (const auto& c : *cells) {
                    ok = ok && board.TypeAt(c) == LevelData::CellType::Normal;
                    indices.push_back(c.y * w + c.x);
                }
                if (ok) options.push_back(std::move(indices));
            }
        s.placements.push_back(std::move(options));
    }
    // Pieces that cannot fill the board exactly have no way at all.
    if (pieceCells != coverableCount) return none;
    s.used.assign(s.placements.size(), 0);
    s.Run();
    return s.result;
}
