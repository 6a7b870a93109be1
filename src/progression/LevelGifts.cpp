#include "progression/LevelGifts.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "board/GameEvents.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "shell/GameEventManager.h"
#include "tables/BoundedJson.h"

std::string LevelGifts::Text(const Gift& gift) {
    nlohmann::json text = {{"pack_id", gift.packId}, {"levels", gift.levels}, {"coins", gift.coins}};
    return text.dump();
}

std::optional<LevelGifts::Gift> LevelGifts::Parse(const std::string& text) {
    auto json = tables::ParseBoundedJson<nlohmann::json>(text);
    if (!json.is_object()) return std::nullopt;
    auto pack = json.find("pack_id");
    auto levels = json.find("levels");
    auto coins = json.find("coins");
    if (pack == json.end() || !pack->is_string() || levels == json.end() || !levels->is_number_integer() ||
        coins == json.end() || !coins->is_number_integer())
        return std::nullopt;
    // Bounded like any stored value: a pack id of table size, a level count a pack can hold, a
    // gift far below any balance limit.
    const auto id = pack->get<std::string>();
    const auto count = levels->get<long long>();
    const auto amount = coins->get<long long>();
    if (id.empty() || id.size() > 64 || count < 1 || count > 100000 || amount < 0 || amount > 1000000)
        return std::nullopt;
    return Gift{id, static_cast<int>(count), static_cast<int>(amount)};
}

bool LevelGifts::IsPaid(const Gift& gift) {
    engine::App* app = engine::App::CurrentOrNull();
    return app && app->GetPrefs().GetInt(PAID_PREF_PREFIX + gift.packId, 0) >= gift.levels;
}

bool LevelGifts::Pay(const Gift& gift) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return false;
    engine::Prefs& prefs = app->GetPrefs();
    const std::string paidKey = PAID_PREF_PREFIX + gift.packId;
    bool paid = false;
    // The balance is written here rather than through AddCoin, whose event would run listeners
    // (and their own writes) inside the transaction.
    prefs.RunInTransaction([&] {
        if (prefs.GetInt(paidKey, 0) < gift.levels) {
            const long long balance =
                static_cast<long long>(prefs.GetInt(PlayerDataManager::KEY_CURRENCY_COIN, 0)) + gift.coins;
            prefs.SetInt(PlayerDataManager::KEY_CURRENCY_COIN,
                         static_cast<int>(std::min<long long>(balance, std::numeric_limits<int>::max())));
            prefs.SetInt(paidKey, gift.levels);
            paid = true;
        }
        prefs.DeleteKey(DUE_PREF);
    });
    if (paid && PlayerDataManager::Exists() && PlayerDataManager::Instance().IsLoaded()) {
        PlayerDataManager::Instance().LoadCoinAmount();
        GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::CollectedCoinCount));
    }
    return paid;
}

void LevelGifts::SettleDue(const std::map<std::string, int>& packLastCompletedLevel) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app || !app->GetPrefs().HasKey(DUE_PREF)) return;
    const auto gift = Parse(app->GetPrefs().GetString(DUE_PREF, ""));
    if (gift) {
        auto mark = packLastCompletedLevel.find(gift->packId);
        if (mark != packLastCompletedLevel.end() && mark->second >= gift->levels - 1) {
            Pay(*gift);
            return;
        }
    }
    app->GetPrefs().DeleteKey(DUE_PREF);
}
