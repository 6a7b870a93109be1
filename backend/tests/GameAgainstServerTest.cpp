// The game's own client code against the real server on 127.0.0.1: start-up fetches the table a
// publish raised, level reports and purchases land in the store (a purchase once), and an editor
// upload reaches the next start through the raised game-table version.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ServerFixture.h"
#include "engine/App.h"
#include "engine/World.h"
#include "server/FirstLoadObject.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "server/IRVManager.h"
#include "server/LocalizingStringManager.h"
#include "server/NetCommonData.h"
#include "server/NetRequests.h"
#include "server/NetworkManager.h"
#include "server/ServerProtocolEncryption.h"
#include "tables/Settings.h"

namespace backendtest {
namespace {

// Runs the client against a live server fixture and checks both ends: what the client stored or
// loaded, and what the server's store counted. A test calls StartApp, then RunFirstLoad, and only
// then sends requests or reads tables. Requests are answered through callbacks, so PumpUntil has
// to keep running frames until a callback has changed the state a test waits for. Settings, the
// device id and the loaded tables are global and outlive an App, which is why they are set or
// cleared around each test.
constexpr std::int64_t FRAME_TICKS = 16'667;

class GameAgainstServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameDataLoader::Clear();
        GameOptions::Clear();
        NetCommonData::SetDeviceIdProvider([] { return std::string("e2e-device"); });
    }
    // The app goes first, while the device id provider and the settings it was started with are
    // still installed.
    void TearDown() override {
        app.reset();
        NetCommonData::SetDeviceIdProvider({});
        tables::Settings::Install(tables::Settings());
    }

    // Can be called again within a test to act as a restart. The old App is destroyed before the
    // new one is built, and both use the same data folder, so what the first run saved is there
    // for the second. The settings must be installed before the App is constructed.
    void StartApp() {
        app.reset();
        tables::Settings settings;
        settings.Set("server_url", fx.Base());
        tables::Settings::Install(std::move(settings));
        engine::AppConfig config;
        config.dataDir = fx.folder.path / "game-data";
        config.resourcesDir = fs::path(TESSARA_RESOURCES_DIR);
        config.openAudio = false;
        config.virtualWallClock = true;
        app = std::make_unique<engine::App>(config);
        IRVManager::Instance().Checker().SetStatus(platform::NetStatus::Verified);
    }

    // Frames with a little real time each, so the loopback server gets to answer.
    template <class F>
    bool PumpUntil(F done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            app->Frame(FRAME_TICKS);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asks once more, so a condition met by the very last frame still counts; done must
        // therefore tolerate repeated calls.
        return done();
    }

    bool RunFirstLoad() {
        auto& first = FirstLoadObject::Build(app->GetWorld().CreateRoot("FirstLoad"));
        first.hooks.gameManagerInit = [] {};
        first.hooks.screenManagerInit = [] {};
        return PumpUntil([&] { return first.Finished(); });
    }

    // Reads the version the client saved in its preferences, not the server's; -1 means the saved
    // text could not be parsed.
    [[nodiscard]] int StoredVersion(const std::string& table) const {
        auto stored = PacketSpecDataVersion::FromJsonText(
            ServerProtocolEncryption::DecryptString(app->GetPrefs().GetString("version")));
        return stored ? stored->GetTableByName(table).table_version : -1;
    }

    ServerFixture fx;
    std::unique_ptr<engine::App> app;
};

TEST_F(GameAgainstServerTest, StartUpFetchesTheTablePublishRaised) {
    auto content = CopyContent(fx.folder.path / "content");
    auto langFile = content / "tables" / "lang.json";
    auto lang = Json::parse(std::ifstream(langFile));
    for (auto& row : lang)
        if (row["key"] == "BUTTON_OK") row["en"] = "Right you are";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before LoadContent reads it.
    std::ofstream(langFile, std::ios::trunc) << lang.dump(2);
    for (const auto& c : fx.store->Publish(backend::LoadContent(content)))
        EXPECT_EQ(c.changed, c.name == "lang") << c.name;

    StartApp();
    ASSERT_TRUE(RunFirstLoad());
    EXPECT_EQ(StoredVersion("lang"), ShippedVersion("lang") + 1);
    EXPECT_EQ(StoredVersion("pack"), ShippedVersion("pack"));
    EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUTTON_OK"), "Right you are");
}

TEST_F(GameAgainstServerTest, ReportsPurchasesAndUploadsLand) {
    StartApp();
    ASSERT_TRUE(RunFirstLoad());

    // Runs on through the whole test: 2 after the level reports, 3 and 4 after the repeated
    // purchase, 5 after the long receipt.
    int answered = 0;
    int lastResult = -1;
    auto heard = [&](const ResPacketBase* res) {
        ++answered;
        lastResult = res ? res->network_result : -1;
    };
    NetRequestLevelStart::Request(heard, 3);
    NetRequestLevelComplete::Request(heard, 3);
    ASSERT_TRUE(PumpUntil([&] { return answered == 2; }));
    EXPECT_EQ(lastResult, 0);
    EXPECT_EQ(fx.store->Count("level_event"), 2);

    // A purchase, then the store delivering it again (a restore): recorded once.
    auto receipt = backend::TestStoreReceiptVerifier::Issue(RECEIPT_KEY, {"E2E-ORDER-1", "qz_coin_01", 1'766'000'000, 0});
    for (int i = 0; i < 2; ++i) {
        NetworkRequestUserPayment::Request(heard, "qz_coin_01", "USD", "0.99", "0.99", "", receipt);
        // Waiting for each answer before the next request keeps the order fixed: the first is the
        // purchase, the second the repeat.
        ASSERT_TRUE(PumpUntil([&] { return answered == 3 + i; }));
        EXPECT_EQ(lastResult, 0);
    }
    EXPECT_EQ(fx.store->Count("payment"), 1);
    EXPECT_EQ(fx.store->Count("payment_replay"), 1);

    // A receipt past 256 characters makes the client send multipart; it verifies the same way.
    auto longReceipt = backend::TestStoreReceiptVerifier::Issue(
        RECEIPT_KEY, {"E2E-ORDER-" + std::string(100, '2'), "qz_coin_02", 1'766'000'000, 0});
    ASSERT_GT(longReceipt.size(), 256u);
    NetworkRequestUserPayment::Request(heard, "qz_coin_02", "USD", "1.99", "1.99", "", longReceipt);
    ASSERT_TRUE(PumpUntil([&] { return answered == 5; }));
    EXPECT_EQ(lastResult, 0);
    EXPECT_EQ(fx.store->Count("payment"), 2);

    // The editor uploads a new level; the next start fetches the game table again and has it.
    bool saved = false;
    // A missing or refused answer leaves saved false, so the wait below runs out of frames and
    // fails.
    NetRequestSaveGameTable::Request([&](const ResPacketSaveGameTable* res) { saved = res && res->network_result == 0; },
                                     GameTableData{9001, 1, 99, "3,3,1,1,1,1,1,1,1,1,1"}, "insert");
    ASSERT_TRUE(PumpUntil([&] { return saved; }));
    // The upload alone leaves the client's saved version as it was; only the next start raises it.
    EXPECT_EQ(StoredVersion("game"), ShippedVersion("game"));

    // Drops the rows held in memory, so the uploaded level can only be found if the new start
    // loads it.
    GameDataLoader::Clear();
    StartApp();
    ASSERT_TRUE(RunFirstLoad());
    EXPECT_EQ(StoredVersion("game"), ShippedVersion("game") + 1);
    bool found = false;
    for (const auto& row : GameDataLoader::specGame()) found = found || (row.gid == 9001 && row.lid == 99);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace backendtest
