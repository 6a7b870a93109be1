#pragma once

class ShapeObject;

// What a drop feels like. A piece that fits snaps: a short scale bounce, a few sparks in its own
// colour flying out from it and the "snap" sound; a piece that does not fit flies home with the
// "fly-home" sound. Both play over the drop's own "put".
namespace PieceFeedback {

inline constexpr int SPARK_COUNT = 6;
inline constexpr float SNAP_SECONDS = 0.18f;   // up and back down
inline constexpr float SPARK_SECONDS = 0.45f;  // out and faded

void Snap(ShapeObject& piece);
void FlyHome();

}  // namespace PieceFeedback
