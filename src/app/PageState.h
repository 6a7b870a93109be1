#pragma once

#include <nlohmann/json.hpp>

namespace engine {
class App;
}

// What the app shows, for a script driving the browser build: the current screen, the popup on
// top, every button, text and piece drawn (in window pixels, as the layout report reads them),
// and for a level on screen each piece's home spot, its first tile and the board cell its
// solution puts that tile on. A driver waits for states and presses at these points, as a
// player would, instead of guessing at times.
namespace PageState {

[[nodiscard]] nlohmann::ordered_json Collect(engine::App& app);

}  // namespace PageState
