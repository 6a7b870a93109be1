#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/DataFolder.h"
#include "engine/Fonts.h"
#include "engine/MainThreadQueue.h"
#include "engine/ObscuredPrefs.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Sprites.h"
#include "engine/World.h"

namespace engine {

struct AppConfig {
    std::optional<std::filesystem::path> dataDir;       // --data-dir
    std::optional<std::filesystem::path> resourcesDir;  // --resources
    // Secret for the obscured preferences (a build setting; this is the default).
    std::string obscuredPrefsSecret = "tessara-obscured-prefs";
    std::string prefsFileName = "prefs.sqlite";
    // A preferences file larger than this is set aside unread.
    std::uintmax_t prefsMaxBytes = Prefs::DEFAULT_MAX_BYTES;
    bool openAudio = true;
    std::optional<std::uint64_t> randomSeed;
    int windowWidth = 450;
    int windowHeight = 800;
    // Wall clock that follows game time (headless "fast" runs and tests).
    bool virtualWallClock = false;
};

// The running application: it owns the world, the clock, preferences, audio, resources, sprites,
// fonts, the main-thread queue and the single-instance services. App::Current() reaches it;
// a test builds a fresh App and destroys it, and nothing of it is left behind.
class App {
public:
    explicit App(AppConfig config = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The running app; calling it without one is a programming error (aborts).
    [[nodiscard]] static App& Current();
    [[nodiscard]] static App* CurrentOrNull();

    [[nodiscard]] const AppConfig& Config() const { return config; }
    [[nodiscard]] const std::filesystem::path& DataDir() const { return dataDir; }
    [[nodiscard]] World& GetWorld() { return *world; }
    [[nodiscard]] Clock& GetClock() { return clock; }
    [[nodiscard]] Prefs& GetPrefs() { return *prefs; }
    [[nodiscard]] ObscuredPrefs& GetObscuredPrefs() { return *obscuredPrefs; }
    [[nodiscard]] Random& GetRandom() { return random; }
    [[nodiscard]] Resources& GetResources() { return *resources; }
    [[nodiscard]] Audio& GetAudio() { return *audio; }
    [[nodiscard]] Sprites& GetSprites() { return sprites; }
    [[nodiscard]] Fonts& GetFonts() { return *fonts; }
    [[nodiscard]] MainThreadQueue& GetMainThreadQueue() { return mainThread; }

    // One frame of deltaTicks (microseconds): clock, main-thread queue, then World::Frame.
    void Frame(std::int64_t deltaTicks);

    void Quit() { quitRequested = true; }
    [[nodiscard]] bool QuitRequested() const { return quitRequested; }
    // Asked when the user closes the window; false keeps the program running (work that is not
    // saved yet asks first). Closing is always allowed when it is not set.
    std::function<bool()> allowClose;

    // --- single-instance services -------------------------------------------------------------
    // Registers an instance owned elsewhere (a component); the first registration wins.
    template <class T>
    bool Register(T* instance) {
        return RegisterService(typeid(T), instance);
    }
    // Forgets T if instance is the registered one.
    template <class T>
    void Unregister(const T* instance) {
        UnregisterService(typeid(T), instance);
    }
    template <class T>
    [[nodiscard]] T* Get() const {
        return static_cast<T*>(FindService(typeid(T)));
    }
    // The same by type, for callers that cannot see this header's templates.
    bool RegisterService(std::type_index type, void* instance) {
        auto [it, inserted] = services.try_emplace(type, instance);
        return inserted || it->second == instance;
    }
    void UnregisterService(std::type_index type, const void* instance) {
        auto it = services.find(type);
        if (it != services.end() && it->second == instance) services.erase(it);
    }
    [[nodiscard]] void* FindService(std::type_index type) const {
        auto it = services.find(type);
        return it == services.end() ? nullptr : it->second;
    }
    // Creates and owns a T (destroyed with the app, last made first), registered as T.
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        auto holder = std::make_unique<Holder<T>>(std::make_unique<T>(std::forward<Args>(args)...));
        T* ptr = holder->value.get();
        owned.push_back(std::move(holder));
        services[std::type_index(typeid(T))] = ptr;
        return *ptr;
    }

    // The app's T, made on first use: state of one run that would otherwise be a static.
    template <class T>
    T& GetOrEmplace() {
        if (T* existing = Get<T>()) return *existing;
        return Emplace<T>();
    }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder final : HolderBase {
        explicit Holder(std::unique_ptr<T> v) : value(std::move(v)) {}
        std::unique_ptr<T> value;
    };

    AppConfig config;
    std::filesystem::path dataDir;
    Clock clock;
    Random random;
    MainThreadQueue mainThread;
    Sprites sprites;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<ObscuredPrefs> obscuredPrefs;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Fonts> fonts;
    std::unique_ptr<World> world;
    std::unordered_map<std::type_index, void*> services;
    std::vector<std::unique_ptr<HolderBase>> owned;
    App* previous = nullptr;
    bool quitRequested = false;
};

// State of one run behind a class-wide name: the running app's T, so a new app starts without
// the last one's values. Without an app (the tools, a test of a pure part) one T for the process.
// Main thread only, as the app's registry is.
//
//   struct Flags { bool shown = false; };
//   bool& PopupX::ShownOnSession() { return engine::AppState<Flags>().shown; }
template <class T>
T& AppState() {
    if (App* app = App::CurrentOrNull()) return app->GetOrEmplace<T>();
    static T detached;
    return detached;
}

}  // namespace engine
