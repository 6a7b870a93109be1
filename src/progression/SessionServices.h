#pragma once

namespace engine {
class Node;
}
class ScreenManager;
class SoundManager;

// Puts the player data and the level session on a scene's service node and connects the
// navigator's hooks to them (first-run rule, level exit bookkeeping). Call it after the save
// service exists and before the screens are initialised.
class SessionServices {
public:
    static void Install(engine::Node& services, ScreenManager& screens);
    // The game's screens' music: the board PLAY_MUSIC, the editor CALM_MUSIC, every other screen
    // HOME_MUSIC; the music starts with the home screen or the board.
    static void InstallMusic(SoundManager& sounds);
};
