/*
 * Forwards each request to the application running at that moment and stores nothing itself.
 * Services are kept as untyped pointers under their type, so the pointer registered must be
 * exactly a T pointer for the cast in Get to hold. Without an application, lookups answer null or
 * an empty list, and registrations are ignored.
 */
#include "shell/ServiceRegistry.h"

#include "engine/App.h"

namespace ServiceRegistry {

void* Find(std::type_index type) {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->FindService(type) : nullptr;
}

void Replace(std::type_index type, void* instance) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    // A different holder of the type is unregistered before the new one goes in. A null instance
    // only removes the old one.
    if (void* old = app->FindService(type); old && old != instance) app->UnregisterService(type, old);
    if (instance) app->RegisterService(type, instance);
}

void Forget(std::type_index type, const void* instance) {
    // The instance goes along so that a component that was never registered cannot remove the one
    // that is.
    if (engine::App* app = engine::App::CurrentOrNull()) app->UnregisterService(type, instance);
}

std::vector<engine::Node*> Roots() {
    std::vector<engine::Node*> out;
    if (engine::World* world = CurrentWorld())
        for (std::size_t i = 0; i < world->RootCount(); ++i) out.push_back(&world->Root(i));
    return out;
}

engine::Node* CreateHolder(const std::string& name) {
    engine::World* world = CurrentWorld();
    if (!world) return nullptr;
    engine::Node& node = world->CreateRoot(name);
    // No picture of its own, so it neither draws nor takes the pointer.
    node.Stretch();
    return &node;
}

engine::World* CurrentWorld() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetWorld() : nullptr;
}

engine::Prefs* Prefs() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetPrefs() : nullptr;
}

engine::Clock* Clock() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetClock() : nullptr;
}

engine::Audio* Audio() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetAudio() : nullptr;
}

std::filesystem::path DataFolder() {
    engine::App* app = engine::App::CurrentOrNull();
    // The fallback is a relative path, so it follows the process's working directory.
    return app ? app->DataDir() : std::filesystem::path(".");
}

}  // namespace ServiceRegistry
