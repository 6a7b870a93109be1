// The subscription on the real offer popup and the desktop test store: the check re-derived at
// every start, the ad-free status the advert pacing reads, the daily gift once per calendar day,
// the legal panels, and a lapse when the store stops renewing.
#include <gtest/gtest.h>

#include "StoreWorld.h"
#include "analytics/FBAppEvent.h"
#include "board/GamePopups.h"
#include "economy/PopupItemCollect.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "monetisation/AdViewController.h"
#include "monetisation/PopupSubscribe.h"
#include "monetisation/SubscriptionHelper.h"
#include "progression/SessionPacing.h"
#include "server/GameOptions.h"

namespace {

using namespace storetest;

class Subscription : public ::testing::Test {
protected:
    ScopedSettings settings;
    TempFolder dir;
    std::unique_ptr<StoreWorld> world = std::make_unique<StoreWorld>(dir.path);

    // Answers whether a daily gift popup opened (and closes it).
    bool CollectGift() {
        auto* gift = world->Current<PopupItemCollect>();
        if (!gift) return false;
        EXPECT_EQ(PopupItemCollect::GetPath(), ITEM_GET_PATH::Subscribe);
        EXPECT_TRUE(gift->itemUIs[2].slot->ActiveSelf());  // the ad-removal icon
        EXPECT_EQ(gift->itemUIs[2].icon->GetSprite(), world->app->GetSprites().Get("icon_no_ads"));
        EXPECT_TRUE(world->TapInPopup("ButtonClose"));
        return true;
    }
    int Interstitials() {
        AdViewController ads;
        ads.isAdFree = [] { return SubscriptionHelper::IsAdFree(); };
        ads.startLevel = 0;
        ads.CheckInterstitialShow(true);
        return ads.interstitialsShown;
    }
};

TEST_F(Subscription, WithoutAReceiptThereIsNoGiftNoAdFreeAndTheCheckIsFalse) {
    EXPECT_FALSE(world->iap->CheckSubscription());
    EXPECT_FALSE(SubscriptionHelper::IsAdFree());
    EXPECT_EQ(world->Current(), nullptr);
    EXPECT_TRUE(world->iap->subscriptions.empty());
    EXPECT_GT(Interstitials(), 0);
}

TEST_F(Subscription, BoughtOnTheOfferItGivesOneGiftPerDayAndNoInterstitials) {
    int closes = 0;
    ASSERT_NE(world->Open<PopupSubscribe>(GamePopup::PopupSubscribe, {},
                                          [&](bool, const EventData&) { ++closes; }),
              nullptr);
    ASSERT_TRUE(world->TapInPopup("ButtonSubscribe"));
    ASSERT_TRUE(world->AnswerSheet(true));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(SubscriptionHelper::IsAdFree());
    const int coins = world->Player().Coin();
    EXPECT_EQ(coins, 100);
    EXPECT_EQ(world->Player().GetItemAmount(ItemType::Hint), 2);
    EXPECT_TRUE(CollectGift());
    EXPECT_EQ(world->app->GetPrefs().GetString("sub_rcv_qz_pack_subscribe", ""), SubscriptionHelper::Today());
    EXPECT_EQ(Interstitials(), 0);
    EXPECT_EQ(world->Player().PayCount, 0);  // the free days cost nothing

    // A second start the same day: ad-free again once checked, no second gift.
    world->Advance(std::chrono::hours(6));
    world->Restart();
    EXPECT_FALSE(SubscriptionHelper::IsAdFree());
    EXPECT_TRUE(world->iap->CheckSubscription());
    EXPECT_TRUE(SubscriptionHelper::IsAdFree());
    EXPECT_FALSE(CollectGift());
    ASSERT_EQ(world->iap->subscriptions.size(), 1u);
    EXPECT_TRUE(world->iap->subscriptions[0].IsActivated);
    EXPECT_TRUE(world->iap->subscriptions[0].HasReceivedToday);

    // The next calendar day brings the next gift.
    world->Advance(std::chrono::hours(12));
    world->Restart();
    EXPECT_TRUE(world->iap->CheckSubscription());
    EXPECT_TRUE(CollectGift());
    EXPECT_EQ(world->Player().Coin(), 200);
    EXPECT_FALSE(world->iap->CheckSubscription() && CollectGift());

    // Once the free days are over the first period is charged, and counted once.
    world->Advance(std::chrono::hours(24 * 3));
    world->Restart();
    EXPECT_TRUE(world->iap->CheckSubscription());
    EXPECT_TRUE(world->iap->CheckSubscription());
    EXPECT_EQ(world->Player().PayCount, 1);
    EXPECT_NEAR(world->Player().PayTotalDollar, 4.99f, 1e-4);
}

TEST_F(Subscription, ATrialCancelledBeforeItsEndLapsesAndNeverPays) {
    settings.Set("store_subscription_renews", "0");
    settings.Set("store_subscription_seconds", "86400");
    ASSERT_TRUE(world->iap->BuyProduct(IAPManager::SUBSCRIBE_PRODUCT_ID, {}, {}));
    ASSERT_TRUE(world->AnswerSheet(true));
    world->Advance(std::chrono::hours(24 * 3 + 1));
    world->Restart();
    EXPECT_EQ(world->Player().PayCount, 0);
    EXPECT_FALSE(world->iap->CheckSubscription());
    EXPECT_FALSE(SubscriptionHelper::IsAdFree());
    EXPECT_EQ(world->Current(), nullptr);
    EXPECT_GT(Interstitials(), 0);
}

TEST_F(Subscription, TheOfferSwitchesBetweenPrivacyPolicyAndTermsOfUse) {
    auto* offer = world->Open<PopupSubscribe>(GamePopup::PopupSubscribe);
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->pp->ActiveSelf());
    EXPECT_FALSE(offer->tou->ActiveSelf());
    ASSERT_TRUE(world->TapInPopup("ButtonTermsOfUse"));
    EXPECT_FALSE(offer->pp->ActiveSelf());
    EXPECT_TRUE(offer->tou->ActiveSelf());
    ASSERT_TRUE(world->TapInPopup("ButtonPrivacyPolicy"));
    EXPECT_TRUE(offer->pp->ActiveSelf());
    EXPECT_FALSE(offer->tou->ActiveSelf());
    int banner = -1;
    SubscriptionHelper::SetBannerVisible() = [&](bool visible) { banner = visible; };
    ASSERT_TRUE(world->TapInPopup("ButtonClose"));
    EXPECT_EQ(banner, 1);  // not ad-free: the banner comes back
    SubscriptionHelper::SetBannerVisible() = {};
    EXPECT_FALSE(world->popups->IsOpenPopupNow());
}

}  // namespace

namespace {

TEST_F(Subscription, TheVipButtonShowsTheSubscriberState) {
    engine::Node& holder = UiBuild::Place(world->app->GetWorld().CreateRoot("Home").CreateChild("Subscribe"),
                                          {140, 170}, {0, 0});
    // The child has to be called "Button", because the lookup below finds the image by that name.
    UiBuild::IconButton(holder, "icon_no_ads", {120, 120}, {0, 18}, UiBuild::SECONDARY, {})
        .GetNode()
        .SetName("Button");
    engine::Text& caption = UiBuild::Label(holder, "VIP", 24, {150, 34}, {0, -64});
    auto* face = holder.FindChild("Button")->GetComponent<engine::Image>();
    SubscriptionHelper::ShowButtonState(holder);
    // Without a subscription the caption keeps the text it was built with.
    EXPECT_EQ(caption.GetText(), "VIP");
    ASSERT_TRUE(world->iap->BuyProduct(IAPManager::SUBSCRIBE_PRODUCT_ID, {}, {}));
    ASSERT_TRUE(world->AnswerSheet(true));
    // The check comes before the second ShowButtonState, so the button is redrawn from a freshly
    // derived status.
    EXPECT_TRUE(world->iap->CheckSubscription());
    SubscriptionHelper::ShowButtonState(holder);
    EXPECT_EQ(caption.GetText(), "VIP Active");
    EXPECT_EQ(face->GetColor(), UiBuild::SUCCESS);
}

}  // namespace

namespace {

// Buys the subscription on the store's sheet and collects the first gift.
void Subscribe(StoreWorld& world) {
    ASSERT_TRUE(world.iap->BuyProduct(IAPManager::SUBSCRIBE_PRODUCT_ID, {}, {}));
    ASSERT_TRUE(world.AnswerSheet(true));
    ASSERT_TRUE(world.iap->CheckSubscription());
    ASSERT_TRUE(world.TapInPopup("ButtonClose"));
}

// A paying player whose store cannot start stays a subscriber on the last state the store gave
// (ad-free, no second gift today, no interstitials), and the store is asked again when it starts.
TEST_F(Subscription, AStoreThatCannotStartKeepsTheLastKnownSubscription) {
    Subscribe(*world);
    world->Advance(std::chrono::hours(1));
    settings.Set("store_fail", "init");
    world->Restart();
    ASSERT_TRUE(world->iap->IsStoreInitFailed);
    EXPECT_TRUE(world->iap->CheckSubscription());
    EXPECT_TRUE(SubscriptionHelper::IsAdFree());
    EXPECT_TRUE(SubscriptionHelper::IsSubscriber());
    EXPECT_EQ(Interstitials(), 0);
    EXPECT_EQ(world->Current(), nullptr);  // today's gift was given

    // The connection comes back on a later day: the store is asked and the gift follows.
    settings.Set("store_fail", "");
    world->Advance(std::chrono::hours(24));
    world->iap->Initialize();
    world->runner->Step(2);
    ASSERT_TRUE(world->iap->IsStoreInitialized);
    EXPECT_NE(world->Current<PopupItemCollect>(), nullptr);

    // Past the known expiry (the free days), with the store still down, the state no longer holds.
    settings.Set("store_fail", "init");
    settings.Set("store_subscription_renews", "0");
    world->Advance(std::chrono::hours(24 * 3));
    world->Restart();
    EXPECT_FALSE(world->iap->CheckSubscription());
    EXPECT_FALSE(SubscriptionHelper::IsAdFree());
}

// Moving the device date back and forth pays no gift twice: only a later day pays.
TEST_F(Subscription, MovingTheDateToAndFroPaysNoExtraGift) {
    Subscribe(*world);
    const int hints = world->Player().GetItemAmount(ItemType::Hint);
    int gifts = 0;
    const int steps[] = {24, -24, 24, -24, 24, 24};  // hours; days 2, 1, 2, 1, 2, 3
    for (int hours : steps) {
        world->Advance(std::chrono::hours(hours));
        world->Restart();
        ASSERT_TRUE(world->iap->CheckSubscription());
        if (world->Current<PopupItemCollect>()) {
            ++gifts;
            ASSERT_TRUE(world->TapInPopup("ButtonClose"));
        }
    }
    EXPECT_EQ(gifts, 2);  // day 2 once, day 3 once
    EXPECT_EQ(world->Player().GetItemAmount(ItemType::Hint), hints + 2 * 2);
}

// A subscriber's VIP offer shows the membership and its renewal date instead of a second sale;
// the store refuses to sell it twice and records no second payment.
TEST_F(Subscription, ASubscriberSeesTheMembershipAndIsNotSoldItTwice) {
    Subscribe(*world);
    auto* offer = world->Open<PopupSubscribe>(GamePopup::PopupSubscribe);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(FindNamed(offer->GetNode(), "ButtonSubscribe"), nullptr);
    ASSERT_NE(offer->membership.Get(), nullptr);
    EXPECT_TRUE(offer->membership->GetNode().ActiveInHierarchy());
    EXPECT_NE(offer->membership->GetText().find("Renews on 2026-03-13"), std::string::npos);
    ASSERT_TRUE(world->TapInPopup("ButtonClose"));

    std::vector<platform::PurchaseFailureReason> failures;
    ASSERT_TRUE(world->iap->BuyProduct(IAPManager::SUBSCRIBE_PRODUCT_ID, {},
                                       [&](platform::PurchaseFailureReason r) { failures.push_back(r); }));
    EXPECT_EQ(StoreSheet::Current(), nullptr);
    EXPECT_EQ(failures, std::vector<platform::PurchaseFailureReason>{platform::PurchaseFailureReason::AlreadyOwned});
    EXPECT_EQ(world->Player().PayCount, 0);
}

// The app events: a purchase carries the shop row's product name; the subscription is reported
// at each daily gift, not at its purchase.
TEST_F(Subscription, PurchaseEventsNameTheRowAndTheSubscriptionIsReportedAtItsGift) {
    FBAppEvent::Reset();
    ASSERT_TRUE(FBAppEvent::InitSdk());
    auto purchases = [] {
        std::vector<std::string> out;
        for (const auto& e : FBAppEvent::SentEvents())
            if (e.name == "PURCHASE") out.push_back(e.params.value("PRODUCT_TYPE", "") + "/" + e.params.value("PRODUCT_NAME", ""));
        return out;
    };
    ASSERT_TRUE(world->iap->BuyProduct("qz_coin_01", {}, {}));
    ASSERT_TRUE(world->AnswerSheet(true));
    ASSERT_TRUE(world->TapInPopup("ButtonClose"));
    ASSERT_TRUE(world->iap->BuyProduct(IAPManager::SUBSCRIBE_PRODUCT_ID, {}, {}));
    ASSERT_TRUE(world->AnswerSheet(true));
    EXPECT_EQ(purchases(), std::vector<std::string>{"CoinShop/Handful of Coins"});
    ASSERT_TRUE(world->iap->CheckSubscription());
    world->Advance(std::chrono::hours(24));
    // The sent events belong to the app: the restarted one keeps its own.
    std::vector<std::string> sent = purchases();
    world->Restart();
    ASSERT_TRUE(FBAppEvent::InitSdk());
    ASSERT_TRUE(world->iap->CheckSubscription());
    for (std::string& e : purchases()) sent.push_back(std::move(e));
    EXPECT_EQ(sent, (std::vector<std::string>{"CoinShop/Handful of Coins", "Subscribe/Premium Subscription",
                                              "Subscribe/Premium Subscription"}));
    FBAppEvent::Reset();
}

}  // namespace

namespace {

struct RoutineHost : engine::Behaviour {};

// The start of a run as the level flow makes it: the store's answer, then the offer or the gift.
class StartOffer : public Subscription {
protected:
    void SetUp() override {
        GameOptions::Clear();
        GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_START_LEVEL, 0);
    }
    void TearDown() override { GameOptions::Clear(); }
    // Runs the start-up check of a fresh run; answers the popup it left on top (null: none).
    Popup* StartRun() {
        world->Restart();
        world->Player().IsFirstAppInstall = false;
        world->popups->selfOpened = [this](const std::string& name) { opened.push_back(name); };
        pacing = std::make_unique<SessionPacing>([this] { return world->app->GetClock().LocalNow(); },
                                                 [] { return 12; });
        auto& host = world->app->GetWorld().CreateRoot("Host").AddComponent<RoutineHost>();
        host.StartRoutine(pacing->SubscriptionCheck());
        world->runner->Step(5);
        return world->Current();
    }
    std::unique_ptr<SessionPacing> pacing;
    std::vector<std::string> opened;
};

// It opens by itself at most once a calendar day, a clock moved back does not bring it again,
// and the game reports every popup it opens by itself.
TEST_F(StartOffer, TheOfferOpensByItselfAtMostOnceACalendarDay) {
    const int hours[] = {0, 3, 24, -24, 24};
    const bool offered[] = {true, false, true, false, false};
    for (std::size_t i = 0; i < std::size(hours); ++i) {
        SCOPED_TRACE(i);
        world->Advance(std::chrono::hours(hours[i]));
        Popup* top = StartRun();
        EXPECT_EQ(dynamic_cast<PopupSubscribe*>(top) != nullptr, offered[i]);
        world->popups->CloseAllPopup(false);
        pacing.reset();
    }
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "PopupSubscribe"), 2);
    EXPECT_NE(std::find(opened.begin(), opened.end(), "PopupDailyReward"), opened.end());
}

// A subscriber whose store cannot start sees no offer at the start of a run: the last known
// subscription holds.
TEST_F(StartOffer, NoOfferForASubscriberWhoseStoreCannotStart) {
    Subscribe(*world);
    world->Advance(std::chrono::hours(24));
    settings.Set("store_fail", "init");
    Popup* top = StartRun();
    EXPECT_EQ(dynamic_cast<PopupSubscribe*>(top), nullptr);
    EXPECT_TRUE(SubscriptionHelper::IsAdFree());
    EXPECT_EQ(Interstitials(), 0);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "PopupSubscribe"), 0);
}

}  // namespace

namespace {

// A new data folder of the same store account: the offer's Restore brings the subscription back
// (ad-free, the membership shown) without a second payment; the sheet of a first purchase names
// the free days.
TEST(SubscriptionRestore, AFreshFolderOfTheSameAccountRestoresWithoutPaying) {
    TempFolder accounts;
    ScopedSettings settings({{"store_accounts_dir", accounts.path.string().c_str()}, {"store_account", "ana"}});
    {
        TempFolder first;
        StoreWorld world(first.path);
        ASSERT_TRUE(world.iap->BuyProduct(IAPManager::SUBSCRIBE_PRODUCT_ID, {}, {}));
        ASSERT_NE(StoreSheet::Current(), nullptr);
        EXPECT_EQ(StoreSheet::Current()->price->GetText(), "3 days free, then $4.99 a month");
        ASSERT_TRUE(world.AnswerSheet(true));
    }
    TempFolder fresh;
    StoreWorld world(fresh.path);
    EXPECT_FALSE(world.iap->CheckSubscription());
    auto* offer = world.Open<PopupSubscribe>(GamePopup::PopupSubscribe);
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(world.TapInPopup("ButtonRestore"));
    EXPECT_TRUE(SubscriptionHelper::IsAdFree());
    EXPECT_TRUE(offer->membership->GetNode().ActiveInHierarchy());
    EXPECT_EQ(world.Player().PayCount, 0);
    EXPECT_EQ(StoreSheet::Current(), nullptr);
}

}  // namespace
