/*
 * Buys one product in a headless run by tapping through the real screens, and prints the outcome
 * for the caller. Run waits for the store, clears open popups, then goes through the shop or, for
 * the subscription, through the VIP offer. Each stage steps the app until the expected popup or
 * sheet appears or a step limit is reached. The result is an exit code: 0 when the purchase worked
 * or the subscription was already owned, 1 otherwise.
 */
#include "monetisation/StoreAutoBuyer.h"

#include <cstdio>
#include <functional>

#include <optional>

#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "monetisation/IAPManager.h"
#include "monetisation/PopupShop.h"
#include "monetisation/StoreSheet.h"
#include "monetisation/SubscriptionHelper.h"
#include "shell/PopupManager.h"

namespace {

// Searches depth first and returns the first active node of that name. Hidden nodes do not match,
// which is how Subscribe notices that a member has no buy button.
engine::Node* FindNamed(engine::Node& from, const std::string& name) {
    if (from.Name() == name && from.ActiveInHierarchy()) return &from;
    for (std::size_t i = 0; i < from.ChildCount(); ++i)
        if (engine::Node* n = FindNamed(from.Child(i), name)) return n;
    return nullptr;
}

engine::Node* FindInWorld(engine::App& app, const std::string& rootName, const std::string& name) {
    engine::Node* root = app.GetWorld().FindRoot(rootName);
    return root ? FindNamed(*root, name) : nullptr;
}

class Buyer {
public:
    Buyer(engine::App& theApp, std::string product) : app(theApp), runner(theApp), productId(std::move(product)) {}

    int Run() {
        IAPManager& iap = IAPManager::Instance();
        // The wait ends on success or failure of the store, at the latest after 600 steps. Only a
        // store that did initialise lets the run go on.
        if (!runner.StepUntil([&] { return iap.IsStoreInitialized || iap.IsStoreInitFailed; }, 60 * 10) ||
            !iap.IsStoreInitialized) {
            std::fprintf(stderr, "buy: the store did not start\n");
            return 1;
        }
        auto& popups = Plover::PopupManager::Instance();
        // Whatever the game left open goes first.
        for (int i = 0; i < 10 && popups.IsOpenPopupNow(); ++i)
            if (!CloseTop(popups)) break;
        // The subscription has its own popup and its own proof of success, so it leaves before the
        // coin balance is noted.
        if (productId == IAPManager::SUBSCRIBE_PRODUCT_ID) return Subscribe(popups);
        const int before = PlayerDataManager::Instance().Coin();

        // The shop is opened through its button when the start screen shows one, and directly
        // otherwise.
        if (engine::Node* shopButton = FindInWorld(app, "FirstLoad", "ButtonShop"))
            Tap(*shopButton);
        else
            popups.Show(GamePopup::PopupShop, {}, {});
        auto* shop = dynamic_cast<PopupShop*>(popups.CurrentPopup.Get());
        if (!shop) {
            std::fprintf(stderr, "buy: the shop did not open\n");
            return 1;
        }
        runner.Step(30);  // its slide
        ShopListItem* row = nullptr;
        // Entries can be gone or have no row, so both are checked before the product id is
        // compared. If several rows match, the last is used.
        for (auto& item : shop->shopListItems)
            if (ShopListItem* r = item.Get(); r && r->row && r->row->aos_product_id == productId) row = r;
        engine::Node* price = row ? FindNamed(row->GetNode(), "ButtonBuy") : nullptr;
        if (!price) {
            std::fprintf(stderr, "buy: the shop sells no \"%s\"\n", productId.c_str());
            return 1;
        }
        Tap(*price);
        // The tap only asks for the purchase. The store's sheet opens in its own time, within 120
        // steps here.
        if (!runner.StepUntil([] { return StoreSheet::Current() != nullptr; }, 120)) {
            std::fprintf(stderr, "buy: the store's buy sheet did not open\n");
            return 1;
        }
        runner.Step(30);
        engine::Node* buy = FindInWorld(app, "StoreSheet", "ButtonBuy");
        if (!buy) return 1;
        Tap(*buy);
        // The popup with the collected goods is the sign that the purchase was delivered.
        if (!runner.StepUntil([&] { return dynamic_cast<PopupItemCollect*>(popups.CurrentPopup.Get()); }, 300)) {
            std::fprintf(stderr, "buy: the purchase did not complete\n");
            return 1;
        }
        CloseTop(popups);  // the goods
        // The shop may or may not be on top again once the goods are closed, so it is closed only
        // if it is there.
        if (dynamic_cast<PopupShop*>(popups.CurrentPopup.Get())) CloseTop(popups);
        const int after = PlayerDataManager::Instance().Coin();
        // The change is printed with its sign: going from 500 to 700 coins gives "+200 coins" and
        // then "coins 700".
        std::printf("bought %s: %+d coins\ncoins %d\n", productId.c_str(), after - before, after);
        std::fflush(stdout);
        return 0;
    }

private:
    // Through the VIP offer: "subscribed until YYYY-MM-DD", or the store's refusal of a second one.
    int Subscribe(Plover::PopupManager& popups) {
        IAPManager& iap = IAPManager::Instance();
        popups.Show(GamePopup::PopupSubscribe, {}, {});
        runner.Step(30);  // its slide
        Popup* offer = popups.CurrentPopup.Get();
        // For a member this button is inactive and so not found, and the code goes on to ask the
        // store directly.
        engine::Node* buy = offer ? FindNamed(offer->GetNode(), "ButtonSubscribe") : nullptr;
        if (buy) {
            Tap(*buy);
            // If the sheet does not open within 60 steps, the direct request below is tried
            // instead of giving up.
            if (runner.StepUntil([] { return StoreSheet::Current() != nullptr; }, 60)) {
                runner.Step(30);
                if (engine::Node* confirm = FindInWorld(app, "StoreSheet", "ButtonBuy")) Tap(*confirm);
                // Here the subscriber state itself is the proof, since this purchase does not have
                // to end in a popup of goods.
                if (!runner.StepUntil([] { return SubscriptionHelper::IsSubscriber(); }, 300)) {
                    std::fprintf(stderr, "buy: the subscription did not start\n");
                    return 1;
                }
                return PrintSubscribed(iap);
            }
        }
        // No offer to take (a member sees the membership): the store itself answers.
        std::optional<platform::PurchaseFailureReason> refused;
        bool bought = false;
        if (!iap.BuyProduct(IAPManager::SUBSCRIBE_PRODUCT_ID, [&](const IAPManager::PurchaseEvent&) { bought = true; },
                            [&](platform::PurchaseFailureReason r) { refused = r; })) {
            std::fprintf(stderr, "buy: the store is not ready\n");
            return 1;
        }
        // The store may answer without opening a sheet. Then there is nothing to confirm and the
        // outcome is read as it stands.
        if (StoreSheet::Current()) {
            if (engine::Node* confirm = FindInWorld(app, "StoreSheet", "ButtonBuy")) Tap(*confirm);
            runner.StepUntil([&] { return bought || refused.has_value(); }, 300);
        }
        // Being subscribed already is an expected answer, so it is printed to standard output and
        // counts as success.
        if (refused == platform::PurchaseFailureReason::AlreadyOwned) {
            std::printf("refused: already subscribed\n");
            std::fflush(stdout);
            return 0;
        }
        // Neither handler may have run within the limit, in which case the message says "no
        // answer" instead of a reason.
        if (!bought) {
            std::fprintf(stderr, "buy: the subscription failed (%s)\n",
                         refused ? platform::ToString(*refused) : "no answer");
            return 1;
        }
        (void)iap.CheckSubscription();
        return PrintSubscribed(iap);
    }

    int PrintSubscribed(IAPManager& iap) {
        const auto expiry = iap.SubscriptionExpiry();
        if (!expiry) return 1;
        // Adding the local offset gives the same calendar day that the subscription popup shows.
        const auto offset = app.GetClock().LocalNow() - app.GetClock().UtcNow();
        std::printf("subscribed until %s\n", DateTimeText::Format(*expiry + offset).substr(0, 10).c_str());
        std::fflush(stdout);
        // Closes what the purchase left open. The limit of ten and the stop on failure keep a
        // popup that cannot be closed from looping forever.
        for (int i = 0; i < 10 && Plover::PopupManager::Instance().IsOpenPopupNow(); ++i)
            if (!CloseTop(Plover::PopupManager::Instance())) break;
        return 0;
    }

    // The position is read at the moment of the tap, so a node that is still sliding should be
    // given time first. The 30 steps afterwards let the tap take effect.
    void Tap(engine::Node& node) {
        const engine::Vec2 p = runner.ScreenPointOf(node);
        runner.Tap(p.x, p.y);
        runner.Step(30);
    }

    // Returns false when there is no popup or it has none of the known buttons; callers in a loop
    // stop on that. True means a button was tapped, not that the popup is gone.
    bool CloseTop(Plover::PopupManager& popups) {
        Popup* popup = popups.CurrentPopup.Get();
        if (!popup) return false;
        runner.Step(30);
        // The names are tried in this order, so a popup with both a close and an OK button is
        // dismissed by the close button.
        for (const char* name : {"ButtonClose", "ButtonOK", "ButtonCancel"})
            if (engine::Node* close = FindNamed(popup->GetNode(), name)) {
                Tap(*close);
                return true;
            }
        return false;
    }

    // Held by reference, so the app must outlive the buyer. RunHeadlessPurchase ensures this by
    // keeping the buyer on its own stack.
    engine::App& app;
    engine::HeadlessRunner runner;
    std::string productId;
};

}  // namespace

int RunHeadlessPurchase(engine::App& app, const std::string& productId) {
    Buyer buyer(app, productId);
    return buyer.Run();
}
