/*
 * Draws the chart as SVG text, built up piece by piece in one string. DifficultySvg first finds
 * the longest pack and the highest difficulty, so that one Scale serves the axes and every pack's
 * line and the curves can be compared. Axes is added before the packs because SVG paints in
 * document order, which keeps the grid lines beneath the curves. PackLine then adds a pack's
 * curve, its mean dots and its legend entry as one group.
 */
#include "DifficultyPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level/BoardSolver.h"

namespace {

constexpr double WIDTH = 960;
constexpr double HEIGHT = 540;
constexpr double LEFT = 60;
constexpr double RIGHT = 150;  // room for the legend
constexpr double TOP = 40;
constexpr double BOTTOM = 50;
constexpr int GROUP = 10;

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Evenly spread hues, dark enough to read on white.
std::string Colour(std::size_t index, std::size_t count) {
    // Divides by the count, not the count less one, so the last hue does not come round to the
    // first: three packs get 0, 120 and 240.
    const double hue = count > 0 ? 360.0 * static_cast<double>(index) / static_cast<double>(count) : 0.0;
    return "hsl(" + Num(hue) + ",70%,40%)";
}

// Maps levels and difficulties to picture coordinates. Both limits start at 1 and are only ever
// raised, so Y does not divide by zero even when no pack has data.
struct Scale {
    double maxLevel = 1;
    double maxDifficulty = 1;
    [[nodiscard]] double X(double level) const {
        // Level 1 sits on the left axis and the last level at 810, the right end. With 11 levels,
        // level 6 lands at 60 + 5 / 10 * 750 = 435. The inner max covers packs of a single level,
        // where the span would be 0.
        return LEFT + (level - 1) / std::max(1.0, maxLevel - 1) * (WIDTH - LEFT - RIGHT);
    }
    [[nodiscard]] double Y(double difficulty) const {
        // SVG counts y downward, so the value is taken off the base line: difficulty 0 is at 490
        // and the maximum at 40.
        return HEIGHT - BOTTOM - difficulty / maxDifficulty * (HEIGHT - TOP - BOTTOM);
    }
};

std::string Axes(const Scale& s) {
    std::string out;
    const std::string x0 = Num(LEFT), x1 = Num(WIDTH - RIGHT), y0 = Num(HEIGHT - BOTTOM), y1 = Num(TOP);
    out += "<line x1=\"" + x0 + "\" y1=\"" + y0 + "\" x2=\"" + x1 + "\" y2=\"" + y0 + "\" stroke=\"#333\"/>\n";
    out += "<line x1=\"" + x0 + "\" y1=\"" + y0 + "\" x2=\"" + x0 + "\" y2=\"" + y1 + "\" stroke=\"#333\"/>\n";
    // Labels fall on the first level of each ten: 1, 11, 21 and so on, matching the groups the
    // mean dots stand for.
    for (int level = 1; level <= static_cast<int>(s.maxLevel); level += GROUP) {
        const std::string x = Num(s.X(level));
        out += "<text x=\"" + x + "\" y=\"" + Num(HEIGHT - BOTTOM + 18) + "\" font-size=\"12\" text-anchor=\"middle\">" +
               std::to_string(level) + "</text>\n";
    }
    for (int d = 0; d <= static_cast<int>(std::ceil(s.maxDifficulty)); ++d) {
        const std::string y = Num(s.Y(d));
        out += "<line x1=\"" + x0 + "\" y1=\"" + y + "\" x2=\"" + x1 + "\" y2=\"" + y + "\" stroke=\"#ddd\"/>\n";
        out += "<text x=\"" + Num(LEFT - 8) + "\" y=\"" + Num(s.Y(d) + 4) +
               "\" font-size=\"12\" text-anchor=\"end\">" + std::to_string(d) + "</text>\n";
    }
    out += "<text x=\"" + Num((LEFT + WIDTH - RIGHT) / 2) + "\" y=\"" + Num(HEIGHT - 12) +
           "\" font-size=\"13\" text-anchor=\"middle\">level</text>\n";
    out += "<text x=\"16\" y=\"" + Num((TOP + HEIGHT - BOTTOM) / 2) + "\" font-size=\"13\" transform=\"rotate(-90 16 " +
           Num((TOP + HEIGHT - BOTTOM) / 2) + ")\" text-anchor=\"middle\">difficulty</text>\n";
    return out;
}

// The level number is the position in `difficulty` plus one, so a caller that leaves out a level
// shifts the later ones to the left. `row` counts the packs drawn so far and sets only the height
// of the legend entry.
std::string PackLine(int pid, const std::vector<double>& difficulty, const Scale& s, const std::string& colour,
                     std::size_t row) {
    std::string out = "<g class=\"pack\" data-pack=\"" + std::to_string(pid) + "\">\n<polyline fill=\"none\" stroke=\"" +
                      colour + "\" stroke-width=\"1.5\" points=\"";
    for (std::size_t i = 0; i < difficulty.size(); ++i) {
        if (i > 0) out += ' ';
        out += Num(s.X(static_cast<double>(i + 1))) + "," + Num(s.Y(difficulty[i]));
    }
    out += "\"/>\n";
    // Each ten levels' mean, at the middle of its ten.
    const auto means = BoardSolver::Curve(difficulty, GROUP);
    for (std::size_t g = 0; g < means.size(); ++g) {
        const double first = static_cast<double>(g * GROUP + 1);
        // The last group may be short. With 25 levels the third runs from 21 to 25, so its dot
        // stands at 23 and not at 25.5.
        const double last = std::min<double>(static_cast<double>((g + 1) * GROUP), static_cast<double>(difficulty.size()));
        out += "<circle class=\"mean\" cx=\"" + Num(s.X((first + last) / 2)) + "\" cy=\"" + Num(s.Y(means[g])) +
               "\" r=\"4\" fill=\"" + colour + "\"><title>pack " + std::to_string(pid) + " levels " +
               std::to_string(static_cast<int>(first)) + "-" + std::to_string(static_cast<int>(last)) + ": " +
               Num(means[g]) + "</title></circle>\n";
    }
    const double legendY = TOP + 18.0 * static_cast<double>(row);
    out += "<line x1=\"" + Num(WIDTH - RIGHT + 16) + "\" y1=\"" + Num(legendY) + "\" x2=\"" + Num(WIDTH - RIGHT + 40) +
           "\" y2=\"" + Num(legendY) + "\" stroke=\"" + colour + "\" stroke-width=\"3\"/>\n";
    out += "<text x=\"" + Num(WIDTH - RIGHT + 46) + "\" y=\"" + Num(legendY + 4) + "\" font-size=\"13\">pack " +
           std::to_string(pid) + "</text>\n</g>\n";
    return out;
}

}  // namespace

std::string DifficultySvg(const std::map<int, std::vector<double>>& byPack) {
    Scale s;
    for (const auto& [pid, difficulty] : byPack) {
        s.maxLevel = std::max(s.maxLevel, static_cast<double>(difficulty.size()));
        for (double d : difficulty) s.maxDifficulty = std::max(s.maxDifficulty, d);
    }
    // Rounded up to a whole number so that the topmost grid line falls exactly on the upper edge:
    // a highest difficulty of 3.2 gives an axis up to 4.
    s.maxDifficulty = std::ceil(s.maxDifficulty);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(WIDTH) + "\" height=\"" +
                      Num(HEIGHT) + "\" viewBox=\"0 0 " + Num(WIDTH) + " " + Num(HEIGHT) + "\" font-family=\"sans-serif\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out += "<text x=\"" + Num(LEFT) + "\" y=\"24\" font-size=\"16\">Difficulty by level (dots: the mean of each ten)</text>\n";
    out += Axes(s);
    std::size_t row = 0;
    // The map yields packs by rising id, so the order of the legend and the colours does not
    // depend on the order in which packs were added. An empty map leaves just the axes and the
    // title.
    for (const auto& [pid, difficulty] : byPack) {
        out += PackLine(pid, difficulty, s, Colour(row, byPack.size()), row);
        ++row;
    }
    out += "</svg>\n";
    return out;
}
