#pragma once

#include <memory>

namespace engine {

class World;

// The base of everything that lives in a world and can be referred to weakly: nodes, components
// and tweens. An object owns a small token; weak handles keep a weak reference to that token, so
// they know the moment the object is gone.
class Object {
public:
    Object() : aliveToken(std::make_shared<char>(0)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // The world this object belongs to, or null.
    [[nodiscard]] virtual World* GetWorld() const = 0;
    [[nodiscard]] std::weak_ptr<char> AliveToken() const { return aliveToken; }

private:
    std::shared_ptr<char> aliveToken;
};

// A weak reference to an object of type T: Get() answers null once the object has been destroyed.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* object) : ptr(object) {  // NOLINT: implicit on purpose
        if (object) token = object->AliveToken();
    }
    Weak(T& object) : Weak(&object) {}  // NOLINT

    [[nodiscard]] T* Get() const { return token.expired() ? nullptr : ptr; }
    [[nodiscard]] bool Alive() const { return !token.expired() && ptr != nullptr; }
    explicit operator bool() const { return Alive(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    void Reset() {
        ptr = nullptr;
        token.reset();
    }
    bool operator==(const Weak& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }

private:
    T* ptr = nullptr;
    std::weak_ptr<char> token;
};

}  // namespace engine
