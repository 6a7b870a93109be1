/*
 * Routes one SDL event per Handle call. Pointer, wheel, key and text events are queued on the
 * world, pausing and resuming call the world at once, and quitting, resizing and exposure go back
 * to the caller in WindowChange. The finger map is what carries over between calls: a finger's
 * down event creates its entry, its moves look the number up, and its up event frees the number.
 * Events therefore have to be handled in the order SDL delivers them.
 */
#include "engine/sdl/SdlInput.h"

#include <optional>

#include "engine/PointerEvent.h"
#include "engine/World.h"

namespace engine {

namespace {

// The keys the game knows; nothing for the others.
std::optional<Key> KeyOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_r: return Key::R;
        case SDLK_z: return Key::Z;
        case SDLK_y: return Key::Y;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_TAB: return Key::Tab;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        default: return std::nullopt;
    }
}

}  // namespace

SdlInput::WindowChange SdlInput::Handle(const SDL_Event& ev) {
    WindowChange change;
    switch (ev.type) {
        case SDL_QUIT:
            change.quit = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            world.AppPause();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            world.AppResume();
            break;
        case SDL_WINDOWEVENT:
            HandleWindow(ev.window, change);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID. They are dropped
            // because the finger events already cover them, and one touch would otherwise act as
            // two pointers.
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                PushPointer(ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp,
                            MOUSE_POINTER_ID, ev.button.x, ev.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which != SDL_TOUCH_MOUSEID)
                PushPointer(InputEvent::Type::PointerMove, MOUSE_POINTER_ID, ev.motion.x, ev.motion.y);
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            // The scroll is placed at the mouse position SDL holds now, as the place where the
            // wheel acts.
            SDL_GetMouseState(&mx, &my);
            InputEvent e;
            e.type = InputEvent::Type::Scroll;
            e.position = {static_cast<float>(mx), static_cast<float>(my)};
            e.scroll = {ev.wheel.preciseX, ev.wheel.preciseY};
            world.QueueInput(std::move(e));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(ev);
            break;
        case SDL_KEYDOWN:
            HandleKey(ev.key);
            break;
        case SDL_TEXTINPUT: {
            InputEvent e;
            e.type = InputEvent::Type::TextInput;
            e.text = ev.text.text;
            world.QueueInput(std::move(e));
            break;
        }
        default:
            break;
    }
    return change;
}

void SdlInput::HandleWindow(const SDL_WindowEvent& ev, WindowChange& change) {
    switch (ev.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            change.resized = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
            change.exposed = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            world.AppPause();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // A restored window needs its picture again as well as a running app, so this case
            // does both.
            change.exposed = true;
            world.AppResume();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            world.AppResume();
            break;
        default:
            break;
    }
}

void SdlInput::HandleFinger(const SDL_Event& ev) {
    // SDL gives finger positions as fractions of the window, so they are scaled to window pixels:
    // 0.5 across a 450 wide window becomes 225.
    const int w = world.GetCanvas().WindowWidth(), h = world.GetCanvas().WindowHeight();
    // Only a down event may create a number. A move or an up for an unknown finger gets a negative
    // one and is ignored.
    const int id = FingerIndex(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
    if (id < 0) return;
    const auto type = ev.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                      : ev.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                : InputEvent::Type::PointerMove;
    PushPointer(type, id, ev.tfinger.x * w, ev.tfinger.y * h);
    // The number is freed after the up event is queued with it, so the next finger down can take
    // it.
    if (ev.type == SDL_FINGERUP) fingers.erase(ev.tfinger.fingerId);
}

void SdlInput::HandleKey(const SDL_KeyboardEvent& ev) {
    const SDL_Keycode sym = ev.keysym.sym;
    // A held key repeats for moving a piece, not for a drop, an undo or a redo.
    if (ev.repeat && (sym == SDLK_SPACE || sym == SDLK_z || sym == SDLK_y)) return;
    // Shift and Ctrl travel as key events in the same frame as the key they change.
    const bool modifierKey = sym == SDLK_LSHIFT || sym == SDLK_RSHIFT || sym == SDLK_LCTRL || sym == SDLK_RCTRL;
    // The modifier goes into the queue ahead of its key, so Ctrl+Z arrives as Ctrl, then Z.
    // Pressing Shift or Ctrl alone queues nothing, since KeyOf does not know them either.
    if (!modifierKey) {
        if (ev.keysym.mod & KMOD_SHIFT) PushKey(Key::Shift);
        if (ev.keysym.mod & KMOD_CTRL) PushKey(Key::Ctrl);
    }
    if (const auto key = KeyOf(sym)) PushKey(*key);
}

void SdlInput::PushPointer(InputEvent::Type type, int id, float x, float y) {
    InputEvent e;
    e.type = type;
    e.pointerId = id;
    e.position = {x, y};
    world.QueueInput(std::move(e));
}

void SdlInput::PushKey(Key key) {
    world.QueueInput(InputEvent::KeyDown(key));
}

int SdlInput::FingerIndex(SDL_FingerID finger, bool create) {
    if (auto it = fingers.find(finger); it != fingers.end()) return it->second;
    if (!create) return -2;
    int id = 0;
    // Tries 0, 1, 2 and so on until no finger holds the number. With 0 and 2 taken, 0 fails and 1
    // is returned; the break leaves before id is raised again.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (const auto& [k, v] : fingers)
            if (v == id) taken = true;
        if (!taken) break;
    }
    fingers[finger] = id;
    return id;
}

}  // namespace engine
