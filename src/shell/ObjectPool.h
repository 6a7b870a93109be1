#pragma once

#include <cstdint>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Object.h"

class ObjectPool;
namespace engine {
class VisibilityGroup;
}

// How idle objects are kept: deactivated, or left active but made invisible and inert through
// their visibility group (cheaper for interface items).
enum class PoolBehaviour { GameObject = 0, CanvasGroup = 1 };

// Marks an object made by a pool.
class PoolObject : public engine::Component {
public:
    bool isInPool = false;
    ObjectPool* pool = nullptr;
    std::uint64_t serial = 0;  // order of making within its pool
    engine::Weak<engine::VisibilityGroup> canvasGroup;
};

// Reuses nodes made from one template instead of creating and destroying them.
class ObjectPool {
public:
    // Builds one object under the given parent and answers its node.
    using Template = std::function<engine::Node&(engine::Node& parent)>;

    ObjectPool(Template objectPrefab, int initialSize, engine::Node& parent,
               PoolBehaviour poolBehaviour = PoolBehaviour::GameObject);
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // An idle object (a new one when all are in use), shown.
    engine::Node& GetObject();
    // The same, moved under parent (its local layout kept).
    engine::Node& GetObject(engine::Node& parent);
    template <class T>
    T* GetObject(engine::Node& holder) {
        return GetObject(holder).GetComponent<T>();
    }
    // Objects this pool did not make are ignored.
    void ReturnObjectToPool(engine::Node& object);
    // Every child of parent, last first.
    void ReturnChildObjectsToPool(engine::Node& parent);
    void ReturnAllObjectsToPool();
    // A new inactive node to keep idle objects in.
    static engine::Node& CreatePoolContainer(engine::Node& containerParent, const std::string& name);

    [[nodiscard]] std::size_t Count() const { return poolObjects.size(); }
    [[nodiscard]] std::size_t IdleCount() const;
    // Entries looked at so far by the sweeps that forget destroyed objects (stays proportional
    // to the objects made).
    [[nodiscard]] std::uint64_t SweepWork() const { return sweepWork; }

private:
    engine::Node& CreateObject();
    void Hide(PoolObject& marker, engine::Node& node);
    void ShowObject(PoolObject& marker, engine::Node& node);

    Template objectPrefab;
    std::vector<engine::Weak<PoolObject>> poolObjects;
    // Idle objects by the order they were made in (the oldest is taken first), so taking one
    // costs no scan of the whole pool.
    std::map<std::uint64_t, engine::Weak<PoolObject>> idle;
    std::uint64_t made = 0;
    static constexpr std::size_t MIN_SWEEP = 64;
    std::size_t sweepAt = MIN_SWEEP;
    std::uint64_t sweepWork = 0;
    engine::Weak<engine::Node> parent;
    PoolBehaviour poolBehaviour;
};
