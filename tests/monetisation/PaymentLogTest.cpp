// The payment reports of completed purchases reach a loopback game server with their fields in
// wire order and a receipt the server can verify; a subscription is reported with 3 free days.
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "StoreWorld.h"
#include "platform/DesktopTestStore.h"
#include "server/LoopbackServer.h"
#include "server/NetCommonData.h"
#include "server/NetworkManager.h"

namespace {

using namespace storetest;

// Field names of a form body in the order they were sent (URL-encoded or multipart).
std::vector<std::string> SentOrder(const SeenRequest& seen) {
    if (seen.IsUrlEncoded()) return seen.FieldOrder();
    std::vector<std::string> names;
    // A multipart body names each field in a part header such as name="price"; the capture group
    // keeps the text between the quotes, so the names come out in body order.
    const std::regex part("name=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(seen.body.begin(), seen.body.end(), part); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

TEST(PaymentLog, PurchasesAreReportedWithTheirFieldsInWireOrder) {
    transporttest::LoopbackServer server;
    // These values are applied after the defaults of ScopedSettings, so offline 0 replaces its
    // offline 1 and requests go out. They must be installed before StoreWorld, whose constructor
    // already starts the game.
    ScopedSettings settings({{"server_url", server.Base().c_str()}, {"server_dev", ""}, {"server_live", ""},
                             {"offline", "0"}, {"store_receipt_key", "server-shared-key"}});
    NetCommonData::SetDeviceIdProvider([] { return std::string("dev-7"); });
    TempFolder dir;
    StoreWorld world(dir.path);
    // The server works in real time while the runner steps the game, so a round runs one step and
    // then sleeps 2 ms. After 5 seconds the wait gives up; the last done() decides, so a condition
    // met right at the deadline still counts.
    auto pump = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            world.runner->Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    auto& checker = IRVManager::Instance().Checker();
    // Lets a running connection check end first, so that its outcome cannot replace the status set
    // by hand.
    pump([&] { return !checker.Checking(); });
    checker.SetStatus(platform::NetStatus::Verified);

    ASSERT_TRUE(world.iap->BuyProduct("qz_coin_04", {}, {}));
    ASSERT_TRUE(world.AnswerSheet(true));
    ASSERT_TRUE(world.iap->BuyProduct(IAPManager::SUBSCRIBE_PRODUCT_ID, {}, {}));
    ASSERT_TRUE(world.AnswerSheet(true));
    // Two arrived requests are not enough: the game must also have finished with them, so nothing
    // is in flight when the list is read.
    ASSERT_TRUE(pump([&] { return server.Count() >= 2 && NetworkManager::Instance().InFlightCount() == 0; }));

    const std::vector<std::string> base = {"platform",     "device_id",           "userversion", "signed_key",
                                           "access_token", "onesignal_player_id", "order",       "zip"};
    auto with = [&](std::vector<std::string> extra) {
        auto names = base;
        names.insert(names.end(), extra.begin(), extra.end());
        return names;
    };
    const auto seen = server.Requests();
    // Both point into the local list, which must stay unchanged while they are used. Requests to
    // other paths are passed over.
    const SeenRequest* payment = nullptr;
    const SeenRequest* subscribe = nullptr;
    for (const auto& s : seen) {
        if (s.path == "/tessara/shop/set_user_payment") payment = &s;
        if (s.path == "/tessara/shop/set_user_subscription") subscribe = &s;
    }
    ASSERT_NE(payment, nullptr);
    ASSERT_NE(subscribe, nullptr);
    EXPECT_EQ(SentOrder(*payment), with({"price", "currency_code", "currency_price", "product_id", "receipt"}));
    // The price is sent in hundredths: 4.99 becomes 499, next to currency_price, which keeps the
    // decimal text.
    EXPECT_EQ(payment->Field("price"), "499");
    EXPECT_EQ(payment->Field("currency_code"), "USD");
    EXPECT_EQ(payment->Field("currency_price"), "4.99");
    EXPECT_EQ(payment->Field("product_id"), "qz_coin_04");
    EXPECT_EQ(payment->Field("device_id"), "dev-7");
    EXPECT_TRUE(platform::DesktopTestStore::VerifyReceipt(payment->Field("receipt"), "server-shared-key"));

    EXPECT_EQ(SentOrder(*subscribe),
              with({"price", "currency_code", "currency_price", "product_id", "receipt", "free_day"}));
    EXPECT_EQ(subscribe->Field("product_id"), "qz_pack_subscribe");
    EXPECT_EQ(subscribe->Field("price"), "499");
    EXPECT_EQ(subscribe->Field("free_day"), "3");
    EXPECT_TRUE(platform::DesktopTestStore::VerifyReceipt(subscribe->Field("receipt"), "server-shared-key"));
    // The provider is set through a static call and is not tied to this test's objects, so it is
    // cleared here.
    NetCommonData::SetDeviceIdProvider({});
}

}  // namespace
