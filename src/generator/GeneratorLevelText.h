#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "level/CellPos.h"

// Level text of a generated grid: row count, column count, then the cell codes row by row.
inline std::string GeneratorLevelText(const std::vector<std::vector<int>>& grid) {
    std::string text = std::to_string(grid.size()) + "," + std::to_string(grid.empty() ? 0 : grid[0].size());
    for (const auto& row : grid)
        for (int code : row) text += "," + std::to_string(code);
    return text;
}

// Keeps pieces 0 ... keep - 1 of a generated grid as obstacle pieces; every other piece's
// cells become uncovered (-1). Blank and block cells stay.
inline std::vector<std::vector<int>> GeneratorKeepPieces(std::vector<std::vector<int>> grid, int keep) {
    for (auto& row : grid)
        for (int& code : row)
            if (code > keep + 1) code = -1;
    return grid;
}

// The pieces of a grid of level-text codes by number (code 2 is piece 0), each in reading order.
inline std::vector<std::vector<CellPos>> GeneratorPiecesOfGrid(const std::vector<std::vector<int>>& grid) {
    std::vector<std::vector<CellPos>> pieces;
    for (std::size_t y = 0; y < grid.size(); ++y)
        for (std::size_t x = 0; x < grid[y].size(); ++x) {
            const int code = grid[y][x];
            if (code < 2) continue;
            if (pieces.size() < static_cast<std::size_t>(code - 1))
                pieces.resize(static_cast<std::size_t>(code - 1));
            pieces[static_cast<std::size_t>(code - 2)].emplace_back(static_cast<int>(x), static_cast<int>(y));
        }
    return pieces;
}
