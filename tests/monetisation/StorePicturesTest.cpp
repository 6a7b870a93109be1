// The headless purchase of the command line, by pointer through the shop and the buy sheet, and
// the pictures of the store's screens. Set TESSARA_SCREENSHOT_DIR to write the pictures there.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "StoreWorld.h"
#include "board/GamePopups.h"
#include "monetisation/PopupShop.h"
#include "monetisation/PopupStarterPack.h"
#include "monetisation/PopupSubscribe.h"
#include "monetisation/StoreAutoBuyer.h"
#include "platform/DesktopTestStore.h"

namespace {

using namespace storetest;

TEST(StoreHeadless, BuysThroughTheSheetByPointerAndPrintsTheBalance) {
    ScopedSettings settings;
    TempFolder dir;
    StoreWorld world(dir.path);
    // The purchase gets just the app, so the world's runner is given up first. Until it is put
    // back at the end, the helpers of StoreWorld that tap or step must not be used.
    world.runner.reset();
    testing::internal::CaptureStdout();
    const int rc = RunHeadlessPurchase(*world.app, "qz_coin_01");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    // The line break is part of the search, so a balance such as 5000 does not pass for 500.
    EXPECT_NE(out.find("coins 500\n"), std::string::npos) << out;
    EXPECT_EQ(world.Player().Coin(), 500);
    EXPECT_EQ(world.Player().PayCount, 1);
    EXPECT_FALSE(world.popups->IsOpenPopupNow());

    // A product the shop does not list is an error, not a silent success.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunHeadlessPurchase(*world.app, "qz_nothing"), 1);
    (void)testing::internal::GetCapturedStderr();
    // Gives the world its runner back, so that its helpers work again.
    world.runner = std::make_unique<engine::HeadlessRunner>(*world.app);
}

// The command line's subscription: the first buys it after the free days' sheet, the second is
// refused by the store without a payment, and both end well.
TEST(StoreHeadless, SubscribesOnceAndIsRefusedTheSecondTime) {
    ScopedSettings settings;
    TempFolder dir;
    StoreWorld world(dir.path);
    world.runner.reset();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunHeadlessPurchase(*world.app, IAPManager::SUBSCRIBE_PRODUCT_ID), 0);
    EXPECT_EQ(RunHeadlessPurchase(*world.app, IAPManager::SUBSCRIBE_PRODUCT_ID), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("subscribed until 2026-03-13\n"), std::string::npos) << out;
    EXPECT_NE(out.find("refused: already subscribed\n"), std::string::npos) << out;
    EXPECT_EQ(world.Player().PayCount, 0);  // the free days are not paid
    world.runner = std::make_unique<engine::HeadlessRunner>(*world.app);
}

TEST(StorePictures, ShopOfferSubscriptionAndSheet) {
    const char* out = std::getenv("TESSARA_SCREENSHOT_DIR");
    ScopedSettings settings;
    TempFolder dir;
    std::vector<PacketDataSpecShop> rows = ShopTable();
    rows[0] = Row(2, "Pouch of Coins", 2, "qz_coin_02", 1, 450, 0, 0, "1.99");
    StoreWorld world(dir.path, rows);
    world.Player().AddCoin(1250);
    auto shot = [&](const char* name) {
        world.runner->StepSeconds(0.8);
        if (out) {
            EXPECT_TRUE(world.runner->Screenshot(std::filesystem::path(out) / name));
        }
    };
    ASSERT_NE(world.Open<PopupShop>(GamePopup::PopupShop), nullptr);
    shot("screen-shop.png");
    ASSERT_TRUE(world.iap->BuyProduct("qz_coin_04", {}, {}));
    ASSERT_NE(StoreSheet::Current(), nullptr);
    shot("screen-store-sheet.png");
    ASSERT_TRUE(world.AnswerSheet(false));
    ASSERT_TRUE(world.TapInPopup("ButtonClose"));
    ASSERT_NE(world.Open<PopupStarterPack>(GamePopup::PopupStarterPack), nullptr);
    shot("screen-starter-pack.png");
    ASSERT_TRUE(world.TapInPopup("ButtonClose"));
    ASSERT_NE(world.Open<PopupSubscribe>(GamePopup::PopupSubscribe), nullptr);
    shot("screen-subscribe.png");
    ASSERT_TRUE(world.TapInPopup("ButtonSubscribe"));
    ASSERT_TRUE(world.AnswerSheet(true));
    world.popups->CloseAllPopup(false);
    ASSERT_NE(world.Open<PopupSubscribe>(GamePopup::PopupSubscribe), nullptr);
    shot("screen-subscribe-member.png");
}

TEST(StorePictures, ShopInTheStoresCurrencyAndThePlayersLocale) {
    const char* out = std::getenv("TESSARA_SCREENSHOT_DIR");
    ScopedSettings settings({{"locale", "de"}});
    TempFolder dir;
    std::ofstream(dir.path / platform::DesktopTestStore::PRODUCTS_FILE) << R"({"currency": "EUR"})";
    StoreWorld world(dir.path);
    ASSERT_NE(world.Open<PopupShop>(GamePopup::PopupShop), nullptr);
    world.runner->StepSeconds(0.8);
    if (out) {
        EXPECT_TRUE(world.runner->Screenshot(std::filesystem::path(out) / "screen-shop-locale.png"));
    }
}

}  // namespace
