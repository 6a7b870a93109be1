#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Vec2.h"

namespace engine {

class Node;

enum class Key : std::uint8_t { Back, Enter, Backspace, Delete, Tab, Left, Right, Up, Down };

// One raw input event, in screen pixels, as queued by a backend or a test.
struct InputEvent {
    enum class Type : std::uint8_t { PointerDown, PointerMove, PointerUp, Scroll, KeyDown, TextInput };
    Type type = Type::PointerDown;
    int pointerId = -1;
    Vec2 position{};
    Vec2 scroll{};
    Key key = Key::Back;
    std::string text;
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
    [[nodiscard]] bool BackPressed() const { return KeyPressed(Key::Back); }
    [[nodiscard]] bool KeyPressed(Key key) const;

    [[nodiscard]] const std::vector<Pointer>& Pointers() const { return pointers; }

private:
    friend class World;
    Pointer& Touch(int pointerId);
    void Forget(int pointerId);
    void BeginFrame();

    std::vector<Pointer> pointers;
    std::uint32_t keysThisFrame = 0;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    Vec2 lastPosition{};
};

}  // namespace engine
