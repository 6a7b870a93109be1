#pragma once

#include <functional>
#include <map>
#include <string>

#include "shell/SaveableManager.h"

// Amounts of the template currencies by id, saved as "currency_manager". The game spends through
// TrySpend("coins", n); its real coin balance lives with the player data.
class CurrencyManager : public SaveableManager<CurrencyManager> {
public:
    struct CurrencySettings {
        int startingAmount = 0;
        // Show the "not enough" popup when an amount cannot be paid.
        bool showNotEnoughPopup = false;
    };

    // Currencies known to the service (set before it starts; "coins" by default).
    std::map<std::string, CurrencySettings> currencySettings{{"coins", {}}};
    // Opens the "not enough" popup for a currency; empty when there is no popup service.
    std::function<void(const std::string& currencyId)> showNotEnoughPopup;

    [[nodiscard]] std::string SaveId() const override { return "currency_manager"; }
    [[nodiscard]] nlohmann::ordered_json Save() override;

    // Pays amount when the balance allows it; never goes below zero.
    [[nodiscard]] bool TrySpend(const std::string& currencyId, int amount);
    void Give(const std::string& currencyId, int amount);
    [[nodiscard]] int GetAmount(const std::string& currencyId) const;

protected:
    void LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) override;

private:
    std::map<std::string, int> amounts;
};
