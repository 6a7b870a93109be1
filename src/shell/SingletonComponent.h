#pragma once

#include "engine/Behaviour.h"
#include "engine/Node.h"
#include "shell/ServiceRegistry.h"

// A live component of type T anywhere in the running application's world, or null.
template <class T>
[[nodiscard]] T* FindLiveComponent() {
    for (engine::Node* root : ServiceRegistry::Roots())
        if (T* t = root->GetComponentInChildren<T>(true);
            t && !t->IsDestroying() && !t->GetNode().IsDestroying())
            return t;
    return nullptr;
}

// Base of a single-instance service that may be missing: Instance() answers null when no
// component of type T exists. The first component created registers itself; a second one stays
// unregistered (and is not destroyed). Destroying the registered one clears the registration.
template <class T>
class SingletonComponent : public engine::Behaviour {
public:
    [[nodiscard]] static T* Instance() {
        if (T* t = ServiceRegistry::Get<T>()) return t;
        T* found = FindLiveComponent<T>();
        if (!found) return nullptr;
        ServiceRegistry::Set<T>(found);
        found->self = found;
        found->Initialize();
        return found;
    }
    [[nodiscard]] static bool Exists() { return ServiceRegistry::Get<T>() != nullptr; }

    // Registers this object unless another instance is registered already.
    bool SetInstance() {
        T* me = static_cast<T*>(this);
        if (T* other = ServiceRegistry::Get<T>(); other && other != me) return false;
        ServiceRegistry::Set<T>(me);
        self = me;
        Initialize();
        return true;
    }
    void Initialize() {
        if (initialized) return;
        initialized = true;
        OnInitialize();
    }
    [[nodiscard]] bool IsInitialized() const { return initialized; }

    ~SingletonComponent() override {
        if (self) ServiceRegistry::Clear<T>(self);
    }

protected:
    SingletonComponent() = default;
    // Runs once, when the instance is registered (at creation for the first one).
    virtual void OnInitialize() {}
    void OnAttached() override { SetInstance(); }

private:
    T* self = nullptr;
    bool initialized = false;
};
