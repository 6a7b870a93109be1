/*
 * Sets up the parts of a running app, steps them once per frame and takes them down in a fixed
 * order. A new App becomes the current one and remembers the one before it, so nested apps must be
 * destroyed last made first. The destructor empties the world while services and preferences still
 * exist, then frees what the app owns, and only then the rest.
 */
#include "engine/App.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
App* current = nullptr;
}

App::App(AppConfig cfg) : config(std::move(cfg)) {
    previous = current;
    current = this;
    dataDir = DataFolder::Locate(config.dataDir);
    if (config.randomSeed) random.Seed(*config.randomSeed);
    if (config.virtualWallClock) clock.UseVirtualWallClock(std::chrono::system_clock::now());
    resources = std::make_unique<Resources>(Resources::Locate(config.resourcesDir));
    prefs = std::make_unique<Prefs>(dataDir / config.prefsFileName, "prefs", config.prefsMaxBytes);
    obscuredPrefs = std::make_unique<ObscuredPrefs>(dataDir / config.prefsFileName, config.obscuredPrefsSecret,
                                                    config.prefsMaxBytes);
    audio = std::make_unique<Audio>();
    if (config.openAudio) audio->Open();
    fonts = std::make_unique<Fonts>(resources->Folder());
    world = std::make_unique<World>(clock, config.windowWidth, config.windowHeight);
}

App::~App() {
    // Behaviours may still reach services and preferences from OnDestroy.
    world->Clear();
    while (!owned.empty()) owned.pop_back();
    services.clear();
    world.reset();
    fonts.reset();
    audio.reset();
    obscuredPrefs.reset();
    prefs.reset();
    // Hands the role back only if this app still holds it.
    if (current == this) current = previous;
}

App& App::Current() {
    if (!current) {
        std::fprintf(stderr, "no application is running\n");
        std::abort();
    }
    return *current;
}

App* App::CurrentOrNull() {
    return current;
}

void App::Frame(std::int64_t deltaTicks) {
    clock.BeginFrame(deltaTicks);
    // Ticks are microseconds: 16000 become 0.016 s.
    audio->Advance(static_cast<double>(deltaTicks) / 1e6);  // a mix without a device follows the frames
    mainThread.Drain();
    world->Frame();
}

}  // namespace engine
