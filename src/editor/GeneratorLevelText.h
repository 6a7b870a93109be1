#pragma once

#include <string>
#include <vector>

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
