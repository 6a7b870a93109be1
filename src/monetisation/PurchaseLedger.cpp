/*
 * Keeps two records in the app's prefs: the list of credited orders, and a note of the balances
 * for an order still being credited. A caller checks IsCredited, calls Begin before changing
 * balances and Commit after; a note still present at the next start means the credit was cut
 * short, and Recover returns to the noted balances.
 */
#include "monetisation/PurchaseLedger.h"

#include <nlohmann/json.hpp>

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Prefs.h"
#include "tables/BoundedJson.h"

namespace {

using Json = nlohmann::json;

engine::Prefs* Prefs() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetPrefs() : nullptr;
}

// Missing prefs or a stored value that is not an array count as an empty list, so callers can
// always iterate or append.
Json CreditedList() {
    engine::Prefs* prefs = Prefs();
    if (!prefs) return Json::array();
    Json list = tables::ParseBoundedJson<Json>(prefs->GetString(PurchaseLedger::KEY_CREDITED, "[]"));
    return list.is_array() ? list : Json::array();
}

// Begin and Recover share this list. Besides coins, only these item types are noted and put back,
// so another item sold for money has to be added here.
constexpr ItemType COUNTED[] = {ItemType::Hint, ItemType::ADRemoved};

}  // namespace

bool PurchaseLedger::IsCredited(const std::string& orderId) {
    for (const auto& id : CreditedList())
        if (id.is_string() && id.get<std::string>() == orderId) return true;
    return false;
}

void PurchaseLedger::Begin(const std::string& orderId) {
    engine::Prefs* prefs = Prefs();
    if (!prefs) return;
    PlayerDataManager& player = PlayerDataManager::Instance();
    Json note{{"order", orderId}, {"coin", player.Coin()}};
    for (ItemType type : COUNTED) note[ItemTypeName(type)] = player.GetItemAmount(type);
    prefs->SetString(KEY_CREDITING, note.dump());
}

// Without prefs the extra write still runs, but the order is not remembered.
void PurchaseLedger::Commit(const std::string& orderId, const std::function<void()>& alsoWrite) {
    engine::Prefs* prefs = Prefs();
    if (!prefs) {
        if (alsoWrite) alsoWrite();
        return;
    }
    prefs->RunInTransaction([&] {
        Json list = CreditedList();
        // New orders go to the end and the oldest leave from the front, so the 201st order pushes
        // out the first.
        list.push_back(orderId);
        while (list.size() > MAX_REMEMBERED) list.erase(list.begin());
        prefs->SetString(KEY_CREDITED, list.dump());
        prefs->DeleteKey(KEY_CREDITING);
        if (alsoWrite) alsoWrite();
    });
}

void PurchaseLedger::Recover() {
    engine::Prefs* prefs = Prefs();
    if (!prefs || !prefs->HasKey(KEY_CREDITING)) return;
    const Json note = tables::ParseBoundedJson<Json>(prefs->GetString(KEY_CREDITING, ""));
    prefs->DeleteKey(KEY_CREDITING);
    if (!note.is_object() || !note.contains("order") || !note["order"].is_string()) return;
    // An order already on the list was fully credited, so its balances must stay as they are.
    if (IsCredited(note["order"].get<std::string>())) return;
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.Load();
    if (auto it = note.find("coin"); it != note.end() && it->is_number_integer()) {
        // Balances are corrected by the difference: 500 coins noted and 700 loaded give -200. Load
        // runs first so that the difference is taken from the saved state.
        const int delta = it->get<int>() - player.Coin();
        if (delta != 0) player.AddCoin(delta);
    }
    for (ItemType type : COUNTED) {
        auto it = note.find(ItemTypeName(type));
        if (it == note.end() || !it->is_number_integer()) continue;
        const int delta = it->get<int>() - player.GetItemAmount(type);
        if (delta != 0) player.AddItem(type, delta);
    }
}
