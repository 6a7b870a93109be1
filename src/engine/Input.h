#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Vec2.h"

namespace engine {

class Node;

// Shift and Ctrl are modifiers: a backend queues them as key events of their own just before the
// key they modify, in the same frame, so that a frame's presses say which chord was pressed.
enum class Key : std::uint8_t {
    Back,
    Enter,
    Backspace,
    Delete,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Space,
    R,
    Z,
    Y,
    Shift,
    Ctrl
};

// One raw input event, in screen pixels, as queued by a backend or a test.
struct InputEvent {
    enum class Type : std::uint8_t { PointerDown, PointerMove, PointerUp, Scroll, KeyDown, TextInput };
    Type type = Type::PointerDown;
    int pointerId = -1;
    Vec2 position{};
    Vec2 scroll{};
    Key key = Key::Back;
    std::string text;

    // A key press, for backends and tests.
    [[nodiscard]] static InputEvent KeyDown(Key key) {
        InputEvent e;
        e.type = Type::KeyDown;
        e.key = key;
        return e;
    }
};

// The input state of one world: pointers and keys, for polling by game code. Events themselves
// reach behaviours through the world's dispatch.
class Input {
public:
    struct Pointer {
        int id = -1;
        Vec2 position{};
        Vec2 pressPosition{};
        bool down = false;
        bool dragging = false;
        bool eligibleForClick = true;
        bool dragClaimed = false;  // a drag target was looked for already
        Weak<Node> pressOrigin;    // the node hit when it went down
        Weak<Node> pressTarget;
        Weak<Node> dragTarget;
        Weak<Node> hovered;
    };

    // Pointer state (null for a pointer never seen or released touch).
    [[nodiscard]] const Pointer* Find(int pointerId) const;
    [[nodiscard]] std::optional<Vec2> PointerPosition(int pointerId) const;
    [[nodiscard]] bool IsDown(int pointerId) const;
    // Any pointer went down / is held / went up during this frame's input.
    [[nodiscard]] bool AnyPressedThisFrame() const { return pressedThisFrame; }
    [[nodiscard]] bool AnyDown() const;
    [[nodiscard]] bool AnyReleasedThisFrame() const { return releasedThisFrame; }
    // The position of the most recent pointer event.
    [[nodiscard]] Vec2 LastPosition() const { return lastPosition; }
    // The device back key (Escape, Android back) went down this frame.
    // While the back key is held by a behaviour that uses it itself (a piece chosen with the
    // keyboard goes home with it), this answers false so that navigation leaves it alone.
    [[nodiscard]] bool BackPressed() const { return !backHeld && KeyPressed(Key::Back); }
    [[nodiscard]] bool KeyPressed(Key key) const;
    // Text was typed this frame (a typed space comes with the Space key): keys that came with it
    // are typing, not commands.
    [[nodiscard]] bool TextTyped() const { return textThisFrame; }
    // The key was pressed this frame with the modifiers given and no others.
    [[nodiscard]] bool KeyPressed(Key key, bool shift, bool ctrl) const {
        return KeyPressed(key) && KeyPressed(Key::Shift) == shift && KeyPressed(Key::Ctrl) == ctrl;
    }
    // Holds or releases the back key. The change counts from the next frame, so the frame in which
    // the holder uses the key and lets go never turns it into navigation as well.
    void HoldBackKey(bool hold) { backHeldNext = hold; }
    [[nodiscard]] bool BackKeyHeld() const { return backHeld; }

    [[nodiscard]] const std::vector<Pointer>& Pointers() const { return pointers; }

private:
    friend class World;
    Pointer& Touch(int pointerId);
    void Forget(int pointerId);
    void BeginFrame();

    std::vector<Pointer> pointers;
    std::uint32_t keysThisFrame = 0;
    bool textThisFrame = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    bool backHeld = false;
    bool backHeldNext = false;
    Vec2 lastPosition{};
};

}  // namespace engine
