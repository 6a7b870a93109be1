/*
 * Keeps subscription facts in the app's preferences, keyed by a prefix plus the product id.
 * Remember writes the expiry as text and KnownExpiry reads it back, while CountPaidPeriods
 * compares the store's total of charged periods with the stored one, so a repeated report adds
 * nothing. Without a running app, no preference is read or written.
 */
#include "monetisation/SubscriptionLedger.h"

#include <charconv>
#include <string_view>

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "monetisation/IAPManager.h"

std::chrono::system_clock::time_point SubscriptionLedger::UtcNow() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->GetClock().UtcNow() : std::chrono::system_clock::now();
}

std::optional<std::chrono::system_clock::time_point> SubscriptionLedger::KnownExpiry(const std::string& productId) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return std::nullopt;
    const std::string text = app->GetPrefs().GetString(KEY_KNOWN_EXPIRY_PREFIX + productId, "");
    long long seconds = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Accepts only a whole positive number of seconds: "12x" fails because parsing stops before
    // the end. Empty text is what Remember stores for a product that is not subscribed.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || seconds <= 0) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

void SubscriptionLedger::Remember(const platform::SubscriptionInfo& info) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(info.expireDate.time_since_epoch()).count();
    app->GetPrefs().SetString(KEY_KNOWN_EXPIRY_PREFIX + info.productId,
                              info.subscribed ? std::to_string(seconds) : std::string());
}

void SubscriptionLedger::CountPaidPeriods(const platform::SubscriptionInfo& info, bool count) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app || info.paidPeriods <= 0) return;
    const std::string key = KEY_PAID_PERIODS_PREFIX + info.productId;
    const int counted = app->GetPrefs().GetInt(key, 0);
    // The stored number never goes down: a report equal to or below it changes nothing.
    if (counted >= info.paidPeriods) return;
    if (!count) {
        app->GetPrefs().SetInt(key, info.paidPeriods);
        return;
    }
    const int index = IAPManager::CatalogueIndex(info.productId);
    // Stays 0 for a product outside the catalogue or a price that does not parse; its periods then
    // raise PayCount but add no money.
    int cents = 0;
    if (index >= 0) {
        const std::string_view list = IAPManager::priceDollar[static_cast<std::size_t>(index)];
        std::from_chars(list.data(), list.data() + list.size(), cents);
    }
    PlayerDataManager& player = PlayerDataManager::Instance();
    // Only the difference is added. With 2 periods stored, 5 reported and a price of 499 cents,
    // PayCount grows by 3 and PayTotalDollar by 14.97.
    player.PayCount += info.paidPeriods - counted;
    player.PayTotalDollar += static_cast<float>(cents * (info.paidPeriods - counted)) / 100.0f;
    player.SavePayInfo();
    app->GetPrefs().SetInt(key, info.paidPeriods);
}

