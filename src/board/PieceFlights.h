#pragma once

#include <algorithm>

#include "board/ShapeObject.h"

// The pieces on their way somewhere (home, back to the board, a turn taken back). While one
// flies the board takes no press and no key, and undo waits.
class PieceFlights {
public:
    void Begin(ShapeObject& so) {
        so.flying = true;
        ++inAir;
    }
    void End(ShapeObject& so) {
        so.flying = false;
        inAir = std::max(0, inAir - 1);
    }
    [[nodiscard]] bool Any() const { return inAir > 0; }
    // A flight cut short by a new level never reaches its end.
    void Reset() { inAir = 0; }

private:
    int inAir = 0;
};
