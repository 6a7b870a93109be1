// Hints drawn on the board with their pulse, and the scatter of every piece tile when the level
// is solved.
#include <algorithm>

#include "board/GameArea.h"
#include "board/HintPulse.h"
#include "board/Tile.h"
#include "engine/App.h"
#include "engine/Random.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"

// --- hints and completion ------------------------------------------------------------------------

void GameArea::DisplayHint(int shapeIndex) {
    // Nothing is drawn while input is locked, without an active level, or before the hint
    // container exists, so the later dereferences are covered.
    if (config.inputLock || !activeLevelData || !placedHintsContainer.Get()) return;
    const auto& shapes = activeLevelData->Shapes();
    // Shapes are matched by their index field, not by their place in the list, and an unknown
    // index draws nothing.
    auto it = std::find_if(shapes.begin(), shapes.end(),
                           [shapeIndex](const auto& s) { return s.index == shapeIndex; });
    if (it == shapes.end()) return;
    auto hint = std::make_unique<ShapeObject>();
    hint->OwnShape(it->Clone());
    hint->isActiveShape = false;
    BuildShape(*hint, *placedHintsContainer.Get());
    if (engine::Node* c = hint->Container()) {
        // The pulse is configured with the group on the same node, so the group has to be added
        // first.
        auto& group = c->AddComponent<engine::VisibilityGroup>(hintMinAlpha, false, false);
        auto& pulse = c->AddComponent<HintPulse>();
        pulse.Configure(group, hintMinAlpha, hintMaxAlpha, hintAnimCurve, hintAnimDuration);
    }
    MoveShapeToGrid(*hint, hint->shape->Anchor());
    // Kept here so that OnActiveLevelCompleted can switch it off. Asking twice for the same shape
    // adds a second hint, as nothing looks for an earlier one.
    hintShapeObjects.push_back(std::move(hint));
}

void GameArea::OnActiveLevelCompleted(const std::string& /*eventId*/, const EventData& /*data*/) {
    for (auto& hint : hintShapeObjects)
        if (engine::Node* c = hint->Container()) c->SetActive(false);
    // With no active level, DisplayHint, Update and ChoosePiece return early, so hints and keys
    // stay off while the tiles fall.
    activeLevelData = nullptr;
    ScatterPlacedTile();
}

// Each tile gets its own random spin, its own rise and fall, and its own sideways drift, so pieces
// break apart instead of falling whole.
void GameArea::ScatterPlacedTile() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    engine::Random& random = app->GetRandom();
    for (auto& so : shapeObjects)
        for (Tile* t : so->tiles) {
            engine::Node& tileNode = t->GetNode();
            const auto turn = static_cast<float>(random.Range(1080, 3600));
            const auto turnTime = static_cast<float>(random.Range(5, 10));
            engine::TweenRotation(tileNode, turn, turnTime, engine::RotateMode::FullTurn);

            const auto up = static_cast<float>(random.Range(600, 1100));
            const float upTime = random.Range(0.45f, 0.6f);
            const auto down = static_cast<float>(random.Range(-7600, -5000));
            const float downTime = random.Range(0.9f, 1.0f);
            // The two y tweens run one after the other, 1.35 to 1.6 seconds in total, while the x
            // tween below runs beside them on its own.
            engine::Sequence& fall = engine::MakeSequence(tileNode);
            fall.Append(engine::TweenLocalY(tileNode, up, upTime).SetEase(engine::Ease::OutCubic));
            fall.Append(engine::TweenLocalY(tileNode, down, downTime).SetEase(engine::Ease::InCubic));

            const auto side = static_cast<float>(random.Range(-1300, 1300));
            const float sideTime = random.Range(1.2f, 2.0f);
            engine::TweenLocalX(tileNode, side, sideTime).SetEase(engine::Ease::Linear);
        }
}
