#pragma once

#include <array>

#include "engine/Behaviour.h"
#include "engine/Color.h"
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
    static constexpr float width = 720.0f;
    static constexpr float height = 1280.0f;
    // Patterns of the first batch still to be spread over the screen (the app's count).
    [[nodiscard]] static int& firstCount();
    // Canvas units per world unit: the drift speeds are given in world units. At 12 the shapes
    // rise 2 to 4 canvas units a second: a slow drift behind the screens, which an idle window
    // redraws a few times a second rather than at every frame.
    static constexpr float WORLD_UNIT = 12.0f;
    // The pattern colours: faint greys and blues of the backdrop, far from every piece colour.
    static constexpr std::array<engine::Color, 3> TINTS = {engine::Color(1.0f, 1.0f, 1.0f, 0.06f),
                                                           engine::Color(0.72f, 0.80f, 1.0f, 0.07f),
                                                           engine::Color(0.55f, 0.62f, 0.80f, 0.08f)};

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
