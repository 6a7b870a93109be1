#pragma once

#include "engine/Bitmap.h"

namespace engine {
struct Sprite;
}

// The colour-blind marks: with the player's switch on, every piece tile (pieces, silhouettes,
// hints) carries a symbol of its colour slot, so that no two pieces of a level differ by colour
// alone. Ten slots, ten symbols that differ in outline: dot, square, triangle, diamond, plus,
// cross, star, ring, two bars across, two bars upright.
namespace PieceMarks {

// The preference that holds the switch (0 off, 1 on); the boards follow it from the next frame.
inline constexpr const char* PREF_KEY = "ColourMarks";

// The switch as stored in the running app's preferences (off without an app).
[[nodiscard]] bool Enabled();
// Stores the switch at once.
void SetEnabled(bool on);
// The symbol of a colour slot (0 .. 9, others wrap), registered as "piece_mark_<slot>" on first
// use; null without an app.
[[nodiscard]] const engine::Sprite* SpriteFor(int slot);
// Draws a symbol: white with a dark rim, on a clear square of size pixels.
[[nodiscard]] engine::Bitmap Draw(int slot, int size);

}  // namespace PieceMarks
