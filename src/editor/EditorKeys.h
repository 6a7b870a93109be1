#pragma once

#include <functional>

namespace engine {
class Input;
}

// The editor's keyboard shortcuts as one frame sees them, taken from the engine's key presses
// (the window backend queues Shift and Ctrl with the key they modify); tests may install their
// own reader.
struct EditorKeys {
    bool shiftHeld = false;     // Shift went with this frame's key
    bool spacePressed = false;  // went down this frame
    bool undoPressed = false;   // Ctrl+Z went down this frame
    bool redoPressed = false;   // Ctrl+Y (or Ctrl+Shift+Z) went down this frame

    using Reader = std::function<EditorKeys()>;
    // This frame's shortcuts in the given input.
    [[nodiscard]] static EditorKeys FromInput(const engine::Input& input);
    // Reads the running app's input each frame.
    [[nodiscard]] static Reader InputReader();
};
