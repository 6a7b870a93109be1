#pragma once

#include <SDL.h>

#include <map>

#include "engine/Input.h"

namespace engine {

class World;

// Turns SDL's events into the world's input: the mouse and each finger become pointers (fingers
// numbered from 0, the lowest free number first), the keys the game knows become key events,
// typed text becomes text input; the window's own events pause and resume the app or are
// reported back for the frame loop.
class SdlInput {
public:
    // What the frame loop must do about the window after an event.
    struct WindowChange {
        bool quit = false;
        bool resized = false;
        bool exposed = false;
    };

    explicit SdlInput(World& target) : world(target) {}
    WindowChange Handle(const SDL_Event& ev);

private:
    void HandleWindow(const SDL_WindowEvent& ev, WindowChange& change);
    void HandleFinger(const SDL_Event& ev);
    void HandleKey(const SDL_KeyboardEvent& ev);
    void PushPointer(InputEvent::Type type, int id, float x, float y);
    void PushKey(Key key);
    // The pointer number of a finger; negative for a finger that never went down.
    int FingerIndex(SDL_FingerID finger, bool create);

    World& world;
    std::map<SDL_FingerID, int> fingers;
};

}  // namespace engine
