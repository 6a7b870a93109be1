#pragma once

#include "engine/Behaviour.h"
#include "engine/Node.h"
#include "shell/ServiceRegistry.h"
#include "shell/SingletonComponent.h"

// Base of an app-level service that is always there: Instance() finds the live component of type
// T, or creates one on a hidden holder node of the running application. Each new component makes
// itself the instance when it is created. An application must be running.
template <class T>
class MonoSingleton : public engine::Behaviour {
public:
    [[nodiscard]] static T& Instance() {
        if (T* t = ServiceRegistry::Get<T>()) return *t;
        if (T* found = FindLiveComponent<T>()) {
            found->self = found;
            ServiceRegistry::Set<T>(found);
            return *found;
        }
        engine::Node* holder = ServiceRegistry::CreateHolder(typeid(T).name());
        return holder->AddComponent<T>();
    }
    [[nodiscard]] static bool Exists() { return ServiceRegistry::Get<T>() != nullptr; }

    ~MonoSingleton() override {
        if (self) ServiceRegistry::Clear<T>(self);
    }

protected:
    MonoSingleton() = default;
    void OnAttached() override {
        self = static_cast<T*>(this);
        ServiceRegistry::Set<T>(self);
    }

private:
    T* self = nullptr;
};
