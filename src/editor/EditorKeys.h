#pragma once

#include <functional>

// The editor's keyboard shortcuts as one frame sees them. The engine's input reports the device
// back key (Escape) only, so the desktop reader asks the window's keyboard state directly;
// tests install their own reader.
struct EditorKeys {
    bool shiftHeld = false;   // left Shift
    bool spacePressed = false;  // went down this frame
    bool undoPressed = false;   // Ctrl+Z went down this frame
    bool redoPressed = false;   // Ctrl+Y (or Ctrl+Shift+Z) went down this frame

    using Reader = std::function<EditorKeys()>;
    // Reads the desktop keyboard; all false when there is no window.
    [[nodiscard]] static Reader DesktopReader();
};
