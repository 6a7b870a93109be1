#pragma once

#include "engine/Behaviour.h"
#include "engine/Object.h"

class PoolObject;
namespace engine {
class Image;
class Node;
}  // namespace engine

// One coloured shape drifting up behind the screens. It starts below the bottom edge (or spread
// over the screen for the first batch) and goes back to its pool once it has left the top.
class BackgroundPattern : public engine::Behaviour {
public:
    // The reference screen.
    static inline float width = 720.0f;
    static inline float height = 1280.0f;
    // Patterns of the first batch still to be spread over the screen.
    static inline int firstCount = 0;
    // Canvas units per world unit: the drift speeds are given in world units.
    static constexpr float WORLD_UNIT = 100.0f;

    float speed = 0.01f;
    engine::Weak<engine::Node> rect;
    engine::Weak<engine::Image> image;
    engine::Weak<PoolObject> poolObj;
    // Moving upward (the movement runs each fixed step while set).
    bool updateRoutine = false;

    void Awake() override;
    void FixedUpdate() override;
    void OnDisable() override;
    // Starts a fresh drift unless this pattern is already moving.
    void OnCreate();

private:
    void SetStartPosition();
};
