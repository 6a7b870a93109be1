#pragma once

#include <optional>
#include <string_view>

// Which mode the application starts in: the resource "EditorConfiguration" (JSON with the booleans
// "IsEditMode" and "OpenAll"), read on first use and kept. The setting "editor" (the command line's
// --editor) turns the editor on as well. Needs a running application.
struct EditorConfiguration {
    bool IsEditMode = false;
    // Every pack counts as unlocked.
    bool OpenAll = false;

    // None when there is neither the resource nor the setting.
    [[nodiscard]] static const std::optional<EditorConfiguration>& Instance();
    // Reads a configuration text; none when it is not one.
    [[nodiscard]] static std::optional<EditorConfiguration> Parse(std::string_view text);
    // Forgets the kept configuration (tests, a change of settings).
    static void Reload();
    // Lets OpenAll unlock every pack: hands the pack locks their "open everything" switch.
    static void InstallPackLockSwitch();
};
