#pragma once

namespace engine {
class App;
}

namespace engine::art {

// Registers the drawn sprites and the synthesised sounds with an application. What the app
// already holds is left as it is, so calling it twice costs nothing more.
void LoadInto(engine::App& app);

}  // namespace engine::art
