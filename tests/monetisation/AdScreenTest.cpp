// The adverts over the real game screen: the screens and bars put together as the game does, a
// level on the board, the banner below the bottom bar, then an interstitial and a rewarded card.
// Set TESSARA_SCREENSHOT_DIR to write the documentation pictures there.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "AdWorld.h"
#include "HeadlessApp.h"
#include "ShotPath.h"
#include "board/GameArt.h"
#include "board/GameBackground.h"
#include "board/GameScreen.h"
#include "progression/GameScreenWiring.h"
#include "monetisation/AdBannerInset.h"
#include "progression/BottomUI.h"
#include "progression/GameManager.h"
#include "progression/NavigationScreens.h"
#include "progression/SessionServices.h"
#include "server/GameOptions.h"
#include "shell/CurrencyManager.h"
#include "shell/SaveManager.h"
#include "shell/ScreenManager.h"
#include "shell/UiBuild.h"

namespace {

// The literals join into one level text; the comma at the end of the first two keeps the numbers
// apart at the seams.
const std::string BOARD =
    "7,7,0,2,2,3,3,3,0,4,2,5,5,1,6,6,4,4,5,7,7,8,8,9,9,1,7,10,8,11,11,9,10,10,10,0,12,12,13,13,14,0,0,0,12,"
    "13,"
    "14,0,0,0,0";

// Puts up the whole scene for a test in the order the parts depend on: services, screens, popups
// and bars, then one frame, the first screen and a started level. The raw pointers refer to nodes
// and components the app owns, so they are good until TearDown.
class AdScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameOptions::Clear();
        app = HeadlessApp(dir.path, 9);
        engine::art::LoadInto(*app, GameArt::Request());
        engine::HeadlessRunner::Options ro;
        ro.width = 540;
        ro.height = 960;
        runner = std::make_unique<engine::HeadlessRunner>(*app, ro);

        // The scene as the game builds it.
        engine::Node& scene = app->GetWorld().CreateRoot("FirstLoad");
        scene.Stretch();
        engine::Node& services = scene.CreateChild("Services");
        services.AddComponent<GameEventManager>();
        services.AddComponent<SaveManager>();
        services.AddComponent<CurrencyManager>();
        auto& ui = services.AddComponent<UIManager>();
        ads = &services.AddComponent<AdNetworkManager>();
        // Set before the first frame, because the UI manager calls it as it starts. Set later, the
        // adverts would not be started and there would be no banner to measure.
        ui.hooks.adNetworkInit = [] { AdNetworkManager::Instance().AdNetworkInit(); };
        screens = &services.AddComponent<ScreenManager>();
        SessionServices::Install(services, *screens);
        engine::Node& screensRoot = UiBuild::FullScreen(scene, "Screens", UiBuild::BACKGROUND);
        // The Bars node further down gets the same component, so that screens and bars both make
        // room for the banner.
        screensRoot.AddComponent<AdBannerInset>();
        GameBackground::Build(screensRoot);
        gameScreen = &GameScreenWiring::Build(screensRoot);
        // Hands the callback straight on to the advert manager, so the test can ask for a rewarded
        // advert the way the game screen does.
        gameScreen->hooks.showRewardedAd = [](std::function<void(bool)> done) {
            AdNetworkManager::Instance().ShowRewardAVIAd(std::move(done));
        };
        screens->AddScreen(*gameScreen);
        engine::Node& popupLayer = scene.CreateChild("Popups");
        auto& popups = popupLayer.AddComponent<Plover::PopupManager>();
        popups.m_PopupList.AddPopup(PopupType::PopupLoading, &PopupLoading::Build);
        built = NavigationScreens::Build(screensRoot, *screens, popups);
        // Looked up after NavigationScreens::Build, and skipped when the scene has no such node.
        if (engine::Node* bars = scene.FindChild("Bars")) bars->AddComponent<AdBannerInset>();
        runner->Step(1);
        // Comes after the first frame, in which the player data loads and would replace a value
        // set earlier, and before the screens start.
        PlayerDataManager::Instance().IsFirstAppInstall = false;
        screens->Init();

        auto pack = std::make_unique<PackInfo>();
        pack->packId = "1";
        pack->SetLevelTexts({BOARD}, {});
        // Taken before the pointer is moved away. Moving a unique_ptr leaves the PackInfo where it
        // is, so ref still holds once the bundle owns the pack.
        PackInfo& ref = *pack;
        std::vector<std::unique_ptr<PackInfo>> packs;
        packs.push_back(std::move(pack));
        GameManager* game = GameManager::Instance();
        game->bundleInfos.emplace_back("BUNDLE_NAME_1", std::move(packs), 1);
        game->StartLevel(&ref, ref.LevelDatas()[0].get(), ref.ObstacleDatas()[0].get());
        runner->StepSeconds(3);
    }
    void TearDown() override {
        // The runner works on the app by reference, so it goes first.
        runner.reset();
        app.reset();
    }
    void Shot(const char* name) {
        // A failed picture is reported with its name, but the test runs on.
        EXPECT_TRUE(runner->Screenshot(ShotPath(dir.path, name))) << name;
    }

    TempFolder dir;
    AdSettings settings;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    AdNetworkManager* ads = nullptr;
    ScreenManager* screens = nullptr;
    GameScreen* gameScreen = nullptr;
    NavigationScreens::Built built;
};

TEST_F(AdScreenTest, BannerBelowTheGameAndCardsAboveIt) {
    ASSERT_EQ(screens->CurrentScreenId(), "game");
    platform::DesktopAdProvider* provider = ads->DesktopProvider();
    ASSERT_NE(provider, nullptr);
    engine::Node* banner = provider->VisibleBanner();
    ASSERT_NE(banner, nullptr);
    // The bottom bar sits on top of the banner, not under it.
    ASSERT_NE(built.bottomUI, nullptr);
    engine::Node& bar = built.bottomUI->GetNode();
    // Screen y grows downwards while a rect's Max is its upper edge, so the bar's lower edge must
    // have the smaller y. One pixel is allowed for rounding: with the banner's top at 860, a bar
    // ending at 861 passes and one ending at 862 fails.
    const float barBottom = bar.LocalToScreen(bar.Rect().Min()).y;
    const float bannerTop = banner->LocalToScreen(banner->Rect().Max()).y;
    EXPECT_LE(barBottom, bannerTop + 1.0f);
    Shot("screen-advert-banner.png");

    // Asks the advert manager directly, so no pacing count or start level plays a part.
    ads->ShowInterstitalAd();
    runner->StepSeconds(1.2);
    ASSERT_EQ(provider->ShowingFormat(), AdFormat::Interstitial);
    Shot("screen-advert-interstitial.png");
    // The close button stays null until the advert may be closed, hence the wait of up to 600
    // frames.
    ASSERT_TRUE(runner->StepUntil([&] { return provider->CloseButton() != nullptr; }, 60 * 10));
    const engine::Vec2 close = runner->ScreenPointOf(*provider->CloseButton());
    runner->Tap(close.x, close.y);
    runner->Step(2);
    EXPECT_FALSE(provider->ShowingFormat().has_value());

    // The game screen's rewarded hint: the advert, then the hint once it was watched through.
    ASSERT_TRUE(runner->StepUntil([&] { return ads->adNetwork->IsRewardedVideoReady(); }, 60 * 10));
    // Turns true only if the callback arrives with success, so an advert that never reports back
    // fails the test too.
    bool earned = false;
    gameScreen->hooks.showRewardedAd([&](bool success) { earned = success; });
    runner->StepSeconds(4.3);
    ASSERT_EQ(provider->ShowingFormat(), AdFormat::Rewarded);
    Shot("screen-advert-rewarded.png");
    // Steps the full length taken from the provider's own tuning, so the test follows when that
    // length changes. The button has to be there right afterwards, without a further wait.
    runner->StepSeconds(provider->tuning.rewardedSeconds);
    ASSERT_NE(provider->CloseButton(), nullptr);
    const engine::Vec2 done = runner->ScreenPointOf(*provider->CloseButton());
    runner->Tap(done.x, done.y);
    // The result is read after these frames, once the close has been handled.
    runner->Step(2);
    EXPECT_TRUE(earned);
}

}  // namespace
