#pragma once

#include <filesystem>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {
class Audio;
class Clock;
class Node;
class Prefs;
class World;
}  // namespace engine

// The shell's view of the running application: its single-instance services (held by the app,
// not by statics, so that a new application starts with none), its world, preferences, clock,
// sound and data folder. Every call copes with no application running.
namespace ServiceRegistry {

// By type, so that this header needs none of the application's.
[[nodiscard]] void* Find(std::type_index type);
void Replace(std::type_index type, void* instance);
void Forget(std::type_index type, const void* instance);

template <class T>
[[nodiscard]] T* Get() {
    return static_cast<T*>(Find(typeid(T)));
}
// Makes instance the registered T (replacing any other).
template <class T>
void Set(T* instance) {
    Replace(typeid(T), instance);
}
// Forgets T when instance is the registered one.
template <class T>
void Clear(const T* instance) {
    Forget(typeid(T), instance);
}

// The root nodes of the running application's world.
[[nodiscard]] std::vector<engine::Node*> Roots();
// A hidden holder node in the running application (null when none runs).
[[nodiscard]] engine::Node* CreateHolder(const std::string& name);
[[nodiscard]] engine::World* CurrentWorld();
[[nodiscard]] engine::Prefs* Prefs();
[[nodiscard]] engine::Clock* Clock();
[[nodiscard]] engine::Audio* Audio();
// The persistent data folder (the current folder when no app runs).
[[nodiscard]] std::filesystem::path DataFolder();

}  // namespace ServiceRegistry
