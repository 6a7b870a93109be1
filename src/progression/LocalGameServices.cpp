/*
 * Stands between the level session and the desktop game-services layer. Activate creates the layer
 * on a root node of its own and hands it its settings and a handler that opens the leaderboard
 * popup. Authenticate has to succeed before ReportScore passes anything on, and the layer is held
 * weakly, so calls look it up again each time. The destructor cancels open requests and then
 * destroys the node.
 */
#include "progression/LocalGameServices.h"

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "platform/GameServicesDesktop.h"
#include "progression/PopupLeaderboard.h"
#include "progression/PopupSignIn.h"
#include "server/GameSettings.h"
#include "server/NetworkManager.h"
#include "shell/PopupManager.h"
#include "tables/Settings.h"

namespace {

// The game server's address for the leaderboard calls; empty when the game runs offline.
std::string LeaderboardServer() {
    // The first match wins: offline mode beats everything, then the address of a running network
    // manager, then the override, and last the live configuration.
    const auto& settings = tables::Settings::Instance();
    if (settings.GetBool("offline")) return {};
    if (NetworkManager::Exists()) return NetworkManager::Instance().URL;
    if (auto custom = GameSettings::ServerUrlOverride(); !custom.empty()) return custom;
    return GameSettings::GameServerConfig::Live();
}

// The board of the setting "leaderboard_id"; the game's one board when the setting is empty.
std::string BoardId(const std::string& configured) {
    return configured.empty() ? std::string(LocalGameServices::DEFAULT_LEADERBOARD_ID) : configured;
}

// Without a popup manager the request is dropped. The popup type is registered at its first use,
// and the check keeps later calls from adding it again.
void OpenView(platform::GameServicesDesktop& layer, const std::string& leaderboardId) {
    if (!Plover::PopupManager::Exists()) return;
    auto& popups = Plover::PopupManager::Instance();
    if (!popups.m_PopupList.GetPopup(PopupLeaderboard::TYPE))
        popups.m_PopupList.AddPopup(PopupLeaderboard::TYPE,
                                    [](engine::Node& parent) -> engine::Node& { return PopupLeaderboard::Build(parent); });
    engine::Weak<platform::GameServicesDesktop> weak(&layer);
    // The layer goes in before the first page is asked for.
    auto* view = dynamic_cast<PopupLeaderboard*>(popups.Show(PopupLeaderboard::TYPE, {}, {}));
    if (!view) return;
    view->services = weak;
    view->leaderboardId = leaderboardId;
    // Comes after the services and the board id are set, because choosing the period relies on
    // both.
    view->SelectPeriod("all");
    // The display name is offered once, over the first view; it stays editable from the view.
    engine::App* app = engine::App::CurrentOrNull();
    if (app && app->GetPrefs().GetString(LocalGameServices::PREF_NAME_ASKED, "").empty()) {
        // Noted before the name popup opens, so closing that popup without a name does not bring
        // it back at the next view.
        app->GetPrefs().SetString(LocalGameServices::PREF_NAME_ASKED, "true");
        engine::Weak<PopupLeaderboard> viewWeak(view);
        (void)PopupSignIn::Open(layer, [viewWeak](bool, const EventData&) {
            if (PopupLeaderboard* v = viewWeak.Get()) v->SelectPeriod(v->period);
        });
    }
}

}  // namespace

LocalGameServices::LocalGameServices() = default;
LocalGameServices::~LocalGameServices() {
    // Answers still on their way would reach a session that is gone.
    if (platform::GameServicesDesktop* l = layer.Get()) {
        l->CancelAll();
        l->GetNode().Destroy();
    }
}

platform::GameServicesDesktop* LocalGameServices::Layer() const {
    return layer.Get();
}

void LocalGameServices::Activate() {
    // Set even when there is no app to hold a layer; Authenticate therefore tests the flag and the
    // layer.
    activated = true;
    engine::App* app = engine::App::CurrentOrNull();
    // A second call activates the existing layer again instead of making another one.
    if (!app || layer.Get()) {
        if (auto* l = layer.Get()) l->Activate();
        return;
    }
    engine::Node& node = app->GetWorld().CreateRoot("GameServices");
    auto& desktop = node.AddComponent<platform::GameServicesDesktop>();
    platform::GameServicesDesktop::Config config;
    config.serverBase = LeaderboardServer();
    config.deviceId = [] { return PlayerDataManager::GetDeviceID(); };
    // The layer gets plain pointers into the app, so these objects must live as long as it uses
    // them.
    config.prefs = &app->GetPrefs();
    config.secretPrefs = &app->GetObscuredPrefs();
    config.random = &app->GetRandom();
    desktop.Configure(std::move(config));
    // The handler is stored in the layer it refers to, so it holds that layer weakly and does
    // nothing once it is gone.
    desktop.onShowView = [weak = engine::Weak<platform::GameServicesDesktop>(&desktop)](const std::string& id) {
        if (auto* l = weak.Get()) OpenView(*l, id);
    };
    desktop.Activate();
    layer = &desktop;
}

void LocalGameServices::Authenticate(const std::function<void(bool success)>& onAnswer) {
    platform::GameServicesDesktop* l = layer.Get();
    if (!activated || !l) {
        signedIn = false;
        if (onAnswer) onAnswer(false);
        return;
    }
    // The answer writes to this session, whose destructor takes the layer down; a layer that is
    // gone therefore stands for a session that is gone.
    l->Authenticate([this, onAnswer, weak = layer](bool success) {
        // The session may be gone by the time a server answers.
        if (!weak.Get()) return;
        signedIn = success;
        if (onAnswer) onAnswer(success);
    });
}

void LocalGameServices::ReportScore(long score, const std::string& leaderboardId,
                                    const std::function<void(bool success)>& onAnswer) {
    platform::GameServicesDesktop* l = layer.Get();
    if (!signedIn || !l) {
        if (onAnswer) onAnswer(false);
        return;
    }
    const std::string board = BoardId(leaderboardId);
    // Kept before the server answers and not taken back on failure. It is the last score, not the
    // best: 900 after 1200 leaves 900. The key is the resolved board, so an empty id is filed
    // under "main".
    scores[board] = score;
    l->ReportScore(score, board, onAnswer);
}

void LocalGameServices::ShowLeaderboardUI() {
    // Counts requests, including those made while there is no layer and nothing opens.
    ++leaderboardViewsOpened;
    if (platform::GameServicesDesktop* l = layer.Get())
        l->ShowLeaderboardUI(BoardId(tables::Settings::Instance().Get("leaderboard_id")));
}
