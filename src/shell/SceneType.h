#pragma once

enum class SceneType : int {
    None = -1,
    FirstLoadTemplate = 0,
    FirstLoad = 1,
    Title = 2,
    Lobby = 3,
    Game = 4
};

// The fade of a scene change; the value is the index of the fade panel.
enum class SceneChangeEffect : int { None = -1, Color = 0 };
