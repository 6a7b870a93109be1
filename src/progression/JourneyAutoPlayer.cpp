#include "progression/JourneyAutoPlayer.h"

int RunJourneyAutoplay(engine::App&, int) { return 1; }
