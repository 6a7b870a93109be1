/*
 * Plays the sound of a drop and, for a piece that fits, bounces its container and throws out
 * short-lived spark nodes that remove themselves once faded.
 */
#include "board/EffectsPiece.h"

#include <cmath>

#include "board/ShapeObject.h"
#include "board/Tile.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Tweens.h"
#include "level/HexGeometry.h"
#include "shell/SoundManager.h"

namespace PieceFeedback {

namespace {

constexpr float BOUNCE = 1.12f;
constexpr float SPARK_SIZE = 30.0f;
constexpr float SPARK_REACH = 110.0f;

// Sparks are siblings of the container, not children, so the piece's bounce does not scale them; a
// container without a parent gets none.
void Sparks(engine::Node& container, const engine::Sprite* sprite) {
    engine::Node* layer = container.Parent();
    if (!layer) return;
    const engine::Vec2 centre = container.OriginIn(*layer);
    for (int i = 0; i < SPARK_COUNT; ++i) {
        engine::Node& spark = layer->CreateChild("Spark");
        spark.SetSize({SPARK_SIZE, HexGeometry::HexagonSize(SPARK_SIZE).y});
        spark.SetLocalPosition(centre);
        auto& image = spark.AddComponent<engine::Image>();
        if (sprite)
            image.SetSprite(sprite);
        else
            image.SetSprite("hex_base");
        image.SetRaycastTarget(false);
        // The half step centres each spark in its sector: with six, they leave at 30, 90, 150
        // degrees and so on.
        const float angle = 6.2831853f * (static_cast<float>(i) + 0.5f) / SPARK_COUNT;
        const engine::Vec2 to = centre + engine::Vec2{std::cos(angle), std::sin(angle)} * SPARK_REACH;
        engine::TweenLocalPosition(spark, to, SPARK_SECONDS).SetEase(engine::Ease::OutCubic);
        engine::TweenScale(spark, 0.3f, SPARK_SECONDS).SetEase(engine::Ease::InQuad);
        // The callback holds a weak reference because the spark may be gone before its fade ends.
        engine::Weak<engine::Node> weak(&spark);
        engine::TweenAlpha(image, 0.0f, SPARK_SECONDS).SetEase(engine::Ease::InQuad).OnComplete([weak] {
            if (engine::Node* n = weak.Get()) n->Destroy();
        });
    }
}

}  // namespace

void Snap(ShapeObject& piece) {
    SoundManager::PlayEffect("snap");
    engine::Node* container = piece.Container();
    if (!container) return;
    // The bounce returns to the scale read here, so the piece should already have its resting
    // scale. At 0.5 it grows to 0.56 in 0.09 s, then shrinks back in the same time.
    const engine::Vec2 scale = container->LocalScale();
    engine::TweenScale(*container, scale.x * BOUNCE, SNAP_SECONDS / 2)
        .SetEase(engine::Ease::OutQuad)
        .SetLoops(2, engine::LoopType::Yoyo);
    // Without a first tile or its background, the null sprite makes the sparks fall back to
    // "hex_base".
    const Tile* first = piece.FirstTile();
    Sparks(*container, first && first->tileBkg ? first->tileBkg->GetSprite() : nullptr);
}

void FlyHome() {
    SoundManager::PlayEffect("fly-home");
}

}  // namespace PieceFeedback
