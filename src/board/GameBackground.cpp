/*
 * Builds and runs the layered background: a plain colour at the bottom, drifting patterns over it,
 * and a dark backdrop on top that is clear outside a level. Build makes the nodes and sets the
 * template, Start makes the pool from it and starts the spawner, and the level events fade the
 * backdrop in and out. Update ties the patterns' visibility to the backdrop's alpha, so the one
 * fade drives both layers.
 */
#include "board/GameBackground.h"

#include "board/BackgroundPattern.h"
#include "board/GameEvents.h"
#include "engine/App.h"
#include "engine/Ease.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"
#include "shell/GameEventManager.h"
#include "shell/UiBuild.h"

namespace {
constexpr int FIRST_BATCH = 30;
constexpr int POOL_SIZE = 50;
constexpr float BACKDROP_FADE_SECONDS = 1.0f;
// Held by the app through AppState rather than in a global, so the count belongs to the app that
// is running.
struct AlivePatterns {
    int count = 0;
};
}  // namespace

int& GameBackground::SpawnCount() {
    return engine::AppState<AlivePatterns>().count;
}

GameBackground& GameBackground::Build(engine::Node& parent) {
    engine::Node& node = parent.CreateChild("GameBackground");
    node.Stretch();
    auto& base = node.AddComponent<engine::Image>();
    base.SetColor(UiBuild::BACKGROUND);
    base.SetRaycastTarget(false);

    // The patterns lie under the play backdrop: during a level they are covered, so nothing drifts
    // beside the pieces.
    engine::Node& patterns = node.CreateChild("Patterns");
    patterns.Stretch();
    // The group lets Update fade the whole layer with one value instead of touching each pattern.
    patterns.AddComponent<engine::VisibilityGroup>().SetBlocksInput(false);

    engine::Node& backdropNode = node.CreateChild("in_game_background");
    backdropNode.Stretch();
    auto& backdrop = backdropNode.AddComponent<engine::Image>();
    backdrop.SetSprite("backdrop");
    // Alpha 0 leaves the patterns in full view until the first level starts.
    backdrop.SetColor(engine::Color(0.08f, 0.11f, 0.22f, 0.0f));
    backdrop.SetRaycastTarget(false);

    auto& background = node.AddComponent<GameBackground>();
    background.inGameActiveBackground = &backdrop;
    background.patternLayer = &patterns;
    background.patternPrefab = [](engine::Node& holder) -> engine::Node& {
        engine::Node& n = holder.CreateChild("pattern");
        n.SetSize({192.0f, 166.0f});
        auto& image = n.AddComponent<engine::Image>();
        image.SetSprite("pattern_hex_outline");
        image.SetRaycastTarget(false);
        n.AddComponent<BackgroundPattern>();
        return n;
    };
    return background;
}

void GameBackground::Awake() {
    SpawnCount() = 0;
}

void GameBackground::Start() {
    // Made here rather than at creation, so that the template set after AddComponent is used.
    if (patternPrefab && !patternPool)
        patternPool =
            std::make_unique<ObjectPool>(patternPrefab, POOL_SIZE, PatternParent(), PoolBehaviour::GameObject);
    GameEventManager::Listen(GameEvents::LEVEL_STARTED, EventHandler::Bind(this, &GameBackground::OnLevelStarted));
    GameEventManager::Listen(GameEvents::LEVEL_EXIT, EventHandler::Bind(this, &GameBackground::OnLevelExit));
    BackgroundPattern::firstCount() = FIRST_BATCH;
    StartRoutine(Spawner(FIRST_BATCH));
}

// The bus may already be gone at shutdown, hence the check. The handlers are bound again from the
// same object and methods as in Start, so that they match the ones registered there.
void GameBackground::OnDestroy() {
    if (GameEventManager* bus = GameEventManager::Instance()) {
        bus->UnRegisterEventHandler(GameEvents::LEVEL_STARTED,
                                    EventHandler::Bind(this, &GameBackground::OnLevelStarted));
        bus->UnRegisterEventHandler(GameEvents::LEVEL_EXIT, EventHandler::Bind(this, &GameBackground::OnLevelExit));
    }
}

void GameBackground::Spawn() {
    // There is no pool if no template was set before Start; the spawner then keeps running and
    // makes nothing.
    if (!patternPool) return;
    engine::Node& n = patternPool->GetObject(PatternParent());
    if (auto* pattern = n.GetComponent<BackgroundPattern>()) {
        pattern->OnCreate();
        SpawnCount() += 1;
    }
}

// The first run makes its batch of 30 and then one more, 31 in all. Each later run has a batch of
// 0 and adds at most one pattern after a random wait of up to a second. Only that single spawn is
// held to MAX_COUNT, so a first batch must stay below it.
engine::Routine GameBackground::Spawner(int batch) {
    for (int i = 0; i < batch; ++i) Spawn();
    if (SpawnCount() < MAX_COUNT) Spawn();
    co_await engine::Seconds(engine::App::Current().GetRandom().Range(0.0f, 1.0f));
    // The spawner runs for ever, one step per routine.
    StartRoutine(Spawner(0));
}

// Falls back to the background's own node when the pattern layer is not set or no longer exists.
engine::Node& GameBackground::PatternParent() {
    engine::Node* layer = patternLayer.Get();
    return layer ? *layer : GetNode();
}

void GameBackground::Update() {
    // Under an opaque backdrop the patterns are not drawn at all (a still game screen stays still).
    engine::Node* layer = patternLayer.Get();
    engine::Image* backdrop = inGameActiveBackground.Get();
    if (!layer || !backdrop) return;
    // With the backdrop at 0.25 the patterns are drawn at 0.75; at 1 they reach 0.
    if (auto* group = layer->GetComponent<engine::VisibilityGroup>()) group->SetAlpha(1.0f - backdrop->Alpha());
}

void GameBackground::FadeBackdrop(float to) {
    // Stops a fade still under way, so that leaving a level within a second of starting it does
    // not set two tweens against each other on the same alpha.
    colorChangeTween.Kill();
    if (engine::Image* image = inGameActiveBackground.Get())
        colorChangeTween =
            engine::TweenAlpha(*image, to, BACKDROP_FADE_SECONDS).SetEase(engine::Ease::OutCirc);
}

void GameBackground::OnLevelStarted(const std::string&, const EventData&) {
    FadeBackdrop(1.0f);
}

void GameBackground::OnLevelExit(const std::string&, const EventData&) {
    FadeBackdrop(0.0f);
}
