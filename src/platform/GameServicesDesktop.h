#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "platform/GameServices.h"
#include "platform/HttpClient.h"

namespace engine {
class Prefs;
class Random;
}  // namespace engine

namespace platform {

// The desktop game services: the player signs in under a display name and the leaderboard lives
// on the game's own server ("leaderboard/sign_in", "leaderboard/submit", "leaderboard/top" under
// the server address). The first sign-in is issued a per-device secret that every later call
// shows. With no server configured, or none answering, the player is signed in on the device:
// scores are kept there (the best per board) and sent with the next call that reaches the
// server. The view itself is the game's (onShowView); this layer hands it the pages.
//
// A behaviour so that it drives its transfers once a frame; answers run from its Update.
class GameServicesDesktop : public engine::Behaviour, public GameServices {
public:
    struct Config {
        std::string serverBase;  // ends with "/"; empty: no server
        std::function<std::string()> deviceId;
        engine::Prefs* prefs = nullptr;         // display name, best scores
        engine::Prefs* secretPrefs = nullptr;   // the device secret (kept obscured)
        engine::Random* random = nullptr;       // for the generated name
        double timeoutSeconds = 10.0;
    };
    using PageAnswer = std::function<void(const LeaderboardPage&)>;
    // (accepted, reason shown to the player when refused)
    using NameAnswer = std::function<void(bool accepted, const std::string& reason)>;

    static constexpr const char* PREF_NAME = "gs_display_name";
    static constexpr const char* PREF_SECRET = "gs_device_secret";
    static constexpr const char* PREF_BEST_PREFIX = "gs_best_";
    static constexpr const char* PREF_SENT_PREFIX = "gs_sent_";
    static constexpr std::size_t NAME_SHORTEST = 3;
    static constexpr std::size_t NAME_LONGEST = 20;
    static constexpr int TOP_COUNT = 50;

    void Configure(Config config);

    // GameServices
    void Activate() override { activated = true; }
    [[nodiscard]] bool IsSignedIn() const override { return signedIn; }
    void Authenticate(Answer onAnswer) override;
    void ReportScore(long score, const std::string& leaderboardId, Answer onAnswer) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;

    // The game's leaderboard view; opened by ShowLeaderboardUI.
    std::function<void(const std::string& leaderboardId)> onShowView;

    [[nodiscard]] bool HasServer() const { return !config.serverBase.empty(); }
    [[nodiscard]] std::string DisplayName() const;
    // Changes the display name: checked here, then by the server when one answers.
    void SetDisplayName(const std::string& name, NameAnswer onAnswer);
    // The best score kept on this device for the board.
    [[nodiscard]] long OwnBest(const std::string& leaderboardId) const;
    // One period of a board ("today" or "all"): the top 50 and the player's own line.
    void FetchLeaderboard(const std::string& leaderboardId, const std::string& period, PageAnswer onAnswer);

    // The rules a display name must keep (the server keeps the same).
    [[nodiscard]] static std::optional<std::string> NameProblem(const std::string& name);
    // A friendly name such as "Brave Otter 42".
    [[nodiscard]] static std::string FriendlyName(engine::Random& random);

    // Drops every call on its way; their answers never run.
    void CancelAll();

    void Update() override;

private:
    struct Pending {
        std::shared_ptr<HttpTransfer> transfer;
        std::function<void(const HttpTransfer&)> onDone;
    };
    void Post(const std::string& path, std::vector<std::pair<std::string, std::string>> fields,
              std::function<void(const HttpTransfer&)> onDone);
    // Signs in on the server (registering the device on its first time), then runs next(ok).
    void ServerSignIn(const std::string& name, std::function<void(bool ok, bool refused, std::string reason)> next);
    void SubmitBest(const std::string& leaderboardId, Answer onAnswer);
    [[nodiscard]] std::string Secret() const;
    void EnsureName();

    Config config;
    // A view asked for while calls were on their way: it opens once they answered, so what their
    // answers do (the session hides its loading overlay) happens before the view is up.
    std::optional<std::string> viewWaiting;
    // Answers of sign-ins asked for while one is on its way: they share its outcome, so a second
    // press cannot race the first registration.
    std::vector<Answer> signInWaiting;
    bool activated = false;
    bool signedIn = false;
    HttpClient http;
    std::deque<Pending> pending;
};

}  // namespace platform
