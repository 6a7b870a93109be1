/*
 * Reaches the running application's services by looking the app up afresh on each call, so no
 * pointer is cached here that could outlive it. The pointers returned are borrowed, and callers
 * must not keep them beyond the app's life.
 */
#include "shell/ServiceRegistry.h"

namespace ServiceRegistry {

// Returns a snapshot of the root pointers, empty without a world; roots created later are not in
// it.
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
    return app ? app->DataDir() : std::filesystem::path(".");
}

}  // namespace ServiceRegistry
