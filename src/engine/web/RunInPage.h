#pragma once

namespace engine {

class App;

// The app the page's frame loop runs (RunAppWindowed in the browser), or none before it starts
// and after it ends.
[[nodiscard]] App* PageApp();
// The mean time of the page's last 60 frames in microseconds (0 before the first).
[[nodiscard]] double PageFrameMicros();

}  // namespace engine
