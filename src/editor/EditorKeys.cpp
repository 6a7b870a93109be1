/*
 * Turns the engine's key presses for the current frame into the editor's shortcut flags.
 */
#include "editor/EditorKeys.h"

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/World.h"

EditorKeys EditorKeys::FromInput(const engine::Input& input) {
    using engine::Key;
    EditorKeys keys;
    keys.shiftHeld = input.KeyPressed(Key::Shift);
    keys.spacePressed = input.KeyPressed(Key::Space);
    keys.undoPressed = input.KeyPressed(Key::Z, false, true);
    keys.redoPressed = input.KeyPressed(Key::Y, false, true) || input.KeyPressed(Key::Z, true, true);
    return keys;
}

EditorKeys::Reader EditorKeys::InputReader() {
    // The application is looked up on each call, so the reader holds no reference to an input.
    return [] { return FromInput(engine::App::Current().GetWorld().GetInput()); };
}
