#pragma once

#include "GameSprites.h"
#include "HeadlessApp.h"
#include "NodeSearch.h"
#include "PopupScene.h"
#include "TempFolder.h"

// A small running game for the store tests: a real app in a temporary data folder with the event
// bus, the player data, the popup manager with every popup, a shop table, and the IAPManager on
// the desktop test store. Pointer taps go through the headless runner on virtual time; Restart()
// ends the app and starts it again on the same folder (what a kill and a new start look like to
// the stored files).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "monetisation/IAPManager.h"
#include "monetisation/StoreSheet.h"
#include "server/GameDataLoader.h"
#include "server/LocalizingStringManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "tables/GameSpec.h"
#include "tables/Settings.h"

namespace storetest {

inline PacketDataSpecShop Row(int sid, const std::string& name, int storeType, const std::string& product,
                              int type1, int amount1, int type2, int amount2, const std::string& price) {
    PacketDataSpecShop r;
    r.sid = sid;
    r.product_name = name;
    r.store_type = storeType;
    r.aos_product_id = product;
    r.ios_product_id = product;
    r.item_type_01 = type1;
    r.item_amount_01 = amount1;
    r.item_type_02 = type2;
    r.item_amount_02 = amount2;
    r.price = price;
    return r;
}

// Table order differs from store_type order on purpose.
inline std::vector<PacketDataSpecShop> ShopTable() {
    return {Row(2, "Pouch of Coins", 2, "qz_coin_02", 1, 0, 0, 3, "1.99"),
            Row(1, "Handful of Coins", 1, "qz_coin_01", 1, 500, 0, 0, "0.99"),
            Row(4, "Chest of Coins", 4, "qz_coin_04", 1, 1300, 0, 5, "4.99"),
            Row(3, "Bag of Coins", 3, "qz_coin_03", 1, 750, 0, 0, "2.99"),
            Row(5, "Vault of Coins", 5, "qz_coin_05", 1, 2800, 0, 10, "9.99"),
            Row(6, "Treasury of Coins", 6, "qz_coin_06", 1, 22000, 0, 50, "69.99"),
            Row(7, "Rotate Mode", 10, "qz_pack_ratate", 0, 0, 0, 0, "9.99"),
            Row(8, "Starter Pack", 11, "qz_pack_starter", 1, 500, 0, 5, "0.99"),
            Row(9, "Unlock Pack", 12, "qz_pack_unlock", 0, 0, 0, 0, "1.99"),
            Row(10, "Premium Subscription", 13, "qz_pack_subscribe", 0, 2, 1, 100, "4.99")};
}

class StoreWorld {
public:
    explicit StoreWorld(std::filesystem::path dataDir, std::vector<PacketDataSpecShop> shop = ShopTable())
        : dir(std::move(dataDir)), rows(std::move(shop)) {
        Start();
    }
    ~StoreWorld() { Stop(); }

    void Start() {
        app = HeadlessApp(dir, 11);
        // Local time starts at 09:00 on a fixed day, plus whatever the test moved it by.
        engine::Clock& clock = app->GetClock();
        const auto localOffset = clock.LocalNow() - clock.UtcNow();
        clock.UseVirtualWallClock(MorningStart() - localOffset + moved);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        RegisterGameSprites(*app);
        LocalizingStringManager::Instance().Init({{0, "ITEM_NAME_HINT", "", "Hints"},
                                                  {0, "ITEM_NAME_COIN", "", "Coins"},
                                                  {0, "POPUP_SHOP_FREE_COIN_BUTTON", "", "Free Coins"}});
        GameSpec spec;
        spec.spec_shop = rows;
        GameDataLoader::ParseGameSpec(spec);
        const PopupScene scene = BuildPopupScene(*app);
        popups = &scene.popups;
        iap = &scene.root.CreateChild("IAPManager").AddComponent<IAPManager>();
        runner->Step(3);
    }

    void Stop() {
        runner.reset();
        iap = nullptr;
        popups = nullptr;
        app.reset();
        GameDataLoader::Clear();
    }

    void Restart() {
        Stop();
        Start();
    }

    [[nodiscard]] PlayerDataManager& Player() const { return PlayerDataManager::Instance(); }
    [[nodiscard]] Popup* Current() const { return popups->CurrentPopup.Get(); }
    template <class T>
    [[nodiscard]] T* Current() const {
        return dynamic_cast<T*>(popups->CurrentPopup.Get());
    }

    template <class T>
    T* Open(PopupType type, const EventData& data = {}, PopupClosed onClose = {}) {
        popups->Show(type, data, std::move(onClose));
        runner->StepSeconds(0.6);  // the entrance is over
        return Current<T>();
    }

    void Tap(engine::Node& node) {
        const auto p = runner->ScreenPointOf(node);
        runner->Tap(p.x, p.y);
        runner->Step(3);
    }
    // Taps a named node of the current popup; answers whether it was there.
    bool TapInPopup(const std::string& name) {
        Popup* popup = Current();
        if (!popup) return false;
        engine::Node* node = FindNamed(popup->GetNode(), name);
        if (!node) return false;
        Tap(*node);
        return true;
    }
    // Answers the store's buy sheet by pointer; false when no sheet is open.
    bool AnswerSheet(bool buy) {
        if (!StoreSheet::Current()) return false;
        runner->StepSeconds(0.4);
        engine::Node* root = app->GetWorld().FindRoot("StoreSheet");
        engine::Node* button = root ? FindNamed(*root, buy ? "ButtonBuy" : "ButtonCancel") : nullptr;
        if (!button) return false;
        Tap(*button);
        return true;
    }
    // Moves the virtual wall clock.
    void Advance(std::chrono::seconds by) {
        moved += by;
        app->GetClock().AdvanceWallClock(by);
    }
    // 2026-03-10 09:00:00 as wall-clock fields.
    static std::chrono::system_clock::time_point MorningStart() {
        return std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + std::chrono::hours{9};
    }
    std::chrono::system_clock::duration moved{};

    std::filesystem::path dir;
    std::vector<PacketDataSpecShop> rows;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    Plover::PopupManager* popups = nullptr;
    IAPManager* iap = nullptr;
};

// Installs a fresh settings set for one test and restores an empty one after it.
class ScopedSettings {
public:
    explicit ScopedSettings(std::initializer_list<std::pair<const char*, const char*>> values = {}) {
        tables::Settings settings;
        settings.Set("offline", "1");
        settings.Set("locale", "en");  // prices as English writes them, whatever the machine says
        for (const auto& [k, v] : values) settings.Set(k, v);
        tables::Settings::Install(std::move(settings));
    }
    ~ScopedSettings() { tables::Settings::Install(tables::Settings()); }
    void Set(const char* key, const char* value) { tables::Settings::Instance().Set(key, value); }
};

}  // namespace storetest
