/*
 * Keeps a balance per currency id and converts the balances to and from save JSON. LoadSaveData
 * creates the entries from currencySettings; the other methods work only on ids that exist there,
 * so spending or giving before a load has no effect.
 */
#include "shell/CurrencyManager.h"

nlohmann::ordered_json CurrencyManager::Save() {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    nlohmann::ordered_json list = nlohmann::ordered_json::object();
    for (const auto& [id, amount] : amounts) list[id] = amount;
    out["currencies"] = list;
    return out;
}

void CurrencyManager::LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) {
    amounts.clear();
    // Starting amounts go in first, so a currency absent from the save keeps its own.
    for (const auto& [id, settings] : currencySettings) amounts[id] = settings.startingAmount;
    if (!exists || !saveData.contains("currencies") || !saveData["currencies"].is_object()) return;
    // Unknown ids and non-integers are skipped, and negatives are raised to zero: a saved -5 loads
    // as 0, while 2.5 leaves the starting amount.
    for (const auto& [id, value] : saveData["currencies"].items())
        if (value.is_number_integer() && amounts.count(id)) amounts[id] = std::max(0, value.get<int>());
}

bool CurrencyManager::TrySpend(const std::string& currencyId, int amount) {
    auto it = amounts.find(currencyId);
    if (it == amounts.end() || amount < 0) return false;
    // A balance of 10 can pay 10 and reach 0; asking for 11 changes nothing and may open the
    // popup.
    if (it->second < amount) {
        auto s = currencySettings.find(currencyId);
        if (s != currencySettings.end() && s->second.showNotEnoughPopup && showNotEnoughPopup)
            showNotEnoughPopup(currencyId);
        return false;
    }
    it->second -= amount;
    return true;
}

void CurrencyManager::Give(const std::string& currencyId, int amount) {
    auto it = amounts.find(currencyId);
    if (it == amounts.end() || amount <= 0) return;
    it->second += amount;
}

int CurrencyManager::GetAmount(const std::string& currencyId) const {
    auto it = amounts.find(currencyId);
    return it == amounts.end() ? 0 : it->second;
}
