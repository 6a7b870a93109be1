/*
 * Renders progress counts as a plain text table or as an HTML page with SVG bars, the page also
 * charting activity per day. FunnelText and FunnelHtml both take their percentages from Share, so
 * the two outputs agree. FunnelHtml ends with DaysSection, which cuts the list of days and calls
 * DayChart once for devices and once for payments. Everything is built from the arguments into a
 * returned string, with no state kept between calls.
 */
#include "Funnel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "StoreClock.h"

namespace backend {

namespace {
// Percentage of the first entry's devices, so the order of steps matters: with 200 devices in the
// first and 50 in a later one, the later one gets 25.0. No steps, or a first step without devices,
// gives 0 instead of a division by zero.
double Share(const std::vector<FunnelStep>& steps, std::int64_t devices) {
    if (steps.empty() || steps.front().devices == 0) return 0.0;
    return 100.0 * static_cast<double>(devices) / static_cast<double>(steps.front().devices);
}
}  // namespace

std::string FunnelText(const std::vector<FunnelStep>& steps) {
    std::string out = "step  devices  share\n";
    char line[96];
    for (const auto& s : steps) {
        // The field widths 4, 7 and 5 match the column titles in the heading above; change them
        // together.
        std::snprintf(line, sizeof line, "%4d  %7lld  %5.1f%%\n", s.step, static_cast<long long>(s.devices),
                      Share(steps, s.devices));
        out += line;
    }
    if (steps.empty()) out += "(no progress reported yet)\n";
    return out;
}

namespace {

// Vertical bars, one per day, each stacked from the values given (with their colours and names).
std::string DayChart(const char* id, const std::vector<DayActivity>& days,
                     const std::vector<std::pair<const char*, std::int64_t DayActivity::*>>& parts,
                     const std::vector<const char*>& colours) {
    constexpr int HEIGHT = 160, BAR = 10, GAP = 2, BOTTOM = 18;
    // Starting at 1 keeps the division below defined when every day is zero.
    std::int64_t top = 1;
    for (const auto& d : days) {
        std::int64_t sum = 0;
        for (const auto& p : parts) sum += d.*(p.second);
        // The tallest day's whole stack sets the scale, so no stack rises above HEIGHT.
        top = std::max(top, sum);
    }
    // Each day takes 12 pixels: 30 days give 362. Up to 16 days would come to 194 or less and get
    // the minimum of 200, which leaves room for the date line.
    int width = std::max<int>(200, static_cast<int>(days.size()) * (BAR + GAP) + GAP);
    std::string svg = "<svg id=\"" + std::string(id) + "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(HEIGHT + BOTTOM) +
                      "\" font-family=\"sans-serif\" font-size=\"11\">";
    char buf[256];
    int x = GAP;
    for (const auto& d : days) {
        // The day is a day number, and DateText is given seconds, hence the 86400; the first ten
        // characters are kept as the date.
        std::string title = DateText(d.day * 86400).substr(0, 10) + ":";
        int y = HEIGHT;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::int64_t v = d.*(parts[i].second);
            // Added before the height check, so a value too small to draw still appears in the
            // hover text.
            title += " " + std::to_string(v) + " " + parts[i].first + (i + 1 < parts.size() ? "," : "");
            // Rounds down, so the parts together cannot exceed HEIGHT. With top 40, values 10 and
            // 20 give heights 40 and 80.
            int h = static_cast<int>(static_cast<double>(HEIGHT) * static_cast<double>(v) / static_cast<double>(top));
            if (h <= 0) continue;
            // SVG's y grows downwards, so each part moves y up by its height first; in that
            // example the rectangles start at 120 and then 40.
            y -= h;
            // Colours are matched to parts by index, so the caller must pass at least as many
            // colours as parts.
            std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>", x, y,
                          BAR, h, colours[i]);
            svg += buf;
        }
        // The day's numbers, shown on hover and read by tests and tools.
        std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"none\" "
                                      "pointer-events=\"all\"><title>", x, BAR, HEIGHT);
        // The title is joined outside buf, so its length is not bound by the buffer. This
        // rectangle comes after the bars and therefore lies on top of them to catch the pointer.
        svg += buf + title + "</title></rect>";
        x += BAR + GAP;
    }
    if (!days.empty())
        svg += "<text x=\"0\" y=\"" + std::to_string(HEIGHT + 14) + "\">" +
               DateText(days.front().day * 86400).substr(0, 10) + " … " + DateText(days.back().day * 86400).substr(0, 10) +
               "</text>";
    return svg + "</svg>";
}

std::string DaysSection(std::vector<DayActivity> days) {
    if (days.empty()) return "<p>No activity yet.</p>";
    // Drops entries from the front, so the list must run from oldest to newest for the latest days
    // to remain. The size check keeps the subtraction from going before begin().
    if (days.size() > DAYS_SHOWN) days.erase(days.begin(), days.end() - static_cast<std::ptrdiff_t>(DAYS_SHOWN));
    return "<h2>Devices per day</h2><p><span style=\"color:#3a7bd5\">■ new</span> "
           "<span style=\"color:#8fb3e8\">■ returning</span></p>" +
           DayChart("devices-per-day", days,
                    {{"new", &DayActivity::newDevices}, {"returning", &DayActivity::returningDevices}},
                    {"#3a7bd5", "#8fb3e8"}) +
           "<h2>Payments per day</h2>" +
           DayChart("payments-per-day", days, {{"payments", &DayActivity::payments}}, {"#2e9e5b"});
}

}  // namespace

std::string FunnelHtml(const std::vector<FunnelStep>& steps, const std::vector<DayActivity>& days) {
    constexpr int BAR_HEIGHT = 22, GAP = 6, WIDTH = 480, LABEL = 70;
    // Bars are scaled to the largest step, while the percentages refer to the first one; a later
    // step with more devices therefore shows over 100% without its bar growing past WIDTH.
    std::int64_t top = 1;
    for (const auto& s : steps) top = std::max(top, s.devices);
    int height = static_cast<int>(steps.size()) * (BAR_HEIGHT + GAP) + GAP;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(LABEL + WIDTH + 120) +
                      "\" height=\"" + std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"13\">";
    char buf[320];
    int y = GAP;
    for (const auto& s : steps) {
        int w = static_cast<int>(static_cast<double>(WIDTH) * static_cast<double>(s.devices) / static_cast<double>(top));
        // With a top of 200, 50 devices give a bar 120 wide and its label at x 196. A step with no
        // devices still gets a one-pixel bar.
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
    // Without steps the drawing and table built above are left out, but the days section is still
    // added.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Progress funnel</title>"
           "<style>body{font-family:sans-serif;margin:2em}td,th{padding:2px 10px;text-align:right}</style>"
           "</head><body><h1>Progress funnel</h1>" +
           (steps.empty() ? std::string("<p>No progress reported yet.</p>") : svg + table) + DaysSection(days) +
           "</body></html>";
}

}  // namespace backend
