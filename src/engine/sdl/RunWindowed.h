#pragma once

#include <functional>
#include <string>

namespace engine {

class App;

struct WindowOptions {
    int width = 450;
    int height = 800;
    std::string title = "Tessara";
    int framesPerSecond = 60;
    bool vsync = true;
    // Called once a frame after the world's frame, before drawing.
    std::function<void()> onFrame;
    // Called after each frame that was drawn and presented (frames that would look the same as
    // the one on screen are not drawn).
    std::function<void()> onPresent;
};

// Opens a resizable window, runs the frame loop until the app quits or the window closes, and
// answers the exit code (non-zero when no window could be opened). Mouse and touch become pointer
// events; Escape and the Android back key the back key; minimising or losing focus pauses the
// app and restoring resumes it.
int RunWindowed(App& app, const WindowOptions& options = {});

}  // namespace engine
