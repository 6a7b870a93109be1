#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/App.h"

// The shell's view of the running application: its single-instance services (held by the app,
// not by statics, so that a new application starts with none), its world, preferences, clock,
// sound and data folder. Every call copes with no application running.
namespace ServiceRegistry {

template <class T>
[[nodiscard]] T* Get() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->Get<T>() : nullptr;
}
// Makes instance the registered T (replacing any other).
template <class T>
void Set(T* instance) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    if (T* old = app->Get<T>(); old && old != instance) app->Unregister<T>(old);
    if (instance) app->Register<T>(instance);
}
// Forgets T when instance is the registered one.
template <class T>
void Clear(const T* instance) {
    if (engine::App* app = engine::App::CurrentOrNull()) app->Unregister<T>(instance);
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
