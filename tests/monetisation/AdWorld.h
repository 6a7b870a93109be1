#pragma once

#include "HeadlessApp.h"
#include "TempFolder.h"

// A small running app for the advert tests: a real app in a temporary data folder with the
// sprite factory's pictures, the popup manager with the loading popup, the UI manager, the player
// data and the advert manager over the desktop test adverts, stepped by the headless runner on
// virtual time. Pointer input goes in at screen points.

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "board/GameArt.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/art/ArtLoader.h"
#include "engine/headless/HeadlessRunner.h"
#include "monetisation/AdNetworkManager.h"
#include "monetisation/AdNetworkMediation.h"
#include "platform/DesktopAdProvider.h"
#include "shell/GameEventManager.h"
#include "shell/PopupLoading.h"
#include "shell/PopupManager.h"
#include "shell/UIManager.h"
#include "tables/Settings.h"

// Installs advert settings for one test and puts the previous ones back.
class AdSettings {
public:
    AdSettings() : previous(tables::Settings::Instance()) {}
    ~AdSettings() { tables::Settings::Install(previous); }
    void Set(const std::string& key, const std::string& value) {
        tables::Settings s = tables::Settings::Instance();
        s.Set(key, value);
        tables::Settings::Install(s);
    }

private:
    tables::Settings previous;
};

using AdFormat = platform::DesktopAdProvider::Format;

class AdWorld {
public:
    // init: AdNetworkInit runs as the UI manager starts (as in the game), before the first frame.
    explicit AdWorld(const std::filesystem::path& dir, bool noAds = false, bool adFree = false) {
        app = HeadlessApp(dir);
        engine::art::LoadInto(*app, GameArt::Request());
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        if (noAds) app->GetObscuredPrefs().SetInt(AdNetworkManager::NO_ADS_KEY, 1);
        root = &app->GetWorld().CreateRoot("FirstLoad");
        root->Stretch();
        engine::Node& services = root->CreateChild("Services");
        services.AddComponent<GameEventManager>();
        player = &services.AddComponent<PlayerDataManager>();
        ads = &services.AddComponent<AdNetworkManager>();
        auto& ui = services.AddComponent<UIManager>();
        ui.hooks.adNetworkInit = [] { AdNetworkManager::Instance().AdNetworkInit(); };
        // Something of the game under the adverts: a button filling the canvas.
        engine::Node& game = root->CreateChild("GameButton");
        game.Stretch();
        game.AddComponent<engine::Image>().SetSprite("white");
        game.AddComponent<engine::Button>().onClick.AddListener([this] { ++gameTaps; });
        engine::Node& popupLayer = root->CreateChild("Popups");
        popups = &popupLayer.AddComponent<Plover::PopupManager>();
        popups->m_PopupList.AddPopup(PopupType::PopupLoading, &PopupLoading::Build);
        if (adFree) player->SetAdFree();
        runner->Step(1);
        if (adFree) player->SetAdFree();  // the player data loads on its first frame
    }
    ~AdWorld() {
        runner.reset();
        app.reset();
    }

    [[nodiscard]] platform::DesktopAdProvider* Provider() const { return ads->DesktopProvider(); }
    [[nodiscard]] AdNetworkMediation* Mediation() const {
        return dynamic_cast<AdNetworkMediation*>(ads->adNetwork.get());
    }
    [[nodiscard]] double Time() const { return app->GetClock().UnscaledTime(); }
    [[nodiscard]] bool LoadingOpen() const { return UIManager::Instance().popupLoading.Get() != nullptr; }
    [[nodiscard]] std::optional<AdFormat> Showing() const {
        return Provider() ? Provider()->ShowingFormat() : std::nullopt;
    }

    // Steps until both full-screen formats are loaded (or the time runs out).
    bool WaitReady(double seconds = 10) {
        return runner->StepUntil(
            [this] {
                return ads->adNetwork && ads->adNetwork->IsInterstitialReady() &&
                       ads->adNetwork->IsRewardedVideoReady();
            },
            static_cast<int>(seconds * 60));
    }
    void Tap(const engine::Node& node) {
        const engine::Vec2 p = runner->ScreenPointOf(node);
        runner->Tap(p.x, p.y);
    }
    // Taps the middle of the canvas.
    void TapCentre() { runner->Tap(runner->Width() / 2.0f, runner->Height() / 2.0f); }
    // Presses the advert's close button once it can be pressed.
    bool CloseAdvert(double waitSeconds = 30) {
        if (!runner->StepUntil([this] { return Provider() && Provider()->CloseButton(); },
                               static_cast<int>(waitSeconds * 60)))
            return false;
        Tap(*Provider()->CloseButton());
        runner->Step(2);
        return true;
    }

    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    engine::Node* root = nullptr;
    PlayerDataManager* player = nullptr;
    AdNetworkManager* ads = nullptr;
    Plover::PopupManager* popups = nullptr;
    int gameTaps = 0;
};
