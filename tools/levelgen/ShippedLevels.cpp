#include "ShippedLevels.h"

#include <algorithm>
#include <map>

#include "generator/GeneratorLevelText.h"

bool ShippedLevels::Repeats(const BoardTypes& grid) const {
    if (shipped.count(KeyOf(grid))) return true;
    const Look look = LookOf(grid);
    return look == previous || look == avoided;
}

ShippedLevels ShippedLevels::WithoutPrevious() const {
    ShippedLevels copy = *this;
    copy.previous.reset();
    return copy;
}

void ShippedLevels::Add(const BoardTypes& grid) {
    shipped.insert(KeyOf(grid));
    previous = LookOf(grid);
    avoided.reset();
}

// The level text with the pieces numbered in reading order, so two cuts that differ only in the
// numbers of their pieces give the same key.
std::string ShippedLevels::KeyOf(const BoardTypes& grid) {
    BoardTypes renumbered = grid;
    std::map<int, int> numbers;
    for (auto& row : renumbered)
        for (int& code : row)
            if (code >= 2)
                code = numbers.try_emplace(code, static_cast<int>(numbers.size()) + 2).first->second;
    return GeneratorLevelText(renumbered);
}

ShippedLevels::Look ShippedLevels::LookOf(const BoardTypes& grid) {
    Look look{grid, {}};
    std::map<int, int> cells;  // by piece code
    for (auto& row : look.outline)
        for (int& code : row)
            if (code >= 2) {
                ++cells[code];
                code = 2;
            }
    for (const auto& [code, count] : cells) look.sizes.push_back(count);
    std::sort(look.sizes.begin(), look.sizes.end());
    return look;
}
