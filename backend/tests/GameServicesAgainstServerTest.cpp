// The leaderboard from the home screen's point of view against the real server on 127.0.0.1:
// sign-in, the score of the completed levels, the view with the other players and the player's
// own rank, the name asked once, and a sign-in the server refuses.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ServerFixture.h"
#include "analytics/FBAppEvent.h"
#include "engine/InputField.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "platform/GameServicesDesktop.h"
#include "progression/PopupLeaderboard.h"
#include "progression/PopupSignIn.h"
#include "progression/SessionWorld.h"
#include "shell/PopupLoading.h"
#include "shell/UIManager.h"
#include "tables/Settings.h"

namespace backendtest {
namespace {

Json PostTo(ServerFixture& fx, const std::string& path, const FieldList& fields) {
    auto c = fx.Client();
    auto r = c.Post("/tessara/leaderboard/" + path, UrlEncoded(fields), "application/x-www-form-urlencoded");
    return r ? Json::parse(r->body, nullptr, false) : Json();
}

// Another player: signed in and with a score on the board.
void OtherPlayer(ServerFixture& fx, const std::string& device, const std::string& name, int score) {
    auto in = PostTo(fx, "sign_in", {{"device_id", device}, {"name", name}});
    std::string secret = in["data"]["secret"].get<std::string>();
    PostTo(fx, "submit", {{"device_id", device}, {"secret", secret}, {"leaderboard_id", "main"},
                          {"score", std::to_string(score)}});
}

class GameServicesAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fx.Ready());
        tables::Settings s;
        s.Set("server_url", fx.Base());
        s.Set("leaderboard_id", "main");
        tables::Settings::Install(s);
        FBAppEvent::Reset();
    }
    void TearDown() override {
        w.reset();
        tables::Settings::Install(tables::Settings());
    }
    void StartGame() {
        w = std::make_unique<SessionWorld>(fx.folder.path / "game");
        Plover::PopupManager::Instance().m_PopupList.AddPopup(PopupType::PopupLoading, &PopupLoading::Build);
        w->game->packLastCompletedLevel = {{"1", 9}, {"2", 4}};  // 15 completed levels
    }
    // The home screen's leaderboard button, as the main screen runs it.
    void PressLeaderboard(int& signedInCallbacks) {
        UIManager::Instance().ShowLoading();
        if (w->game->gameServices.signedIn) {
            w->game->OnShowLeaderBoard();
            return;
        }
        w->game->OnLogin([this, &signedInCallbacks] {
            ++signedInCallbacks;
            w->game->OnShowLeaderBoard();
        });
    }
    template <class F>
    bool PumpUntil(F done, int frames = 600) {
        for (int i = 0; i < frames && !done(); ++i) {
            w->runner->Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    [[nodiscard]] bool LoadingShown() const { return UIManager::Instance().popupLoading.Get() != nullptr; }
    template <class T>
    [[nodiscard]] T* Top() const {
        return dynamic_cast<T*>(Plover::PopupManager::Instance().CurrentPopup.Get());
    }
    static std::vector<std::string> Rows(PopupLeaderboard& view) {
        std::vector<std::string> out;
        engine::Node& content = view.list.Get()->Content();
        for (std::size_t i = 0; i < content.ChildCount(); ++i) {
            engine::Node& row = content.Child(i);
            out.push_back(row.Find("Rank")->GetComponent<engine::Text>()->GetText() + " " +
                          row.Find("Name")->GetComponent<engine::Text>()->GetText() + " " +
                          row.Find("Score")->GetComponent<engine::Text>()->GetText());
        }
        return out;
    }

    ServerFixture fx;
    std::unique_ptr<SessionWorld> w;
};

TEST_F(GameServicesAgainstServer, SignInSubmitsTheCompletedLevelsAndTheViewShowsTheBoard) {
    OtherPlayer(fx, "other-1", "Bo Lin", 50);
    OtherPlayer(fx, "other-2", "Cyd", 5);
    StartGame();
    int callbacks = 0;
    PressLeaderboard(callbacks);
    ASSERT_TRUE(PumpUntil([&] { return Top<PopupSignIn>() != nullptr; }));
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(w->game->gameServices.signedIn);
    EXPECT_EQ(FBAppEvent::SentEvents().back().param, "Completed");

    // The name is asked once, over the view, filled with the generated one.
    PopupSignIn& ask = *Top<PopupSignIn>();
    const std::string generated = ask.field.Get()->GetText();
    EXPECT_FALSE(platform::GameServicesDesktop::NameProblem(generated)) << generated;
    ask.field.Get()->SetText(std::string(25, 'x'));
    ask.OnEventOK();
    EXPECT_FALSE(ask.problemText.Get()->GetText().empty());  // refused on the device, popup stays
    ask.field.Get()->SetText("Tess Ara");
    ask.OnEventOK();
    ASSERT_TRUE(PumpUntil([&] { return Top<PopupLeaderboard>() != nullptr; }));
    PopupLeaderboard& view = *Top<PopupLeaderboard>();
    ASSERT_TRUE(PumpUntil([&] { return view.rowsShown == 3 && Rows(view)[1].find("Tess Ara") != std::string::npos; }));
    EXPECT_EQ(Rows(view), (std::vector<std::string>{"#1 Bo Lin 50", "#2 Tess Ara 15", "#3 Cyd 5"}));
    EXPECT_EQ(view.ownText.Get()->GetText(), "#2   Tess Ara   15");

    view.SelectPeriod("today");
    ASSERT_TRUE(PumpUntil([&] { return view.statusText.Get()->GetText() == "Best of today"; }));
    EXPECT_EQ(view.rowsShown, 3);
    view.OnEventClose();

    // Signed in already: the button goes straight to the view, and the name is not asked again.
    w->game->packLastCompletedLevel["3"] = 39;  // 55 now
    PressLeaderboard(callbacks);
    ASSERT_TRUE(PumpUntil([&] {
        auto* v = Top<PopupLeaderboard>();
        return v && v->rowsShown == 3 && Rows(*v)[0] == "#1 Tess Ara 55";
    }));
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(LoadingShown());
    auto top = PostTo(fx, "top", {{"leaderboard_id", "main"}, {"count", "1"}});
    EXPECT_EQ(top["data"]["entries"][0]["name"], "Tess Ara");
}

TEST_F(GameServicesAgainstServer, ASignInTheServerRefusesRunsNoCallbackAndHidesTheLoading) {
    StartGame();
    // Someone else registered this device id first: without its secret this game cannot sign in.
    PostTo(fx, "sign_in", {{"device_id", PlayerDataManager::GetDeviceID()}, {"name", "Mallory"}});
    int callbacks = 0;
    PressLeaderboard(callbacks);
    ASSERT_TRUE(LoadingShown());
    ASSERT_TRUE(PumpUntil([&] { return !LoadingShown(); }));
    w->runner->Step(5);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(w->game->gameServices.signedIn);
    EXPECT_EQ(Top<PopupLeaderboard>(), nullptr);
    EXPECT_EQ(FBAppEvent::Count("TRY_GPGS"), 1);
    // Nothing was posted under the taken device id.
    EXPECT_EQ(fx.store->Count("score"), 0);
}

}  // namespace
}  // namespace backendtest
