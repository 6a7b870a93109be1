// The one-product offers on the real popups: the starter pack (once a run, its flag, its goods
// and the close order), rotate mode for good, and the pack unlock carried by its purchase; and
// the shop's free coins with their cool-down.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "StoreWorld.h"
#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/PopupFreeCoin.h"
#include "economy/PopupItemCollect.h"
#include "engine/Button.h"
#include "engine/Text.h"
#include "level/LevelData.h"
#include "monetisation/PopupPurchaseRotate.h"
#include "monetisation/PopupShop.h"
#include "monetisation/PopupStarterPack.h"
#include "monetisation/PopupUnlockAll.h"
#include "monetisation/PopupUnlockPack.h"
#include "monetisation/ShopRowItems.h"
#include "progression/PackInfo.h"
#include "server/ServerProtocolEncryption.h"

namespace {

using namespace storetest;

// Members are built in the order they are declared: the settings are installed and the folder
// exists before the world starts in it. They go in reverse, so the app is stopped before its
// folder and settings disappear.
class Offers : public ::testing::Test {
protected:
    ScopedSettings settings;
    TempFolder dir;
    std::unique_ptr<StoreWorld> world = std::make_unique<StoreWorld>(dir.path);
    int closes = 0;
    // Builds a close callback that counts into closes and fails the test if the popup reports a
    // cancel. It captures the fixture, so one count is shared by the popups a test opens with it.
    PopupClosed Counting() {
        return [this](bool cancelled, const EventData&) {
            EXPECT_FALSE(cancelled);
            ++closes;
        };
    }
};

TEST_F(Offers, StarterPackIsMarkedShownAndItsPurchaseCreditsThenClosesBoth) {
    PopupStarterPack::ShowOnSession() = false;
    auto* offer = world->Open<PopupStarterPack>(GamePopup::PopupStarterPack, {}, Counting());
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(PopupStarterPack::ShowOnSession());
    EXPECT_EQ(offer->price->GetText(), "$0.99");
    EXPECT_EQ(offer->itemDesc->GetText(), "500 " + PopupItemCollect::ItemName(ItemType::Coin) + " + 5 " +
                                              PopupItemCollect::ItemName(ItemType::Hint));
    ASSERT_TRUE(world->TapInPopup("ButtonBuy"));
    ASSERT_TRUE(world->AnswerSheet(true));
    EXPECT_TRUE(world->Player().HadPurchasedStarterPack());
    EXPECT_EQ(world->Player().Coin(), 500);
    EXPECT_EQ(world->Player().GetItemAmount(ItemType::Hint), 5);
    EXPECT_EQ(PopupItemCollect::GetPath(), ITEM_GET_PATH::StarterPack);
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(world->TapInPopup("ButtonClose"));  // the collect popup closes the offer too
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(world->popups->IsOpenPopupNow());
    // The flag outlives the run; the class-wide mark is per run.
    world->Restart();
    EXPECT_TRUE(world->Player().HadPurchasedStarterPack());
    EXPECT_FALSE(world->Player().IsStarterPackValidate());
}

TEST_F(Offers, ClosingAnOfferOrCancellingItsSheetChangesNothing) {
    auto* offer = world->Open<PopupStarterPack>(GamePopup::PopupStarterPack, {}, Counting());
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(world->TapInPopup("ButtonBuy"));
    ASSERT_TRUE(world->AnswerSheet(false));
    // Cancelling the sheet leaves the same offer open, ready to be closed by its own button in the
    // next step.
    EXPECT_EQ(world->Current(), offer);
    ASSERT_TRUE(world->TapInPopup("ButtonClose"));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(world->Player().HadPurchasedStarterPack());
    EXPECT_EQ(world->Player().Coin(), 0);

    // An offer whose product has no shop row sells nothing.
    world->rows.clear();
    // Start copies rows into the spec it parses, so the emptied table counts only from here. The
    // old offer pointer dies with the app and is assigned anew below.
    world->Restart();
    offer = world->Open<PopupStarterPack>(GamePopup::PopupStarterPack);
    ASSERT_NE(offer, nullptr);
    EXPECT_FALSE(offer->shopData);
    // The button is still there and takes the tap; the proof that nothing is sold is that no sheet
    // opens.
    ASSERT_TRUE(world->TapInPopup("ButtonBuy"));
    EXPECT_EQ(StoreSheet::Current(), nullptr);
}

TEST_F(Offers, RotateModeIsBoughtForGoodAndConfirmed) {
    auto* offer = world->Open<PopupPurchaseRotate>(GamePopup::PopupPurchaseRotateMode, {}, Counting());
    ASSERT_NE(offer, nullptr);
    // Something to try before a price: the piece turns under the finger, then the price shows.
    EXPECT_FALSE(world->TapInPopup("ButtonBuy"));
    EXPECT_EQ(offer->desc->GetText(), PopupPurchaseRotate::TRY_TEXT);
    ASSERT_TRUE(world->TapInPopup("Badge"));
    world->runner->StepSeconds(0.3);
    EXPECT_EQ(offer->Turns(), 1);
    EXPECT_NEAR(std::fmod(FindNamed(offer->GetNode(), "Badge")->Rotation() + 360.0f, 360.0f), 300.0f, 0.5f);
    ASSERT_TRUE(world->TapInPopup("ButtonBuy"));
    ASSERT_TRUE(world->AnswerSheet(true));
    EXPECT_TRUE(world->Player().RotateModeEnabled());
    auto* confirm = world->Current<PopupUnlockPack>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->desc->GetText(), "Rotate mode is yours. Have fun turning!");
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(world->TapInPopup("ButtonOK"));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(world->popups->IsOpenPopupNow());
    world->Restart();
    EXPECT_TRUE(world->Player().RotateModeEnabled());
}

TEST_F(Offers, PackUnlockShowsLevelsToGoAndUnlocksThePackItWasBoughtFor) {
    // The popup keeps the address it is given, as the check on selected shows, so the pack has to
    // live as long as any offer opened for it.
    PackInfo pack;
    pack.packId = "7";
    pack.unlockCoinsAmount = 45;
    auto* offer = world->Open<PopupUnlockAll>(GamePopup::PopupUnlockAll, {1, &pack}, Counting());
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->selected, &pack);
    // Looks for the number alone, which leaves the sentence around it free to change.
    EXPECT_NE(offer->desc->GetText().find("45"), std::string::npos);
    ASSERT_TRUE(world->TapInPopup("ButtonBuy"));

    // Nobody waits for the answer any more (as after a restart): the unlock still arrives, from
    // the purchase's own record of the pack.
    world->iap->actionPurchaseSuccess = {};
    // The sheet opened by the tap above is still waiting, so the manager now gets an answer with
    // neither a callback nor a purchase in progress.
    world->iap->m_PurchaseInProgress = false;
    ASSERT_TRUE(world->AnswerSheet(true));
    // The key is the prefix pue_ followed by the packId, here 7.
    EXPECT_EQ(world->app->GetPrefs().GetString("pue_7", ""), "true");

    // Removes the mark of the first unlock. Otherwise the second check would pass even if the
    // ordinary route wrote nothing.
    world->app->GetPrefs().DeleteKey("pue_7");
    offer = world->Open<PopupUnlockAll>(GamePopup::PopupUnlockAll, {1, &pack}, Counting());
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(world->TapInPopup("ButtonBuy"));
    ASSERT_TRUE(world->AnswerSheet(true));
    EXPECT_EQ(world->app->GetPrefs().GetString("pue_7", ""), "true");
    ASSERT_NE(world->Current<PopupUnlockPack>(), nullptr);
    ASSERT_TRUE(world->TapInPopup("ButtonOK"));
    EXPECT_EQ(closes, 1);
    // The purchase without a waiting caller counts as a payment too: one from each half of the
    // test.
    EXPECT_EQ(world->Player().PayCount, 2);
}

TEST_F(Offers, ShopFreeCoinsRunOutThenCountDownFromTheFirstGrant) {
    int adverts = 0;
    PopupShop::ShowRewardedAd() = [&](std::function<void()> earned) {
        ++adverts;
        earned();
    };
    auto* shop = world->Open<PopupShop>(GamePopup::PopupShop);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(PopupShop::RemainedFreeCoinCount(), 5);
    for (int i = 0; i < 5; ++i) {
        if (i == 1) world->Advance(std::chrono::minutes(10));  // later grants do not move the start
        ASSERT_TRUE(world->TapInPopup("ButtonFreeCoin"));
        ASSERT_NE(world->Current<PopupItemCollect>(), nullptr);
        ASSERT_TRUE(world->TapInPopup("ButtonClose"));
    }
    EXPECT_EQ(world->Player().Coin(), 5 * PopupShop::FREE_COIN_AMOUNT);
    EXPECT_TRUE(shop->CoolingDown());
    EXPECT_FALSE(shop->freeCoinButton->Interactable());
    // An hour from the first grant, ten minutes ago (give or take the frames the taps took).
    const std::string left = shop->freeCoinText->GetText();
    EXPECT_TRUE(left == "00:50:00" || left.rfind("00:49:", 0) == 0) << left;
    ASSERT_TRUE(world->TapInPopup("ButtonFreeCoin"));
    EXPECT_EQ(adverts, 5);

    world->Advance(std::chrono::minutes(50));
    world->runner->Step(3);
    EXPECT_FALSE(shop->CoolingDown());
    EXPECT_EQ(PopupShop::RemainedFreeCoinCount(), 5);
    EXPECT_TRUE(shop->freeCoinButton->Interactable());
    PopupShop::ShowRewardedAd() = {};
    EXPECT_EQ(PopupShop::FormatSpan(3600), "01:00:00");
}

}  // namespace

namespace {

// The shipped content keeps what the offers promise: the VIP offer's "daily gift of hints" is
// hints, and one watched free-coin advert pays for a hint.
TEST(ShippedOffers, TheGiftIsHintsAndOneFreeCoinAdvertBuysAHint) {
    std::ifstream in(std::filesystem::path(TESSARA_RESOURCES_DIR) / "LocalSpec.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto spec = GameSpec::FromJsonText(ServerProtocolEncryption::DecryptString(text.str()));
    ASSERT_TRUE(spec);
    int hintPrice = -1;
    for (const auto& row : spec->spec_option)
        if (row.option_id == "HINT_PRICE") hintPrice = std::stoi(row.option_value);
    EXPECT_GT(hintPrice, 0);
    EXPECT_LE(hintPrice, PopupFreeCoin::COINS_PER_ADVERT);
    int giftHints = 0;
    for (const auto& row : spec->spec_shop)
        if (row.aos_product_id == IAPManager::SUBSCRIBE_PRODUCT_ID) {
            const EventData pairs = ShopRowItems::ItemPairs(row);
            for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
                if (pairs[i].Get<ItemType>() == ItemType::Hint) giftHints += pairs[i + 1].Get<int>();
        }
    EXPECT_GT(giftHints, 0);
}

}  // namespace
