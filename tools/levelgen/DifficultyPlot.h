#pragma once

#include <map>
#include <string>
#include <vector>

// A picture of the packs' difficulty curves for level makers: an SVG chart with one line a pack
// (level number across, difficulty up) and the mean of each ten levels marked on it, so a pack
// whose curve falls back shows at a glance.
//
//   std::map<int, std::vector<double>> byPack = {{1, {1.0, 1.6, 2.2}}};
//   std::string svg = DifficultySvg(byPack);
[[nodiscard]] std::string DifficultySvg(const std::map<int, std::vector<double>>& byPack);
