#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/Object.h"
#include "shell/ObjectPool.h"
#include "shell/SingletonComponent.h"

namespace engine {
class Node;
}

// Pools of one-shot visual effects for the popups and the top bar. An effect plays from its start
// each time it is taken from its pool and stays until it is returned.
//
//   engine::Node* fx = EffectManager::Instance()->CreateEffect("EffRibbonFireworks");
//   ...
//   EffectManager::Instance()->ClearEffect("EffRibbonFireworks");
class EffectManager : public SingletonComponent<EffectManager> {
public:
    // Where effects appear (the component's own node when unset).
    engine::Weak<engine::Node> effectRoot;
    // Templates by effect name.
    std::map<std::string, ObjectPool::Template> effectPrefabs;
    std::map<std::string, std::unique_ptr<ObjectPool>> objectPoolDict;

    // The game's effects: "EffCoin", "EffOpenBox", "EffRibbonFireworks", "Game_Clear".
    static std::map<std::string, ObjectPool::Template> DefaultEffectPrefabs();
    // A manager with the default effects on a full-screen node under parent.
    static EffectManager& Build(engine::Node& parent);

    // A pooled copy of the named effect under effectRoot, playing from its start; null when
    // there is no such effect.
    engine::Node* CreateEffect(const std::string& effectName);
    // Returns every copy of the named effect to its pool.
    void ClearEffect(const std::string& effectName);
    // Returns one copy.
    void ClearEffect(const std::string& effectName, engine::Node& effect);

private:
    ObjectPool* PoolFor(const std::string& effectName);
    engine::Weak<engine::Node> poolContainer;
};
