#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/CellPos.h"
#include "level/LevelData.h"

// Searches the ways a level's own pieces can all be dropped on its board, with the board's rules
// (free cells only, no overlap; turns only where the pack lets pieces turn), independent of how
// the level was made. Pieces of the same form are interchangeable, so two fillings that differ
// only by swapping them count once. The search fills the first free cell in reading order each
// time; a board with more free cells than the pieces need leaves cells empty along the way.
//
//   BoardSolver::Result r = BoardSolver::Solve(level, {.allowTurns = rotatePack});
//   if (r.solutions == 0) ...;  // unsolvable
//   printf("%.2f", r.difficulty);
class BoardSolver {
public:
    struct Options {
        // Stop counting at this many solutions.
        std::uint64_t maxSolutions = 64;
        // Stop searching after this many placements tried (the answer is then a lower bound).
        std::uint64_t maxNodes = 20'000'000;
        // Pieces may be turned (rotate packs).
        bool allowTurns = false;
    };

    // Where one piece lies in a solution: its Anchor's board cell after turns sixth-turns from the
    // level text's orientation.
    struct Placement {
        CellPos anchor;
        int turns = 0;
        [[nodiscard]] bool operator==(const Placement&) const = default;
    };

    struct Result {
        // Distinct fillings found, at most maxSolutions.
        std::uint64_t solutions = 0;
        // Placements tried that fitted (search nodes).
        std::uint64_t nodes = 0;
        // The search ran to its end (neither cap was reached).
        bool complete = false;
        // The first solution found, by piece number (empty when there is none).
        std::vector<Placement> first;
        // Effort per solution: log2(1 + nodes / max(1, solutions)). 0 for an unsolvable level.
        double difficulty = 0.0;
    };

    // An unparseable level, or one without pieces, answers no solutions.
    [[nodiscard]] static Result Solve(const LevelData& level, const Options& options);
    [[nodiscard]] static Result Solve(const LevelData& level) { return Solve(level, Options{}); }
    [[nodiscard]] static Result Solve(const std::string& levelText, const Options& options);

    [[nodiscard]] static double Difficulty(std::uint64_t nodes, std::uint64_t solutions);
    // The mean difficulty of each run of groupSize consecutive levels (the last run may be shorter).
    [[nodiscard]] static std::vector<double> Curve(const std::vector<double>& byLevel, int groupSize = 10);
    // The largest fall from one group's mean to the next (0 when the curve never falls).
    [[nodiscard]] static double LargestFall(const std::vector<double>& curve);
};
