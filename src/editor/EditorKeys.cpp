#include "editor/EditorKeys.h"

#include <SDL.h>

EditorKeys::Reader EditorKeys::DesktopReader() {
    // Edges are found against the previous frame's state, kept by the reader itself.
    struct Previous {
        bool space = false;
        bool z = false;
        bool y = false;
    };
    return [previous = Previous{}]() mutable {
        EditorKeys keys;
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return keys;
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        if (!state) return keys;
        auto down = [&](SDL_Scancode code) { return code < count && state[code] != 0; };
        const bool ctrl = down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL);
        keys.shiftHeld = down(SDL_SCANCODE_LSHIFT);
        const bool space = down(SDL_SCANCODE_SPACE);
        const bool z = ctrl && down(SDL_SCANCODE_Z);
        const bool y = ctrl && down(SDL_SCANCODE_Y);
        keys.spacePressed = space && !previous.space;
        const bool shiftZ = z && (down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT));
        keys.undoPressed = z && !previous.z && !shiftZ;
        keys.redoPressed = (y && !previous.y) || (shiftZ && !previous.z);
        previous = {space, z, y};
        return keys;
    };
}
