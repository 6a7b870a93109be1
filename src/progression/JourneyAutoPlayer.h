#pragma once

namespace engine {
class App;
}

// Plays the game like a new player through pointer events only: the first tap on the home
// screen leads into level 1, each level is solved by dragging its pieces, "next_level" is taken
// after each, and popups outside the level flow are closed with their close button. Prints one
// line per level and a summary; answers the exit code.
int RunJourneyAutoplay(engine::App& app, int levels);
