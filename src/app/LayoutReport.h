#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Vec2.h"

namespace engine {
class App;
class HeadlessRunner;
class Node;
class World;
}  // namespace engine

// Where every screen, popup and level of the game draws its texts, buttons, icons, counters and
// resting pieces, in window pixels, and the rules a finished layout keeps: within a view no two
// items overlap unless one lies wholly inside the other, every item lies inside the window's drawn
// area, and every text fits its box. Items are read from the frame's draw list, so a hidden or
// clipped part counts as a player sees it.
class LayoutReport {
public:
    struct Item {
        std::string id;    // the node's path under the view's root
        std::string kind;  // "text", "button", "icon", "piece" or "counter"
        engine::RectF rect{};  // window pixels, x and y at the top left
        std::string text;
        bool fits = true;
        // A piece's tiles: two pieces, or a piece and anything else, meet only where tiles do.
        std::vector<engine::RectF> tiles;
    };
    struct View {
        std::string view;
        std::vector<Item> items;
    };
    struct Report {
        int width = 0;
        int height = 0;
        engine::RectF drawn{};  // the canvas' area in the window
        std::vector<View> views;
    };
    struct Options {
        // Levels are reported one view each; false leaves them out.
        bool levels = true;
        // When set, a picture of every screen and popup, and of the first level of each pack,
        // goes into this folder as "<view>.png".
        std::optional<std::filesystem::path> pictures;
    };

    // Walks a started app (offline, on a data folder of its own) through the home screen, the
    // bundle and level lists, every registered popup and every shipped level, at the runner's
    // window size. Leaves the app on the home screen.
    [[nodiscard]] static Report Collect(engine::App& app, engine::HeadlessRunner& runner, const Options& options);
    // The items the current frame draws under the given roots.
    [[nodiscard]] static View Capture(const std::string& name, const engine::World& world,
                                      const std::vector<const engine::Node*>& roots);
    // One line per broken rule ("<view>: <what>"), empty for a sound layout.
    [[nodiscard]] static std::vector<std::string> Problems(const Report& report);
    [[nodiscard]] static std::vector<std::string> Problems(const View& view, engine::RectF drawn);
    [[nodiscard]] static nlohmann::ordered_json ToJson(const Report& report);

    // The program mode: answers the exit code; the problems go to stderr.
    static int Run(engine::App& app, int width, int height, const std::filesystem::path& file,
                   const Options& options);
};
