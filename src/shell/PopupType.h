#pragma once

// A kind of popup, by number. The shell names only its own kinds (the common popups and the
// loading popup); the game names the rest (board/GamePopups.h, beside the game's events) and
// registers a builder for each with the popup manager. PopupBase and PopupCommonYesNo share 0.
enum class PopupType : int {
    PopupNone = -1,
    PopupBase = 0,
    PopupCommonYesNo = 0,
    PopupCommonInfo = 1,
    PopupCommonAlarm = 2,
    PopupLoading = 8,
};
