/*
 * Pays coin gifts for pack progress once each, even if the game stops between completing a level
 * and paying. The order matters: NoteDue stores the gift before the completion is written, Pay
 * then moves coins, paid mark and note in one transaction, and SettleDue deals with a leftover
 * note at the next start. The paid mark is a level count per pack, so it covers the smaller gifts
 * of that pack too.
 */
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
    // Read as 64-bit, so a stored 3000000000 fails the range check below instead of being narrowed
    // to a different int first.
    const auto count = levels->get<long long>();
    const auto amount = coins->get<long long>();
    if (id.empty() || id.size() > 64 || count < 1 || count > 100000 || amount < 0 || amount > 1000000)
        return std::nullopt;
    return Gift{id, static_cast<int>(count), static_cast<int>(amount)};
}

void LevelGifts::ShowCreditedCoins() {
    if (!PlayerDataManager::Exists() || !PlayerDataManager::Instance().IsLoaded()) return;
    // The balance is reloaded before the event goes out, so quest listeners that read it find the
    // new coins.
    PlayerDataManager::Instance().LoadCoinAmount();
    GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::CollectedCoinCount));
}

LevelGifts::LevelGifts(engine::Prefs* prefs_, std::function<void()> onCoinsPaid_)
    : prefs(prefs_), onCoinsPaid(std::move(onCoinsPaid_)) {}

bool LevelGifts::IsPaid(const Gift& gift) const {
    // With a mark of 20, gifts for 10 and 20 levels count as paid and one for 30 does not.
    return prefs && prefs->GetInt(PAID_PREF_PREFIX + gift.packId, 0) >= gift.levels;
}

void LevelGifts::NoteDue(const Gift& gift) {
    if (prefs) prefs->SetString(DUE_PREF, Text(gift));
}

bool LevelGifts::Pay(const Gift& gift) {
    if (!prefs) return false;
    engine::Prefs& store = *prefs;
    const std::string paidKey = PAID_PREF_PREFIX + gift.packId;
    bool paid = false;
    // The balance is written here rather than through AddCoin, whose event would run listeners
    // (and their own writes) inside the transaction.
    store.RunInTransaction([&] {
        if (store.GetInt(paidKey, 0) < gift.levels) {
            // Summed in 64 bits and capped: 2147483600 plus 100 is stored as 2147483647 instead of
            // overflowing.
            const long long balance =
                static_cast<long long>(store.GetInt(PlayerDataManager::KEY_CURRENCY_COIN, 0)) + gift.coins;
            store.SetInt(PlayerDataManager::KEY_CURRENCY_COIN,
                         static_cast<int>(std::min<long long>(balance, std::numeric_limits<int>::max())));
            store.SetInt(paidKey, gift.levels);
            paid = true;
        }
        // The note goes even when the gift was paid before, otherwise the next start would take it
        // up again.
        store.DeleteKey(DUE_PREF);
    });
    if (paid && onCoinsPaid) onCoinsPaid();
    return paid;
}

void LevelGifts::SettleDue(const std::map<std::string, int>& packLastCompletedLevel) {
    if (!prefs || !prefs->HasKey(DUE_PREF)) return;
    const auto gift = Parse(prefs->GetString(DUE_PREF, ""));
    if (gift) {
        auto mark = packLastCompletedLevel.find(gift->packId);
        // The mark is a zero-based level index, so a gift for 10 levels needs a mark of at least
        // 9.
        if (mark != packLastCompletedLevel.end() && mark->second >= gift->levels - 1) {
            Pay(*gift);
            return;
        }
    }
    prefs->DeleteKey(DUE_PREF);
}
