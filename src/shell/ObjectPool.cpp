/*
 * Hands out nodes built from one template and takes them back hidden for the next use. Each node
 * carries a PoolObject marker with its pool and serial; poolObjects lists the markers weakly, and
 * idle orders the free ones by serial. A new node goes through ReturnObjectToPool like a used one,
 * so it starts hidden and idle, and GetObject then shows it.
 */
#include "shell/ObjectPool.h"

#include <algorithm>

#include "engine/VisibilityGroup.h"

ObjectPool::ObjectPool(Template prefab, int initialSize, engine::Node& parentNode, PoolBehaviour behaviour)
    : objectPrefab(std::move(prefab)), parent(&parentNode), poolBehaviour(behaviour) {
    for (int i = 0; i < initialSize; ++i) CreateObject();
}

engine::Node& ObjectPool::CreateObject() {
    // Objects destroyed from outside are forgotten, in a sweep each time the list has doubled, so
    // growing costs constant time per object however large the pool gets.
    if (poolObjects.size() >= sweepAt) {
        sweepWork += poolObjects.size();
        std::erase_if(poolObjects, [](const engine::Weak<PoolObject>& w) {
            return !w.Get() || w->GetNode().IsDestroying();
        });
        // With 100 entries left the next sweep waits for 200; with 10 left it waits for the
        // minimum of 64.
        sweepAt = std::max<std::size_t>(MIN_SWEEP, poolObjects.size() * 2);
    }
    engine::Node& node = objectPrefab(*parent.Get());
    auto& marker = node.AddComponent<PoolObject>();
    marker.pool = this;
    marker.serial = made++;
    if (poolBehaviour == PoolBehaviour::CanvasGroup)
        marker.canvasGroup = &node.GetOrAddComponent<engine::VisibilityGroup>();
    poolObjects.emplace_back(&marker);
    // isInPool is still false here, so this call files the new node in idle as well as hiding it.
    ReturnObjectToPool(node);
    return node;
}

void ObjectPool::Hide(PoolObject& marker, engine::Node& node) {
    if (poolBehaviour == PoolBehaviour::GameObject) {
        node.SetActive(false);
    } else if (auto* group = marker.canvasGroup.Get()) {
        group->Hide();
    }
}

void ObjectPool::ShowObject(PoolObject& marker, engine::Node& node) {
    if (poolBehaviour == PoolBehaviour::GameObject) {
        node.SetActive(true);
    } else if (auto* group = marker.canvasGroup.Get()) {
        group->Show();
    }
}

void ObjectPool::ReturnObjectToPool(engine::Node& object) {
    PoolObject* marker = object.GetComponent<PoolObject>();
    if (!marker || marker->pool != this) return;
    if (engine::Node* p = parent.Get(); p && object.Parent() != p) object.SetParent(p, false);
    Hide(*marker, object);
    // Returning an idle object again hides it once more but adds no second entry.
    if (!marker->isInPool) idle.emplace(marker->serial, marker);
    marker->isInPool = true;
}

engine::Node& ObjectPool::GetObject() {
    PoolObject* chosen = nullptr;
    while (!chosen && !idle.empty()) {
        PoolObject* candidate = idle.begin()->second.Get();
        idle.erase(idle.begin());
        if (candidate && candidate->isInPool && !candidate->GetNode().IsDestroying()) chosen = candidate;
    }
    // The new object stays listed in idle although it is about to be used. The isInPool test above
    // drops that entry later; if the object is returned before that, emplace finds its serial
    // present and adds nothing.
    if (!chosen) chosen = CreateObject().GetComponent<PoolObject>();
    engine::Node& node = chosen->GetNode();
    ShowObject(*chosen, node);
    chosen->isInPool = false;
    return node;
}

engine::Node& ObjectPool::GetObject(engine::Node& newParent) {
    engine::Node& node = GetObject();
    node.SetParent(&newParent, false);
    return node;
}

void ObjectPool::ReturnChildObjectsToPool(engine::Node& parentNode) {
    for (std::size_t i = parentNode.ChildCount(); i > 0; --i) {
        // A return can move the child away, so the count is read again at each step in case it
        // shrank by more than one.
        if (i > parentNode.ChildCount()) continue;
        ReturnObjectToPool(parentNode.Child(i - 1));
    }
}

void ObjectPool::ReturnAllObjectsToPool() {
    for (auto& weak : poolObjects)
        if (PoolObject* m = weak.Get()) ReturnObjectToPool(m->GetNode());
}

engine::Node& ObjectPool::CreatePoolContainer(engine::Node& containerParent, const std::string& name) {
    engine::Node& node = containerParent.CreateChild(name);
    node.SetActive(false);
    return node;
}

std::size_t ObjectPool::IdleCount() const {
    std::size_t n = 0;
    // Counts by the flag, not by the size of idle, which can hold entries of objects that are in
    // use or destroyed.
    for (const auto& weak : poolObjects)
        if (PoolObject* m = weak.Get(); m && m->isInPool) ++n;
    return n;
}
