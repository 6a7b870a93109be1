#pragma once

namespace engine {

class App;

// The app the page's frame loop runs (RunAppWindowed in the browser), or none before it starts
// and after it ends.
[[nodiscard]] App* PageApp();

}  // namespace engine
