#include "progression/SessionPacing.h"

#include <nlohmann/json.hpp>

#include "economy/DateTimeText.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "monetisation/AdViewController.h"
#include "platform/HttpClient.h"
#include "platform/Settings.h"
#include "server/GameOptions.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"

SessionPacing::SessionPacing(std::function<TimePoint()> now_, std::function<int()> totalCompletedLevels_)
    : now(std::move(now_)), totalCompletedLevels(std::move(totalCompletedLevels_)) {}

SessionPacing::~SessionPacing() = default;

bool SessionPacing::Open(PopupType type, const EventData& data, PopupClosed onClosed) {
    return Plover::PopupManager::Instance().Show(type, data, std::move(onClosed)) != nullptr;
}

void SessionPacing::Init() {
    adViewController = std::make_unique<AdViewController>();
    adViewController->now = now;
    adViewController->totalCompletedLevels = totalCompletedLevels;
    adViewController->isAdFree = [] { return PlayerDataManager::Instance().ADFree(); };
    adViewController->Init();
    if (engine::App* app = engine::App::CurrentOrNull()) {
        const std::string code = app->GetPrefs().GetString("country-code", "");
        if (!code.empty()) {
            countryCode = code;
            adViewController->UpdateADConditionByCountryCode(code);
        }
    }
}

bool SessionPacing::NeedsCountryLookup() const {
    return countryCode.empty() && engine::App::CurrentOrNull() != nullptr;
}

void SessionPacing::CountLevelStart() {
    if (!adViewController) return;
    adViewController->playCount += 1;
    CheckInterstitial();
}

void SessionPacing::CountReset() {
    if (!adViewController) return;
    adViewController->resetCount += 1;
    CheckInterstitial();
}

void SessionPacing::CheckInterstitial() {
    if (adViewController) adViewController->CheckInterstitialShow(false);
}

void SessionPacing::OnAppPause() {
    lastSessionTime = now();
}

void SessionPacing::OnAppResume() {
    if (!adViewController) return;
    auto away = std::chrono::duration_cast<std::chrono::seconds>(now() - lastSessionTime).count();
    if (away > adViewController->SleepStay()) {
        adViewController->CheckInterstitialShow(true);
        lastSessionTime = now();
    }
}

engine::Routine SessionPacing::CountryRequest() {
    const auto& settings = platform::Settings::Instance();
    std::string endpoint = settings.Get("geolocation_endpoint");
    if (endpoint.empty() || settings.GetBool("offline")) co_return;
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
    platform::HttpClient client;
    auto request = platform::HttpRequest::Get(
        endpoint + "/json/", {{"fields", "49155"}, {"key", settings.Get("geolocation_key")}});
    request.SetTimeouts(10.0, 20.0);
    auto transfer = client.Start(request);
    while (!transfer->IsDone()) {
        client.Poll();
        if (transfer->IsDone()) break;
        co_await engine::NextFrame();
    }
    // One try; a failure leaves the ad conditions as they are.
    if (!transfer->Succeeded() || transfer->StatusCode() >= 400) co_return;
    auto body = nlohmann::json::parse(transfer->Body(), nullptr, false);
    if (!body.is_object()) co_return;
    auto it = body.find("countryCode");
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty()) co_return;
    countryCode = it->get<std::string>();
    if (engine::App* app = engine::App::CurrentOrNull())
        app->GetPrefs().SetString("country-code", countryCode);
    if (adViewController) adViewController->UpdateADConditionByCountryCode(countryCode);
}

engine::Routine SessionPacing::SubscriptionCheck() {
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    // No store connection is part of this build: there is never an active subscription here.
    PlayerDataManager& player = PlayerDataManager::Instance();
    if (player.IsFirstAppInstall) co_return;
    if (totalCompletedLevels() >= GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_START_LEVEL, 10)) {
        bool opened = Open(PopupType::PopupSubscribe, {true},
                           [this](bool, const EventData&) { ShowDailyRewardPopup(); });
        if (!opened) ShowDailyRewardPopup();
    }
}

void SessionPacing::ShowDailyRewardPopup() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    // An unreadable time counts as absent.
    if (auto last = DateTimeText::Parse(app->GetPrefs().GetString("last_rewarded_time", ""))) {
        if (!PopupUtils::IsDifferentDay(*last, now())) return;
    }
    Open(PopupType::PopupDailyReward, {true}, {});
}
