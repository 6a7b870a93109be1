#pragma once

#include <functional>
#include <memory>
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

// What runs once the app's window is closed: it is given the app and the window's exit code and
// answers the program's.
using WindowEnd = std::function<int(App& app, int windowCode)>;

// Runs the app in its window, then onEnd, then ends the app (what onEnd holds is let go after
// the app). On the desktop this is RunWindowed followed by
// onEnd, and answers onEnd's code. In the browser the page's frame loop takes the app over and
// this returns 0 at once (1 when no canvas could be drawn on); onEnd runs when the app quits. So
// nothing after the call may count on the run having ended, and nothing it captures may live on
// the caller's stack.
int RunAppWindowed(std::unique_ptr<App> app, WindowOptions options, WindowEnd onEnd = {});

}  // namespace engine
