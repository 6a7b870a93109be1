/*
 * Runs the exit popup on a headless home screen, from the key press to the quit request. The
 * fixture points the promotion settings at a loopback server, builds one screen with a popup layer
 * above it and records opened links instead of starting a browser. A test first loads the
 * promotion, then sends Back, which reaches PopupCrossPromotion::OpenOrQuit through the screen
 * manager's quit hook, and taps nodes of the popup. Outcomes are read from the popup manager, the
 * recorded links and the app's quit flag. The last test runs without the fixture, so that no popup
 * is registered.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>

#include "AnalyticsWorld.h"
#include "HeadlessApp.h"
#include "analytics/PloverCrossPromotion.h"
#include "analytics/PopupCrossPromotion.h"
#include "board/GameArt.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/art/ArtLoader.h"
#include "platform/Browser.h"
#include "progression/SessionWorld.h"
#include "shell/PopupManager.h"
#include "shell/Screen.h"
#include "shell/ScreenManager.h"

using namespace analyticstest;
namespace fs = std::filesystem;

namespace {

// A promotion picture: a dark field with a band of the house colours.
std::string PromotionPicture(const fs::path& scratch) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 480, 480, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0x1d, 0x2b, 0x4f, 255));
    const Uint32 colours[] = {SDL_MapRGBA(s->format, 0x2d, 0x6a, 0xd0, 255), SDL_MapRGBA(s->format, 0xf3, 0xa7, 0x12, 255),
                              SDL_MapRGBA(s->format, 0x27, 0x80, 0x40, 255), SDL_MapRGBA(s->format, 0xc6, 0x37, 0x2c, 255)};
    // The four bars start at x = 40, 144, 248 and 352, so they stand 16 pixels apart and the last
    // ends at 440, leaving the same 40 pixel margin on both sides; odd bars sit 60 pixels lower.
    for (int i = 0; i < 4; ++i) {
        SDL_Rect r{40 + i * 104, 150 + (i % 2) * 60, 88, 120};
        SDL_FillRect(s, &r, colours[i]);
    }
    // IMG_SavePNG writes to a file, so the picture takes a detour through the scratch folder to
    // become the bytes the server sends.
    const fs::path file = scratch / "promotion.png";
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The home screen with the popup layer; the back key on the home screen opens the exit popup.
class ExitPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go in before the app exists, so whatever reads them during its start already
        // sees the loopback host.
        settings = std::make_unique<ScopedSettings>(
            SettingList{{"crosspromo_host", HostOf(server)}, {"crosspromo_app_code", "tessara"}});
        app = HeadlessApp(tmp.path, std::nullopt);
        engine::art::LoadInto(*app, GameArt::Request());
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        engine::Node& root = app->GetWorld().CreateRoot("FirstLoad");
        root.Stretch();
        engine::Node& screensNode = UiBuild::FullScreen(root, "Screens", UiBuild::BACKGROUND);
        screens = &screensNode.AddComponent<ScreenManager>();
        engine::Node& home = screensNode.CreateChild("main");
        home.Stretch();
        auto& screen = home.AddComponent<Screen>();
        screen.id = "main";
        screens->AddScreen(screen);
        popups = &root.CreateChild("Popups").AddComponent<Plover::PopupManager>();
        PopupCrossPromotion::Register(*popups);
        // Without this hook Back would never reach the exit popup; it is set before Init and calls
        // the same static entry that the last test calls directly.
        screens->hooks.quit = [] { PopupCrossPromotion::OpenOrQuit(); };
        screens->Init();
        runner->Step(2);
        // Answering true reports the link as opened, while the test keeps the address for its
        // checks.
        platform::Browser::SetOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The opener captures this fixture, so it is taken out before the fixture goes; the runner was
    // built on the app and therefore goes first.
    void TearDown() override {
        platform::Browser::SetOpener({});
        runner.reset();
        app.reset();
    }
    // Queued input takes effect when frames run, so the steps belong to the key press.
    void Back() {
        app->GetWorld().QueueInput({engine::InputEvent::Type::KeyDown, -1, {}, {}, engine::Key::Back, {}});
        runner->Step(2);
    }
    // The point is worked out from where the node is now, so a popup that is still opening needs
    // its frames before one of its buttons is tapped.
    void Tap(const engine::Node& node) {
        const auto p = runner->ScreenPointOf(node);
        runner->Tap(p.x, p.y);
        runner->Step(2);
    }
    // Null when no popup is open, and also when the open one is of another type. Ask again after
    // each Back rather than keeping the pointer.
    PopupCrossPromotion* Exit() const { return dynamic_cast<PopupCrossPromotion*>(popups->CurrentPopup.Get()); }
    // With withPicture false the server still answers, but show_on 0 means no promotion, so
    // loading completes without one. The ASSERT at the end leaves just this helper, not the
    // calling test.
    void LoadPromotion(bool withPicture) {
        nlohmann::ordered_json j = {{"show_on", withPicture ? 1 : 0},
                                    {"data_version", {{"table_version", 2}}},
                                    {"xpm_url", "https://store.example/hexa?id=5"},
                                    {"xpm_image_info",
                                     {{"app_id", 5},
                                      {"url", HostOf(server) + "/img/"},
                                      {"icon_name", ""},
                                      {"front_popup_name", "front.png"},
                                      {"banner_name", ""}}}};
        server.SetAnswer(PloverCrossPromotion::INFO_PATH, Answer{j.dump()});
        server.SetAnswer("/img/front.png", Answer{PromotionPicture(tmp.path)});
        PloverCrossPromotion& p = *PloverCrossPromotion::Instance();
        p.LoadData();
        ASSERT_TRUE(PumpUntil(*runner, [&] { return p.IsCompleted(); }));
    }

    // Members are destroyed in reverse order, so the settings are restored while the server and
    // folder still exist. The two raw pointers below belong to the app's world and dangle once
    // TearDown resets the app.
    LoopbackServer server;
    TempFolder tmp;
    std::unique_ptr<ScopedSettings> settings;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    ScreenManager* screens = nullptr;
    Plover::PopupManager* popups = nullptr;
    std::vector<std::string> opened;
};

}  // namespace

// The back key on the home screen opens the exit popup with the promotion; pressing the picture
// opens the promoted app's page; the back key again keeps the player, and Exit ends the app.
TEST_F(ExitPopupTest, BackOnTheHomeScreenAsksAndOnlyExitEndsTheApp) {
    LoadPromotion(true);
    Back();
    PopupCrossPromotion* exit = Exit();
    ASSERT_NE(exit, nullptr);
    EXPECT_FALSE(app->QuitRequested());
    runner->Step(30);  // the opening pop and the picture's serving frame
    engine::Node* picture = exit->promotion.Get();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->ActiveInHierarchy());
    EXPECT_FALSE(exit->farewell->ActiveInHierarchy()) << "the promotion takes the game's own picture's place";
    // Compares pointers: the popup must show the very sprite the promotion loaded, not an equal
    // looking one.
    EXPECT_EQ(picture->GetComponent<engine::Image>()->GetSprite(),
              PloverCrossPromotion::Instance()->GetTexture(PloverXPMSource::Popup));
    ExpectReadable(exit->GetNode());
    Shot(*runner, tmp.path, "screen-exit-promotion.png");

    Tap(*picture);
    ASSERT_EQ(opened.size(), 1u);
    // The link already has a query, so the tracking parameters join with &. Searching for this
    // part leaves the parameters after af_adset unchecked.
    EXPECT_NE(opened[0].find("https://store.example/hexa?id=5&c=tessara&af_adset=front_popup"), std::string::npos);
    EXPECT_FALSE(app->QuitRequested());

    Back();
    // This also shows that pressing the picture left the popup open: had it closed, this Back
    // would have opened a new one.
    EXPECT_FALSE(popups->IsOpenPopupNow());
    EXPECT_FALSE(app->QuitRequested()) << "Back again keeps the player";
    Back();
    ASSERT_NE(Exit(), nullptr) << "and asks again next time";
    engine::Node* exitButton = Exit()->GetNode().Find("Card/ButtonOK");
    ASSERT_NE(exitButton, nullptr);
    runner->Step(30);
    Tap(*exitButton);
    EXPECT_FALSE(popups->IsOpenPopupNow());
    EXPECT_TRUE(app->QuitRequested());
}

// Offline (no promotion) it is still a finished dialog: the game's own picture and a farewell.
// Each way of cancelling keeps the player; a tap beside the card does nothing.
TEST_F(ExitPopupTest, OfflineTheExitPopupIsAFinishedDialogThatCanBeCancelled) {
    LoadPromotion(false);
    struct Way {
        const char* name;
        const char* button;  // none: the back key
    };
    // The three ways share one app, so each round also proves that the round before left the home
    // screen ready to ask again.
    for (const Way& way : {Way{"back key", nullptr}, Way{"close button", "Card/ButtonClose"}, Way{"keep playing", "Card/ButtonStay"}}) {
        SCOPED_TRACE(way.name);
        Back();
        ASSERT_NE(Exit(), nullptr);
        runner->Step(30);
        EXPECT_FALSE(Exit()->promotion->ActiveInHierarchy());
        EXPECT_TRUE(Exit()->farewell->ActiveInHierarchy());
        // A raw point near the screen's corner, since there is no node to aim at outside the card.
        runner->Tap(5, 5);
        runner->Step(2);
        ASSERT_NE(Exit(), nullptr) << "a tap beside it";
        if (!way.button) {
            Back();
        } else {
            engine::Node* button = Exit()->GetNode().Find(way.button);
            ASSERT_NE(button, nullptr);
            Tap(*button);
        }
        EXPECT_FALSE(popups->IsOpenPopupNow());
        EXPECT_FALSE(app->QuitRequested());
    }
    Back();
    runner->Step(30);
    ExpectReadable(Exit()->GetNode());
    Shot(*runner, tmp.path, "screen-exit-popup.png");
}

// No popup manager exists here, so OpenOrQuit has nothing to open and must request the quit
// itself.
TEST(ExitPopupAbsent, WithoutTheExitPopupTheBackKeyQuitsAtOnce) {
    TempFolder tmp;
    engine::App app(HeadlessConfig(tmp.path, std::nullopt));
    PopupCrossPromotion::OpenOrQuit();
    EXPECT_TRUE(app.QuitRequested());
}
