#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "platform/PushSdk.h"

namespace engine {
class Node;
class Prefs;
}  // namespace engine

namespace platform {

// The desktop push notifications: the game's own local reminders and nothing outside the game.
// A reminder is a condition the game gives (a daily reward ready, a daily mission open); when the
// player comes back to the game (the app resumes) every reminder that is due and was not shown on
// that local day shows as an in-game notice, a banner at the top that a tap opens (the opened
// handler runs) and that goes by itself after a few seconds. The permission prompt shows nothing
// here: reminders inside the game need none.
class PushSdkDesktop : public engine::Behaviour, public PushSdk {
public:
    struct Reminder {
        PushNotice notice;
        std::function<bool()> due;
    };
    static constexpr const char* PREF_SHOWN_PREFIX = "push_shown_";
    static constexpr float NOTICE_SECONDS = 4.0f;

    void Initialize(const std::string& appId, const PushOptions& options, Opened onOpened) override;
    void PromptForPermission(std::function<void(bool granted)> onAnswer) override;

    void AddReminder(Reminder reminder);
    // Shows the due reminders not shown today; answers how many it showed.
    int CheckReminders();
    // Runs the opened handler for the notice on screen and takes it away.
    void OpenNotice();

    [[nodiscard]] bool IsInitialized() const { return initialized; }
    [[nodiscard]] const std::string& AppId() const { return appId; }
    [[nodiscard]] const PushOptions& Options() const { return options; }
    // The notices shown so far, in order, and the one on screen.
    [[nodiscard]] const std::vector<PushNotice>& Shown() const { return shown; }
    [[nodiscard]] std::optional<PushNotice> OnScreen() const;

    // Where notices are drawn; made on first use as a root of its own above the scene.
    void SetPrefs(engine::Prefs* p) { prefs = p; }

    void OnAppResume() override;
    void Update() override;

private:
    void ShowNotice(const PushNotice& notice);
    [[nodiscard]] std::string Today() const;

    std::string appId;
    PushOptions options;
    Opened onOpened;
    bool initialized = false;
    engine::Prefs* prefs = nullptr;
    std::vector<Reminder> reminders;
    std::vector<PushNotice> queue;  // due notices waiting for the one on screen to go
    std::vector<PushNotice> shown;
    std::optional<PushNotice> current;
    float currentLeft = 0.0f;
    engine::Weak<engine::Node> banner;
};

}  // namespace platform
