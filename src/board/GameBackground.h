#pragma once

#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "shell/EventArg.h"
#include "shell/ObjectPool.h"

#include "engine/Behaviour.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

// The backdrop behind every screen: slowly rising faint outlines in pale backdrop tints (never the
// piece colours), and a darker play backdrop that fades in over them while a level is played.
class GameBackground : public engine::Behaviour {
public:
    static constexpr int MAX_COUNT = 60;
    // Patterns alive now (the app's count).
    [[nodiscard]] static int& SpawnCount();

    ObjectPool::Template patternPrefab;
    std::unique_ptr<ObjectPool> patternPool;
    engine::TweenHandle colorChangeTween;
    engine::Weak<engine::Image> inGameActiveBackground;
    // Where the patterns live: under the play backdrop.
    engine::Weak<engine::Node> patternLayer;

    // A full-screen background under parent with its pattern template and play backdrop.
    static GameBackground& Build(engine::Node& parent);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

private:
    engine::Routine Spawner(int batch);
    void Spawn();
    engine::Node& PatternParent();
    void FadeBackdrop(float to);
    void OnLevelStarted(const std::string& eventId, const EventData& data);
    void OnLevelExit(const std::string& eventId, const EventData& data);
};
