// The daily gift and the free coins on a virtual calendar, with rewarded adverts from the desktop
// test adverts: one free box a calendar day (the first ever 100 coins), extra boxes only for a
// watched advert and at most two, the countdown to midnight, the draw table; free coins five
// times per cool-down, refused until the hour has passed and offered again after it.
#include <gtest/gtest.h>

#include "NodeSearch.h"
#include "board/EffectManager.h"
#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/MetaGameWorld.h"
#include "economy/PopupDailyReward.h"
#include "economy/PopupFreeCoin.h"
#include "economy/PopupItemCollect.h"
#include "engine/Button.h"
#include "server/ServerTime.h"
#include "shell/PopupCommon.h"

using namespace metaworld;

namespace {

struct GiftWorld {
    explicit GiftWorld(std::chrono::system_clock::time_point now) : w(dir.path) {
        Equip(w);
        w.app->GetClock().UseVirtualWallClock(now);
        w.runner->StepSeconds(0.5);  // the adverts load
    }
    void SetNow(std::chrono::system_clock::time_point now) { w.app->GetClock().UseVirtualWallClock(now); }
    PopupDailyReward* OpenGift(bool automatic) {
        Plover::PopupManager::Instance().CloseAllPopup();
        w.runner->Step(2);
        Plover::PopupManager::Instance().Show(GamePopup::PopupDailyReward, {automatic}, {});
        w.runner->Step(15);
        return Current<PopupDailyReward>();
    }
    void TapBox(PopupDailyReward& gift, int i) { TapNode(w, *gift.boxRect[static_cast<std::size_t>(i)].node.Get(), 5); }
    void CloseCollect() {
        auto* collect = Current<PopupItemCollect>();
        ASSERT_NE(collect, nullptr);
        TapNode(w, *FindNamed(collect->GetNode(), "ButtonClose"), 40);
    }
    [[nodiscard]] int Prefs(const char* key) const { return w.app->GetPrefs().GetInt(key, -7); }
    TempFolder dir;
    SessionWorld w;
};

}  // namespace

TEST(DailyReward, OneBoxACalendarDayTheFirstEverGivesCoinsAndTheNextDayHints) {
    GiftWorld g(At(2027, 3, 10, 20, 0, 0));
    PlayerDataManager& player = PlayerDataManager::Instance();
    PopupDailyReward* gift = g.OpenGift(true);
    ASSERT_NE(gift, nullptr);
    EXPECT_TRUE(gift->isAuto);
    EXPECT_TRUE(gift->CanRewarded());
    Picture(g.w, "screen-daily-reward.png");

    g.TapBox(*gift, 1);
    EXPECT_TRUE(gift->pressed);
    g.TapBox(*gift, 2);                // ignored while the first opens
    gift->OnEventClose();              // and so is closing
    EXPECT_EQ(Current<PopupDailyReward>(), gift);
    g.w.runner->StepSeconds(1.0);
    ASSERT_NE(Current<PopupItemCollect>(), nullptr);
    EXPECT_EQ(PopupItemCollect::GetPath(), ITEM_GET_PATH::DailyReward);
    EXPECT_EQ(player.Coin(), 100);
    EXPECT_EQ(g.Prefs(PopupDailyReward::KEY_LAST_INDEX), 1);
    EXPECT_FALSE(g.w.app->GetPrefs().GetString(PopupDailyReward::KEY_FIRST_GIFT, "").empty());
    g.CloseCollect();
    EXPECT_TRUE(gift->rewardAdButton->ActiveSelf());  // offered 0.3 s after the reward closed
    EXPECT_EQ(gift->remainedTimeText->GetText().substr(0, 3), "03:");
    g.TapBox(*gift, 0);
    g.w.runner->StepSeconds(1.2);
    EXPECT_EQ(Current<PopupDailyReward>(), gift);  // no second free box today
    EXPECT_EQ(player.Coin(), 100);

    // The start-up check sees today's claim; a reopening shows the claimed box dimmed.
    Plover::PopupManager::Instance().CloseAllPopup();
    g.w.runner->Step(2);
    // The opened box's effect does not stay behind on the screens.
    ASSERT_NE(EffectManager::Instance(), nullptr);
    EXPECT_EQ(FindNamed(*EffectManager::Instance()->effectRoot.Get(), "EffOpenBox"), nullptr);
    g.w.game->ShowDailyRewardPopup();
    g.w.runner->Step(5);
    EXPECT_FALSE(Plover::PopupManager::Instance().IsOpenPopupNow());
    gift = g.OpenGift(false);
    EXPECT_FALSE(gift->CanRewarded());
    EXPECT_TRUE(gift->BoxDimmed(1));
    EXPECT_FALSE(gift->BoxDimmed(0));
    EXPECT_EQ(gift->descText->GetText(), "Next gift in");

    // Next day: unclaimed again, and the box draws hints.
    g.SetNow(At(2027, 3, 11, 0, 0, 5));
    gift = g.OpenGift(true);
    ASSERT_TRUE(gift->CanRewarded());
    g.TapBox(*gift, 0);
    g.w.runner->StepSeconds(1.0);
    const int hints = player.GetItemAmount(ItemType::Hint);
    EXPECT_GE(hints, 1);
    EXPECT_LE(hints, 3);
    EXPECT_EQ(player.Coin(), 100);

    // A claim on this day of the year a year ago is not today's.
    g.SetNow(At(2028, 3, 10, 9, 0, 0));  // day 70 again (a leap year)
    gift = g.OpenGift(true);
    EXPECT_TRUE(gift->CanRewarded());
}

TEST(DailyReward, ExtraBoxesOnlyForWatchedAdvertsAndAtMostTwo) {
    GiftWorld g(At(2027, 5, 2, 12, 0, 0));
    PlayerDataManager& player = PlayerDataManager::Instance();
    PopupDailyReward* gift = g.OpenGift(false);
    EXPECT_FALSE(gift->rewardAdButton->ActiveSelf());  // nothing claimed yet: no advert offer
    g.TapBox(*gift, 0);
    g.w.runner->StepSeconds(1.0);
    g.CloseCollect();
    ASSERT_TRUE(gift->rewardAdButton->ActiveSelf());

    // Closed before its end: nothing, and a word on why.
    TapNode(g.w, *gift->rewardAdButton.Get(), 5);
    WatchAdvert(g.w, false);
    g.w.runner->StepSeconds(0.6);
    auto* notice = Current<PopupCommon>();
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->TextMessage->GetText().find("needs the whole video"), std::string::npos);
    TapNode(g.w, *FindNamed(notice->GetNode(), "ButtonOK"), 5);
    EXPECT_EQ(Current<PopupDailyReward>(), gift);
    EXPECT_EQ(g.Prefs(PopupDailyReward::KEY_AD_WATCH_COUNT), 0);
    const int coins = player.Coin();
    const int hints = player.GetItemAmount(ItemType::Hint);

    for (int watched = 1; watched <= 2; ++watched) {
        g.w.runner->StepSeconds(0.5);
        TapNode(g.w, *gift->rewardAdButton.Get(), 5);
        WatchAdvert(g.w, true);
        ASSERT_NE(Current<PopupItemCollect>(), nullptr) << watched;
        EXPECT_EQ(g.Prefs(PopupDailyReward::KEY_AD_WATCH_COUNT), watched);
        EXPECT_TRUE(gift->BoxDimmed(watched));
        g.CloseCollect();
    }
    EXPECT_EQ(player.Coin(), coins);  // not the first box ever: hints
    EXPECT_GE(player.GetItemAmount(ItemType::Hint), hints + 2);
    // After the second the offer is over and every popup closes.
    EXPECT_FALSE(Plover::PopupManager::Instance().IsOpenPopupNow());
    gift = g.OpenGift(false);
    EXPECT_FALSE(gift->rewardAdButton->ActiveSelf());
    EXPECT_FALSE(gift->IsRewardAdButtonValidate());

    // The next day shows every box as it is: yesterday's advert boxes are not today's.
    g.SetNow(At(2027, 5, 3, 8, 0, 0));
    gift = g.OpenGift(false);
    ASSERT_TRUE(gift->CanRewarded());
    for (int i = 0; i < PopupDailyReward::BOX_COUNT; ++i) EXPECT_FALSE(gift->BoxDimmed(i)) << i;
}

TEST(DailyReward, DrawTableAndCountdown) {
    const std::vector<PopupDailyReward::ItemProb> probs = PopupDailyReward().probs;
    struct Case {
        int roll;
        int hints;
    };
    for (Case c : {Case{0, 1}, Case{84, 1}, Case{85, 2}, Case{98, 2}, Case{99, 3}}) {
        const auto item = PopupDailyReward::PickByRoll(probs, c.roll);
        EXPECT_EQ(item.type, ItemType::Hint);
        EXPECT_EQ(item.count, c.hints) << c.roll;
    }
    EXPECT_EQ(PopupDailyReward::TimeToMidnight(At(2027, 1, 1, 23, 0, 0)), "01:00:00");
    EXPECT_EQ(PopupDailyReward::TimeToMidnight(At(2027, 1, 1, 18, 52, 51)), "05:07:09");
    EXPECT_EQ(PopupDailyReward::TimeToMidnight(At(2027, 1, 1, 0, 0, 0)), "24:00:00");
}

TEST(FreeCoins, FiveAdvertsPerCoolDownThenRefusedUntilTheHourHasPassed) {
    GiftWorld g(At(2027, 6, 1, 10, 0, 0));
    PlayerDataManager& player = PlayerDataManager::Instance();
    Plover::PopupManager::Instance().Show(GamePopup::PopupFreeCoin, {}, {});
    g.w.runner->Step(30);
    auto* popup = Current<PopupFreeCoin>();
    ASSERT_NE(popup, nullptr);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(PopupFreeCoin::CanRewardFreeCoin()) << i;
        TapNode(g.w, popup->freeCoinButton->GetNode(), 5);
        WatchAdvert(g.w, true);
        ASSERT_NE(Current<PopupItemCollect>(), nullptr) << i;
        EXPECT_EQ(PopupItemCollect::GetPath(), ITEM_GET_PATH::FreeCoin);
        g.CloseCollect();
        EXPECT_EQ(player.Coin(), 20 * i);
        EXPECT_EQ(PopupFreeCoin::GetRemainedFreeCoinCount(), 5 - i);
    }
    EXPECT_TRUE(popup->CoolingDown());
    EXPECT_FALSE(popup->freeCoinButton->Interactable());
    EXPECT_EQ(popup->freeCoinButtonText->GetText().substr(0, 3), "00:");
    TapNode(g.w, popup->freeCoinButton->GetNode(), 5);  // refused: no advert
    EXPECT_FALSE(AdNetworkManager::Instance().DesktopProvider()->ShowingFormat().has_value());

    const auto first = DateTimeText::Parse(
        g.w.app->GetPrefs().GetString(PlayerDataManager::KEY_POPUP_FREE_COIN_TIME, ""));
    ASSERT_TRUE(first.has_value());
    g.SetNow(*first + std::chrono::seconds(3599));
    EXPECT_FALSE(PopupFreeCoin::CanRewardFreeCoin());
    g.w.runner->Step(3);
    EXPECT_EQ(popup->freeCoinButtonText->GetText(), "00:00:01");
    g.SetNow(*first + std::chrono::seconds(3600));
    g.w.runner->Step(2);
    EXPECT_TRUE(PopupFreeCoin::CanRewardFreeCoin());
    EXPECT_EQ(PopupFreeCoin::GetRemainedFreeCoinCount(), 5);
    EXPECT_TRUE(popup->freeCoinButton->Interactable());
    EXPECT_EQ(popup->freeCoinButtonText->GetText(), "Free Coins");
}

namespace {

// The HTTP date of a UTC time ("Tue, 01 Jun 2027 10:00:00 GMT").
std::string HttpDate(std::chrono::system_clock::time_point utc) {
    const std::time_t t = std::chrono::system_clock::to_time_t(utc);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

}  // namespace

TEST(ServerTime, ReadsOnlyTheHttpDateForm) {
    EXPECT_EQ(ServerTime::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"),
              std::chrono::sys_days{std::chrono::year{1994} / 11 / 6} + std::chrono::hours{8} +
                  std::chrono::minutes{49} + std::chrono::seconds{37});
    for (const char* bad : {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun, 31 Feb 2027 08:49:37 GMT",
                            "Sun, 06 Nov 1994 08:49:37 CET", "Sun, 06 Xyz 1994 08:49:37 GMT"})
        EXPECT_FALSE(ServerTime::ParseHttpDate(bad)) << bad;
}

// Once the game server answered, the free-coin cool-down follows its clock: moving the device
// clock forward ends nothing; the server's hour does. Offline the device clock rules, as before.
TEST(FreeCoins, TheCoolDownFollowsTheServersClockOnceItAnswered) {
    GiftWorld g(At(2027, 6, 1, 10, 0, 0));
    engine::Clock& clock = g.w.app->GetClock();
    engine::Prefs& prefs = g.w.app->GetPrefs();
    auto startCoolDown = [&] {
        prefs.SetInt(PlayerDataManager::KEY_POPUP_FREE_COIN_COUNT, 0);
        prefs.SetString(PlayerDataManager::KEY_POPUP_FREE_COIN_TIME, DateTimeText::Format(ServerTime::LocalNow()));
    };
    const auto serverUtc = clock.UtcNow();
    ServerTime::Note(HttpDate(serverUtc));
    startCoolDown();
    g.SetNow(At(2027, 6, 1, 12, 0, 0));  // the device moved two hours on
    EXPECT_FALSE(PopupFreeCoin::CanRewardFreeCoin());
    ServerTime::Note(HttpDate(serverUtc + std::chrono::minutes(59)));
    EXPECT_FALSE(PopupFreeCoin::CanRewardFreeCoin());
    ServerTime::Note(HttpDate(serverUtc + std::chrono::minutes(60)));
    EXPECT_TRUE(PopupFreeCoin::CanRewardFreeCoin());
    EXPECT_EQ(PopupFreeCoin::GetRemainedFreeCoinCount(), 5);
}
