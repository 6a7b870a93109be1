/*
 * Turns drop-down choices into the shown pack and level, and keeps both drop-downs, the stored
 * preferences and the editor's callbacks in step with them. A choice by the designer enters
 * through OnPackPicked or OnLevelPicked, has to pass ConfirmLeaveLevel, and only then reaches
 * OnPackChanged or OnLevelChanged, which do not ask themselves. Pack options count from 1 because
 * option 0 is the "Select Pack" line, while level options and level indexes both count from 0.
 * EditTargetLevel points into the shown pack's level list, so it is cleared before another pack's
 * levels are looked up or the list is parsed again.
 */
#include "editor/EditorPackList.h"

#include <algorithm>

#include "editor/EditorPack.h"
#include "engine/App.h"
#include "engine/Dropdown.h"
#include "engine/Prefs.h"
#include "engine/ScrollView.h"
#include "level/LevelData.h"

void EditorPackList::Say(const std::string& line, bool error) const {
    if (say) say(line, error);
}

// Fills the list without notifying, so the shown pack and level stay as they are until
// OpenLastLevel or OnPackAdded shows one. Option i is the name at position i - 1.
void EditorPackList::InitDropdownOptions() {
    engine::Dropdown* packs = packDropdown.Get();
    if (!packs) return;
    std::vector<std::string> options{"Select Pack"};
    for (const auto& name : packData.GetPackNames()) options.push_back(name);
    packs->SetOptions(std::move(options));
    packs->SetValueWithoutNotify(0);
    packs->RefreshShownValue();
}

void EditorPackList::OpenLastLevel() {
    engine::Dropdown* packs = packDropdown.Get();
    // Fewer than two options means there is only the "Select Pack" line and no pack to open.
    if (!packs || packs->Options().size() < 2) return;
    engine::Prefs& prefs = engine::App::Current().GetPrefs();
    const std::string packId = prefs.GetString(LAST_PACK_PREF, packs->Options()[1]);
    const auto& options = packs->Options();
    // The search starts behind the "Select Pack" line. With the options Select Pack, 3 and 7, a
    // stored "7" gives option 2, and a stored "9" is not found and falls back to option 1.
    auto it = std::find(options.begin() + 1, options.end(), packId);
    const int option = it == options.end() ? 1 : static_cast<int>(it - options.begin());
    packs->SetValueWithoutNotify(option);
    packs->RefreshShownValue();
    shownPack = option;
    // Read first: showing the pack records its first level.
    const int level = it == options.end() ? 0 : prefs.GetInt(LAST_LEVEL_PREF, 0);
    // This shows level 0 and fills the level list. Only then can the stored level be opened, and
    // only when it lies inside the pack: a stored 12 in a pack of 10 levels leaves level 0 shown.
    OnPackChanged(option);
    if (EditTargetPack && level > 0 && level < static_cast<int>(EditTargetPack->Count()))
        OnLevelChanged(level);
    // Runs again because the first update, inside OnPackChanged, set the drop-down to level 0 and
    // not to the reopened level.
    UpdateLevelDropdown();
}

void EditorPackList::OnPackChanged(int index) {
    engine::Dropdown* packs = packDropdown.Get();
    // The "Select Pack" line, an index out of range or a missing drop-down all end with no pack
    // and no level shown.
    if (index <= 0 || !packs || index >= static_cast<int>(packs->Options().size())) {
        EditTargetPack = nullptr;
        EditTargetLevel = nullptr;
        if (engine::Dropdown* levels = levelDropdown.Get()) levels->ClearOptions();
        if (onNothingShown) onNothingShown();
        return;
    }
    EditTargetPack = packData.GetPack(packs->Options()[static_cast<std::size_t>(index)]);
    // Cleared first because OnLevelChanged returns early for a pack without levels, which would
    // leave a level of the previous pack as the target.
    EditTargetLevel = nullptr;
    OnLevelChanged(0);
    // A pack without levels shows an empty grid.
    if (!EditTargetLevel && onLevelShown) onLevelShown();
    UpdateLevelDropdown();
}

void EditorPackList::OnLevelChanged(int index) {
    if (!EditTargetPack) return;
    auto& levels = EditTargetPack->Levels(ShowsObstacles());
    // An index out of range keeps the level shown so far and stores nothing.
    if (levels.empty() || index < 0 || index >= static_cast<int>(levels.size())) return;
    EditTargetLevel = levels[static_cast<std::size_t>(index)].get();
    // A warning holds for one stay on a level: after coming back to it with unsaved edits, the
    // designer is warned again.
    leaveWarned = nullptr;
    // Where the designer was: the editor opens there next time.
    engine::Prefs& prefs = engine::App::Current().GetPrefs();
    prefs.SetString(LAST_PACK_PREF, EditTargetPack->packId);
    prefs.SetInt(LAST_LEVEL_PREF, index);
    if (onLevelShown) onLevelShown();
}

void EditorPackList::OnPackPicked(int index) {
    if (!ConfirmLeaveLevel("choose the pack")) {
        if (engine::Dropdown* d = packDropdown.Get()) {
            // The drop-down already shows the new choice when this runs, so the refused choice is
            // replaced by the last accepted one.
            d->SetValueWithoutNotify(shownPack);
            d->RefreshShownValue();
        }
        return;
    }
    shownPack = index;
    OnPackChanged(index);
}

void EditorPackList::OnLevelPicked(int index) {
    if (!ConfirmLeaveLevel("choose the level")) {
        if (engine::Dropdown* d = levelDropdown.Get(); d && EditTargetLevel) {
            d->SetValueWithoutNotify(EditTargetLevel->LevelIndex());
            d->RefreshShownValue();
        }
        return;
    }
    OnLevelChanged(index);
}

void EditorPackList::UpdateLevelDropdown() {
    engine::Dropdown* dropdown = levelDropdown.Get();
    if (!EditTargetPack || !dropdown) return;
    // Taken before the options are replaced: a list that was empty and now has levels shows level
    // 0 below.
    const std::size_t before = dropdown->Options().size();
    auto& levels = EditTargetPack->Levels(ShowsObstacles());
    std::vector<std::string> options;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const LevelData* obstacle = EditTargetPack->GetObstacleData(static_cast<int>(i));
        const bool junk = obstacle && !obstacle->Shapes().empty();
        // The list has no colour markup: obstacle layouts show as a mark after the name.
        std::string text = "Level " + std::to_string(i + 1) + (levels[i]->IsDirty() ? "*" : "");
        if (junk) text += " [obstacles]";
        options.push_back(std::move(text));
    }
    const int shown = dropdown->Value();
    dropdown->SetOptions(std::move(options));
    // Keeps the old choice where it still exists: option 5 in a list cut to 4 levels becomes 3,
    // and an empty list gives -1.
    dropdown->SetValueWithoutNotify(std::min<int>(shown, static_cast<int>(levels.size()) - 1));
    if (before == 0 && !levels.empty()) OnLevelChanged(0);
    // The target level has the last word over the kept option.
    if (EditTargetLevel && dropdown->Value() != EditTargetLevel->LevelIndex())
        dropdown->SetValueWithoutNotify(EditTargetLevel->LevelIndex());
    dropdown->RefreshShownValue();
}

void EditorPackList::OnPressDropDown() {
    if (!EditTargetLevel || !EditTargetPack) return;
    engine::Dropdown* dropdown = levelDropdown.Get();
    if (!dropdown) return;
    const auto count = static_cast<float>(std::max<std::size_t>(1, EditTargetPack->Count()));
    // Position 1 is the top of the list and 0 the bottom: level index 5 of 20 gives 0.75. The
    // count is at least 1, so there is no division by zero.
    const float position = 1.0f - static_cast<float>(EditTargetLevel->LevelIndex()) / count;
    if (engine::ScrollView* scroll = dropdown->ListScroll()) scroll->SetVerticalNormalizedPosition(position);
}

void EditorPackList::OnPackAdded() {
    InitDropdownOptions();
    engine::Dropdown* packs = packDropdown.Get();
    if (!packs) return;
    // Takes the new pack to be the last option, so it must have been added at the end of the pack
    // list. With no packs at all this is 0, and OnPackChanged clears the view.
    const int last = static_cast<int>(packs->Options().size()) - 1;
    if (last > 0) Say("Added new pack " + packs->Options()[static_cast<std::size_t>(last)]);
    packs->SetValueWithoutNotify(last);
    packs->RefreshShownValue();
    shownPack = last;
    OnPackChanged(last);
}

void EditorPackList::OnAddLevelButtonClicked() {
    if (!EditTargetPack) return;
    // Adding re-reads the pack's levels, which would drop the current level's unsaved edits.
    if (!ConfirmLeaveLevel("add the level")) return;
    std::string text;
    if (EditTargetLevel && EditTargetLevel->YCells() > 0) {
        const int rows = EditTargetLevel->YCells();
        const int cols = EditTargetLevel->XCells();
        // The level text is the row count, the column count and one -1 per cell: 2 rows of 3
        // columns give "2,3" followed by six times ",-1".
        text = std::to_string(rows) + "," + std::to_string(cols);
        for (int i = 0; i < rows * cols; ++i) text += ",-1";
    } else {
        text = "3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1";
    }
    EditTargetPack->datas.push_back(text);
    // The obstacle list grows along with the level list, because a level and its obstacle layout
    // are paired by index.
    EditTargetPack->obstacleDatas.push_back(text);
    // Dropped before Parse re-reads the levels, so that UpdateLevelDropdown does not read a level
    // of the old list.
    EditTargetLevel = nullptr;
    EditTargetPack->Parse();
    UpdateLevelDropdown();
    OnLevelChanged(static_cast<int>(EditTargetPack->Count()) - 1);
    Say("Added new level");
}

bool EditorPackList::ConfirmLeaveLevel(const std::string& action) {
    // A second press counts as consent only for the same action: after a warning for "choose the
    // pack", "add the level" warns afresh.
    if (leaveWarned && leaveWarnedAction != action) leaveWarned = nullptr;
    if (!EditTargetLevel || !EditTargetPack) return true;
    const int index = EditTargetLevel->LevelIndex();
    LevelData* level = EditTargetPack->GetLevelData(index);
    LevelData* obstacle = EditTargetPack->GetObstacleData(index);
    // Both layouts at this index are checked, whichever is shown, since leaving discards the edits
    // of both.
    const bool dirty = (level && level->IsDirty()) || (obstacle && obstacle->IsDirty());
    if (!dirty) return true;
    if (leaveWarned == EditTargetLevel) {
        // Asked twice: the designer chose to drop the edits.
        if (level) level->Reset();
        if (obstacle) obstacle->Reset();
        leaveWarned = nullptr;
        Say("Unsaved edits of level " + std::to_string(index + 1) + " discarded.");
        return true;
    }
    leaveWarned = EditTargetLevel;
    leaveWarnedAction = action;
    Say("Level " + std::to_string(index + 1) + " has unsaved edits. Save them, or " + action +
            " again to discard them.",
        true);
    return false;
}

// Goes through every pack, not just the shown one. A level whose own layout and obstacle layout
// both have edits counts once.
int EditorPackList::UnsavedLevelCount() {
    int count = 0;
    for (EditorPack& pack : packData.datas)
        for (std::size_t i = 0; i < pack.Count(); ++i) {
            const LevelData* level = pack.GetLevelData(static_cast<int>(i));
            const LevelData* obstacle = pack.GetObstacleData(static_cast<int>(i));
            if ((level && level->IsDirty()) || (obstacle && obstacle->IsDirty())) ++count;
        }
    return count;
}

bool EditorPackList::ConfirmClose() {
    const int unsaved = UnsavedLevelCount();
    // A close without unsaved edits does not use up the warning, so a later close with edits still
    // gets it.
    if (unsaved == 0 || closeWarned) return true;
    // Asked once; closing again quits and the edits are gone.
    closeWarned = true;
    Say(std::to_string(unsaved) + (unsaved == 1 ? " level has" : " levels have") +
            " unsaved edits. Save them, or close the window again to quit without them.",
        true);
    return false;
}
