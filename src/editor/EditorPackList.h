#pragma once

#include <functional>
#include <string>

#include "editor/EditorPackData.h"
#include "engine/Object.h"

class EditorPack;
class LevelData;
namespace engine {
class Dropdown;
}

// The packs the editor works on and which pack and level it shows: the pack and level
// drop-downs, the pack and level opened again at the next start, new packs and levels, and the
// warnings before unsaved edits are left behind or the window closes. It draws nothing itself:
// the editor is told when another level (or none) is shown.
//
//   packs.packData = EditorPackData::FromRows(rows);
//   packs.InitDropdownOptions();
//   packs.OpenLastLevel();  // tells onLevelShown
class EditorPackList {
public:
    // The pack and level last shown.
    static constexpr const char* LAST_PACK_PREF = "editor_last_pack";
    static constexpr const char* LAST_LEVEL_PREF = "editor_last_level";

    // The packs being edited: the pack file's, else the server's game table.
    EditorPackData packData;
    EditorPack* EditTargetPack = nullptr;
    LevelData* EditTargetLevel = nullptr;
    engine::Weak<engine::Dropdown> packDropdown, levelDropdown;
    // The pack drop-down's shown option (put back when a switch is refused).
    int shownPack = 0;

    // --- what the editor supplies ------------------------------------------------------------------
    // A line for the console; error lines show in the error colour.
    std::function<void(const std::string& line, bool error)> say;
    // Whether the obstacle layouts are shown (their list is then the one chosen from).
    std::function<bool()> showsObstacles;
    // Another level, or a pack without levels, is shown: the editor draws it.
    std::function<void()> onLevelShown;
    // No pack is chosen: the editor clears its grid.
    std::function<void()> onNothingShown;

    // The pack drop-down's options from the packs ("Select Pack" first), showing that one.
    void InitDropdownOptions();
    // Selects the pack and level shown last (the first pack at the first start).
    void OpenLastLevel();
    void OnPackChanged(int index);
    void OnLevelChanged(int index);
    // What the drop-downs' choices do: nothing, the old choice shown again, while the designer is
    // being warned about the shown level's unsaved edits.
    void OnPackPicked(int index);
    void OnLevelPicked(int index);
    void UpdateLevelDropdown();
    // The opened level list scrolls to the level shown.
    void OnPressDropDown();
    // The pack just added to the packs is shown.
    void OnPackAdded();
    // Adds a level of the shown level's size, every cell empty, and shows it.
    void OnAddLevelButtonClicked();

    // Whether an action may leave the level: unsaved edits need Save or a second press (discard).
    [[nodiscard]] bool ConfirmLeaveLevel(const std::string& action);
    // Whether the window may close: with unsaved edits the first close only warns.
    [[nodiscard]] bool ConfirmClose();
    [[nodiscard]] int UnsavedLevelCount();
    // The shown level's edits were saved: a later leave is not warned about as before.
    void ForgetLeaveWarning() { leaveWarned = nullptr; }

private:
    void Say(const std::string& line, bool error = false) const;
    [[nodiscard]] bool ShowsObstacles() const { return showsObstacles && showsObstacles(); }

    // The level whose unsaved edits the designer was warned about once.
    const LevelData* leaveWarned = nullptr;
    std::string leaveWarnedAction;
    bool closeWarned = false;
};
