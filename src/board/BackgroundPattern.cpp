#include "board/BackgroundPattern.h"

#include <cmath>

#include "board/GameBackground.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "shell/ObjectPool.h"

namespace {
// Thin outlines only: a filled hexagon would read as a piece.
const char* const PATTERN_SPRITES[] = {"pattern_hex_outline", "pattern_circle_outline",
                                       "pattern_triangle_outline"};
struct FirstBatch {
    int left = 0;
};
}  // namespace

int& BackgroundPattern::firstCount() {
    return engine::AppState<FirstBatch>().left;
}

void BackgroundPattern::Awake() {
    rect = &GetNode();
    image = GetNode().GetComponent<engine::Image>();
    poolObj = GetNode().GetComponent<PoolObject>();
}

void BackgroundPattern::OnCreate() {
    if (updateRoutine) return;
    if (!rect.Get()) Awake();
    engine::Random& random = engine::App::Current().GetRandom();
    engine::Node& ownNode = GetNode();
    ownNode.SetLocalScale(random.Range(0.15f, 1.0f));
    speed = random.Range(0.003f, 0.007f);
    if (engine::Image* img = image.Get()) {
        // Pale, unsaturated tints of the backdrop, never a piece colour: nothing in the background
        // may be taken for something the player can pick up.
        const engine::Color c = TINTS[static_cast<std::size_t>(random.Range(0, static_cast<int>(TINTS.size())))];
        img->SetColor(c);
        img->SetSprite(PATTERN_SPRITES[random.Range(0, 3)]);
    }
    SetStartPosition();
    updateRoutine = true;
}

void BackgroundPattern::SetStartPosition() {
    engine::Random& random = engine::App::Current().GetRandom();
    engine::Node& ownNode = GetNode();
    const float x = random.Range(-width / 2, width / 2);
    float y;
    if (int& first = firstCount(); first > 0) {
        --first;
        y = static_cast<float>(first * random.Range(-30, 30));
    } else {
        y = -(height + ownNode.Size().y * ownNode.LocalScale().y) / 2;
    }
    ownNode.SetLocalPosition({x, y});
}

void BackgroundPattern::FixedUpdate() {
    if (!updateRoutine) return;
    engine::Node& ownNode = GetNode();
    const float top = 200.0f + (height + ownNode.Size().y * ownNode.LocalScale().y) / 2;
    if (ownNode.LocalPosition().y < top) {
        // Up along its own up axis.
        const float turn = ownNode.Rotation() * 3.14159265f / 180.0f;
        const float step = speed * WORLD_UNIT;
        ownNode.SetLocalPosition(ownNode.LocalPosition() +
                              engine::Vec2{-std::sin(turn) * step, std::cos(turn) * step});
        return;
    }
    updateRoutine = false;
    GameBackground::SpawnCount() -= 1;
    if (PoolObject* p = poolObj.Get(); p && p->pool) p->pool->ReturnObjectToPool(ownNode);
}

void BackgroundPattern::OnDisable() {
    // A pattern put away while moving no longer counts as alive.
    if (updateRoutine) {
        updateRoutine = false;
        GameBackground::SpawnCount() -= 1;
    }
}
