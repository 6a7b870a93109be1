/*
 * Counts exact covers of a board by backtracking. Count lists where each piece fits, indexes those
 * placements by the cells they cover, then lets Run fill the first open cell, recurse and undo.
 * All of Run's state lives in one Search, so each level of the recursion must restore `covered`
 * and `used` before it returns.
 */
#include "editor/SolutionCounter.h"

#include <vector>

#include "board/BoardState.h"

namespace {

struct Search {
    std::vector<char> coverable;  // per cell
    std::vector<char> covered;
    // Per piece, its placements as lists of cell indices.
    std::vector<std::vector<std::vector<int>>> placements;
    // Per cell, the placements (piece, option) that cover it.
    std::vector<std::vector<std::pair<int, int>>> byCell;
    std::vector<char> used;
    int cap = 0;
    long long stepsLeft = 0;
    SolutionCounter::Result result;

    // Every cell before `from` is covered already: the search always covers the first open cell.
    [[nodiscard]] int FirstOpen(int from) const {
        for (auto i = static_cast<std::size_t>(from); i < covered.size(); ++i)
            if (coverable[i] && !covered[i]) return static_cast<int>(i);
        return -1;
    }

    // Branching only on placements that cover the first open cell reaches each arrangement once,
    // whatever order its pieces could be laid in. The cap is tested on entry: with cap 1, the
    // first solution leaves `complete` true unless another fitting placement is then tried.
    void Run(int from) {
        if (result.solutions >= cap || stepsLeft <= 0) {
            result.complete = false;
            return;
        }
        const int open = FirstOpen(from);
        if (open < 0) {
            ++result.solutions;
            return;
        }
        for (const auto& [piece, option] : byCell[static_cast<std::size_t>(open)]) {
            if (used[static_cast<std::size_t>(piece)]) continue;
            const auto& cells = placements[static_cast<std::size_t>(piece)][static_cast<std::size_t>(option)];
            bool fits = true;
            for (int c : cells) fits = fits && !covered[static_cast<std::size_t>(c)];
            if (!fits) continue;
            // Only placements that fit use up a step. The return comes before anything is marked,
            // so there is nothing to undo here.
            if (--stepsLeft <= 0) {
                result.complete = false;
                return;
            }
            for (int c : cells) covered[static_cast<std::size_t>(c)] = 1;
            used[static_cast<std::size_t>(piece)] = 1;
            Run(open + 1);
            // The undo comes before the `complete` test, so the marks are restored even when the
            // search is being cut short.
            used[static_cast<std::size_t>(piece)] = 0;
            for (int c : cells) covered[static_cast<std::size_t>(c)] = 0;
            if (!result.complete) return;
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
    s.cap = cap;
    s.stepsLeft = stepLimit;
    s.coverable.assign(static_cast<std::size_t>(w * h), 0);
    s.covered.assign(s.coverable.size(), 0);
    int coverableCount = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (board.TypeAt({x, y}) == LevelData::CellType::Normal) {
                // Cells are numbered row by row: on a board 5 wide, {2, 1} becomes 1 * 5 + 2 = 7.
                // `byCell` and the placements use the same numbers.
                s.coverable[static_cast<std::size_t>(y * w + x)] = 1;
                ++coverableCount;
            }
    // This total must equal the coverable cells, so a full board implies that every piece was used
    // and Run need not check it. Pieces totalling 11 cells on 12 coverable ones give 0 solutions.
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
        // Pushed even when empty, so that positions in `placements` and `used` stay in step with
        // the board's piece list.
        s.placements.push_back(std::move(options));
    }
    // Pieces that cannot fill the board exactly have no way at all.
    if (pieceCells != coverableCount) return none;
    s.byCell.assign(s.coverable.size(), {});
    for (std::size_t p = 0; p < s.placements.size(); ++p)
        for (std::size_t o = 0; o < s.placements[p].size(); ++o)
            for (int c : s.placements[p][o])
                s.byCell[static_cast<std::size_t>(c)].emplace_back(static_cast<int>(p), static_cast<int>(o));
    s.used.assign(s.placements.size(), 0);
    s.Run(0);
    return s.result;
}
