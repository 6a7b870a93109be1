#pragma once

#include <ostream>
#include <string>

// Grades every level of a game-table file (rows of gid, pid, lid, map_data) with the board solver,
// independent of how the levels were made. Prints one line per level,
//   pack 1 level 7: solutions 3 nodes 41 difficulty 3.83
// with ">=" before a count whose cap was reached, then one line per pack with its difficulty
// curve (the mean of each ten levels) and the largest fall between consecutive tens.
//
// `levelsFile` empty means content/levels/levels.json. Pieces may turn in the packs of the rotate
// bundle, read from `packTable` (empty: tables/pack.json beside the levels folder).
// With `plotFile` set, the packs' curves are also drawn into that SVG file (DifficultyPlot.h).
// Returns 0 when every level has a solution, 1 when one has none or a file cannot be read or written.
int RunGrade(const std::string& levelsFile, const std::string& packTable, std::ostream& out,
             std::ostream& err, const std::string& plotFile = "");
