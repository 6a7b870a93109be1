/*
 * Builds the game's visual effects and lends them out by name from pools. Each template assembles
 * a root node with an EffectPlayer, whose kind says which effect it is and whose parts list the
 * pictures belonging to it. CreateEffect finds or makes the pool for a name and hands out one
 * effect, reset to its starting place; the two ClearEffect calls give back one effect or all of a
 * name. The node made by Build is both the manager's own node and the parent of the effects it
 * shows.
 */
#include "board/EffectManager.h"

#include "board/Effects.h"
#include "board/PieceColors.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"

namespace {

engine::Image& Picture(engine::Node& node, const char* sprite, engine::Vec2 size, engine::Color color) {
    node.SetSize(size);
    auto& image = node.AddComponent<engine::Image>();
    image.SetSprite(sprite);
    image.SetColor(color);
    // Effect pictures take no pointer hits, so they do not block what lies under them.
    image.SetRaycastTarget(false);
    return image;
}

EffectPlayer& Player(engine::Node& root, EffectPlayer::Kind kind) {
    auto& player = root.AddComponent<EffectPlayer>();
    player.kind = kind;
    return player;
}

// Wraps round the palette, so any index gives a colour as long as the palette is not empty.
engine::Color ShapeColor(std::size_t i) {
    return PieceColors::Colors()[i % PieceColors::Colors().size()];
}

}  // namespace

std::map<std::string, ObjectPool::Template> EffectManager::DefaultEffectPrefabs() {
    std::map<std::string, ObjectPool::Template> prefabs;
    prefabs["EffCoin"] = [](engine::Node& parent) -> engine::Node& {
        engine::Node& root = parent.CreateChild("EffCoin");
        root.SetSize({0, 0});
        engine::Node& coin = root.CreateChild("coin");
        Picture(coin, "coin", {64, 64}, engine::Color::White());
        Player(root, EffectPlayer::Kind::Coin).parts.emplace_back(&coin);
        return root;
    };
    prefabs["EffRibbonFireworks"] = [](engine::Node& parent) -> engine::Node& {
        engine::Node& root = parent.CreateChild("EffRibbonFireworks");
        root.SetSize({0, 0});
        auto& player = Player(root, EffectPlayer::Kind::RibbonFireworks);
        // Makes 16 ribbons and 16 pieces of confetti in turn. The confetti runs three colours
        // ahead, so a neighbouring pair differs in colour index: i = 4 is a ribbon with index 2, i
        // = 5 confetti with index 5.
        for (std::size_t i = 0; i < 32; ++i) {
            engine::Node& part = root.CreateChild("ribbon");
            if (i % 2 == 0)
                Picture(part, "ribbon", {22, 66}, ShapeColor(i / 2));
            else
                Picture(part, "confetti", {16, 24}, ShapeColor(i / 2 + 3));
            player.parts.emplace_back(&part);
        }
        return root;
    };
    prefabs["Game_Clear"] = [](engine::Node& parent) -> engine::Node& {
        engine::Node& root = parent.CreateChild("Game_Clear");
        root.SetSize({0, 0});
        auto& player = Player(root, EffectPlayer::Kind::GameClear);
        engine::Node& burst = root.CreateChild("burst");
        Picture(burst, "burst", {560, 560}, engine::Color(1.0f, 0.85f, 0.35f, 0.55f));
        // The burst is part 0 and the eight sparkles are parts 1 to 8.
        player.parts.emplace_back(&burst);
        for (int i = 0; i < 8; ++i) {
            engine::Node& glint = root.CreateChild("sparkle");
            Picture(glint, "sparkle", {56, 56}, engine::Color(1.0f, 0.97f, 0.8f, 1.0f));
            player.parts.emplace_back(&glint);
        }
        return root;
    };
    prefabs["EffOpenBox"] = [](engine::Node& parent) -> engine::Node& {
        engine::Node& root = parent.CreateChild("EffOpenBox");
        root.SetSize({0, 0});
        auto& player = Player(root, EffectPlayer::Kind::OpenBox);
        engine::Node& burst = root.CreateChild("burst");
        Picture(burst, "burst", {420, 420}, engine::Color(1.0f, 0.9f, 0.45f, 0.6f));
        engine::Node& box = root.CreateChild("box");
        Picture(box, "box", {160, 128}, engine::Color::White());
        engine::Node& lid = root.CreateChild("box_lid");
        Picture(lid, "box_lid", {176, 72}, engine::Color::White());
        // The parts stand in the order burst, box, lid, the same order in which the nodes were
        // made.
        player.parts = {&burst, &box, &lid};
        return root;
    };
    return prefabs;
}

EffectManager& EffectManager::Build(engine::Node& parent) {
    engine::Node& node = parent.CreateChild("EffectManager");
    node.Stretch();
    // The node stretches over its parent and is marked as decoration, as is each effect handed out
    // later.
    node.SetDecoration(true);
    auto& manager = node.AddComponent<EffectManager>();
    manager.effectRoot = &node;
    manager.effectPrefabs = DefaultEffectPrefabs();
    return manager;
}

// Pools are made on first request and then kept under the effect's name. An unknown name or an
// empty template gives null and leaves the dictionary as it was.
ObjectPool* EffectManager::PoolFor(const std::string& effectName) {
    if (auto it = objectPoolDict.find(effectName); it != objectPoolDict.end()) return it->second.get();
    auto prefab = effectPrefabs.find(effectName);
    if (prefab == effectPrefabs.end() || !prefab->second) return nullptr;
    // One container serves the pools of all effects and is made along with the first of them.
    if (!poolContainer.Get()) poolContainer = &ObjectPool::CreatePoolContainer(GetNode(), "pool_container");
    auto pool =
        std::make_unique<ObjectPool>(prefab->second, 1, *poolContainer.Get(), PoolBehaviour::GameObject);
    // Taken before the move, which leaves the local pointer empty.
    ObjectPool* raw = pool.get();
    objectPoolDict[effectName] = std::move(pool);
    return raw;
}

// Null when the name has no template, so callers must check the result.
engine::Node* EffectManager::CreateEffect(const std::string& effectName) {
    ObjectPool* pool = PoolFor(effectName);
    if (!pool) return nullptr;
    // Falls back to the manager's own node when no effect root is set or it is gone.
    engine::Node* root = effectRoot.Get() ? effectRoot.Get() : &GetNode();
    engine::Node& effect = pool->GetObject(*root);
    effect.SetDecoration(true);  // also where a caller moves it
    // A reused effect may have been moved or scaled by its last user, so it starts again at the
    // root's origin at full size.
    effect.SetLocalPosition({0, 0});
    effect.SetLocalScale(1.0f);
    // Puts the newest effect last among its siblings, and so in front of those already showing.
    effect.SetAsLastSibling();
    return &effect;
}

void EffectManager::ClearEffect(const std::string& effectName) {
    // Looks only at existing pools rather than calling PoolFor, so clearing an effect that was
    // never shown does nothing and makes no pool.
    if (auto it = objectPoolDict.find(effectName); it != objectPoolDict.end())
        it->second->ReturnAllObjectsToPool();
}

// The name chooses the pool, so it must be the one the effect was created with.
void EffectManager::ClearEffect(const std::string& effectName, engine::Node& effect) {
    if (auto it = objectPoolDict.find(effectName); it != objectPoolDict.end())
        it->second->ReturnObjectToPool(effect);
}
