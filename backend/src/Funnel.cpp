/*
 * Renders a list of funnel steps as a fixed-width text table or as a complete HTML page with an
 * inline SVG bar chart above a table. Both renderers walk the steps in the order given and take
 * their percentages from one helper, which measures against the first step in the list, so the
 * caller must pass the steps already in order. Nothing is kept between calls.
 */
#include "Funnel.h"

#include <algorithm>
#include <cstdio>

namespace backend {

namespace {
// The zero check avoids a division by zero. With 200 devices on the first step, 150 devices give
// 75.0; a later step with more devices than the first goes above 100.
double Share(const std::vector<FunnelStep>& steps, std::int64_t devices) {
    if (steps.empty() || steps.front().devices == 0) return 0.0;
    return 100.0 * static_cast<double>(devices) / static_cast<double>(steps.front().devices);
}
}  // namespace

std::string FunnelText(const std::vector<FunnelStep>& steps) {
    std::string out = "step  devices  share\n";
    char line[96];
    for (const auto& s : steps) {
        std::snprintf(line, sizeof line, "%4d  %7lld  %5.1f%%\n", s.step, static_cast<long long>(s.devices),
                      Share(steps, s.devices));
        out += line;
    }
    if (steps.empty()) out += "(no progress reported yet)\n";
    return out;
}

std::string FunnelHtml(const std::vector<FunnelStep>& steps) {
    constexpr int BAR_HEIGHT = 22, GAP = 6, WIDTH = 480, LABEL = 70;
    // Starting at 1 keeps the division for the bar width defined when every count is zero.
    std::int64_t top = 1;
    for (const auto& s : steps) top = std::max(top, s.devices);
    int height = static_cast<int>(steps.size()) * (BAR_HEIGHT + GAP) + GAP;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(LABEL + WIDTH + 120) +
                      "\" height=\"" + std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"13\">";
    char buf[320];
    int y = GAP;
    for (const auto& s : steps) {
        // Bars scale to the largest count, while the percentages refer to the first step: with a
        // top of 200, 150 devices give 480 * 150 / 200 = 360 pixels.
        int w = static_cast<int>(static_cast<double>(WIDTH) * static_cast<double>(s.devices) / static_cast<double>(top));
        std::snprintf(buf, sizeof buf,
                      "<text x=\"0\" y=\"%d\">step %d</text><rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                      "fill=\"#3a7bd5\"/><text x=\"%d\" y=\"%d\">%lld (%.1f%%)</text>",
                      y + 16, s.step, LABEL, y, std::max(w, 1), BAR_HEIGHT, LABEL + w + 6, y + 16,
                      static_cast<long long>(s.devices), Share(steps, s.devices));
        svg += buf;
        y += BAR_HEIGHT + GAP;
    }
    svg += "</svg>";
    std::string table = "<table><tr><th>step</th><th>devices</th><th>share</th></tr>";
    for (const auto& s : steps) {
        std::snprintf(buf, sizeof buf, "<tr><td>%d</td><td>%lld</td><td>%.1f%%</td></tr>", s.step,
                      static_cast<long long>(s.devices), Share(steps, s.devices));
        table += buf;
    }
    table += "</table>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Progress funnel</title>"
           "<style>body{font-family:sans-serif;margin:2em}td,th{padding:2px 10px;text-align:right}</style>"
           "</head><body><h1>Progress funnel</h1>" +
           (steps.empty() ? std::string("<p>No progress reported yet.</p>") : svg + table) + "</body></html>";
}

}  // namespace backend
