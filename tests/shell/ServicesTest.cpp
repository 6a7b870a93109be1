/*
 * Checks the shell's shared services on a headless application: how singletons register and end,
 * how object pools hand out and hide nodes, the day, ordinal, currency and JSON helpers, the
 * button press animation and the kept sound switches. Tests on ShellTest build nodes under named
 * roots, step time by hand with Frame, and use RestartApp to see what outlives an application on
 * the same data folder. The plain TEST cases call static helpers and need no application.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "ShellFixture.h"
#include "engine/VisibilityGroup.h"
#include "shell/CommonButtonAnimation.h"
#include "shell/MonoSingleton.h"
#include "shell/ObjectPool.h"
#include "shell/PopupUtils.h"
#include "shell/SaveManager.h"
#include "shell/SingletonComponent.h"
#include "shell/SoundManager.h"
#include "shell/Utils.h"

namespace {

class Counter : public SingletonComponent<Counter> {
public:
    int initialised = 0;

protected:
    // Counts its calls, so the test can tell a component that merely exists (0) from the one that
    // was taken as the instance (1).
    void OnInitialize() override { ++initialised; }
};

class AppService : public MonoSingleton<AppService> {
public:
    int value = 0;
};

TEST_F(ShellTest, SingletonFirstRegistersDuplicatesStayOutDestroyClears) {
    EXPECT_EQ(Counter::Instance(), nullptr);
    auto& first = Root("A").AddComponent<Counter>();
    auto& second = Root("B").AddComponent<Counter>();
    EXPECT_EQ(Counter::Instance(), &first);
    EXPECT_EQ(first.initialised, 1);
    EXPECT_EQ(second.initialised, 0);
    // Asking again by hand changes nothing while the first component is still registered.
    EXPECT_FALSE(second.SetInstance());
    first.GetNode().Destroy();
    Frame();
    // The registration is gone; the survivor is found in the scene and initialised then.
    EXPECT_EQ(Counter::Instance(), &second);
    EXPECT_EQ(second.initialised, 1);
}

TEST_F(ShellTest, MonoSingletonIsMadeOnDemandAndGoesWithItsApp) {
    // The first access creates the service; reading 5 back on the next access shows that the same
    // object is returned.
    AppService::Instance().value = 5;
    EXPECT_EQ(AppService::Instance().value, 5);
    EXPECT_TRUE(AppService::Exists());
    RestartApp();
    // Exists has to be asked before Instance here: Instance would make a new service and hide
    // whether the old one had gone. The 0 below is the new object's default, not the 5 written
    // earlier.
    EXPECT_FALSE(AppService::Exists());
    EXPECT_EQ(AppService::Instance().value, 0);
}

// The two applications share nothing but the data folder, so values read back here must have been
// written to it by the time the first one was destroyed.
TEST_F(ShellTest, PrefsSurviveARestartOfTheApplication) {
    app->GetPrefs().SetString("LastLoginDateTime", "2026-12-22 09:00:00");
    app->GetPrefs().SetInt("pue_3", 1);
    RestartApp();
    EXPECT_EQ(app->GetPrefs().GetString("LastLoginDateTime"), "2026-12-22 09:00:00");
    EXPECT_EQ(app->GetPrefs().GetInt("pue_3"), 1);
}

// Factory passed to the pools below. It adds no component of its own, so a visibility group found
// on a tile was put there by the pool.
engine::Node& MakeTile(engine::Node& parent) {
    engine::Node& n = parent.CreateChild("tile");
    n.SetSize({10, 10});
    return n;
}

TEST_F(ShellTest, PoolGrowsByOneAndHidesByDeactivation) {
    engine::Node& root = Root("Root");
    engine::Node& idle = ObjectPool::CreatePoolContainer(root, "Idle");
    EXPECT_FALSE(idle.ActiveSelf());
    engine::Node& board = root.CreateChild("Board");
    ObjectPool pool(MakeTile, 2, idle);
    EXPECT_EQ(pool.Count(), 2u);
    EXPECT_EQ(pool.IdleCount(), 2u);

    engine::Node& a = pool.GetObject(board);
    engine::Node& b = pool.GetObject(board);
    engine::Node& c = pool.GetObject(board);  // exhausted: one more is made
    EXPECT_EQ(pool.Count(), 3u);
    EXPECT_EQ(board.ChildCount(), 3u);
    EXPECT_TRUE(a.ActiveSelf() && b.ActiveSelf() && c.ActiveSelf());

    // The board now has four children, three from the pool and this one. Returning must pick out
    // the pool's own objects instead of emptying the parent.
    engine::Node& stranger = board.CreateChild("stranger");
    pool.ReturnChildObjectsToPool(board);
    EXPECT_EQ(board.ChildCount(), 1u);  // only the object the pool did not make
    EXPECT_EQ(&board.Child(0), &stranger);
    EXPECT_FALSE(a.ActiveSelf());
    EXPECT_EQ(&pool.GetObject(), &a);  // first idle in pool order
    // Reuse must not grow the pool: it still holds the two objects made up front and the one made
    // on demand.
    EXPECT_EQ(pool.Count(), 3u);
}

TEST_F(ShellTest, PoolOfInterfaceItemsHidesThroughTheVisibilityGroup) {
    engine::Node& root = Root("Root");
    ObjectPool pool(MakeTile, 1, root, PoolBehaviour::CanvasGroup);
    engine::Node& a = pool.GetObject();
    auto* group = a.GetComponent<engine::VisibilityGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    EXPECT_TRUE(group->Interactable() && group->BlocksInput());
    // In this mode a returned object stays active. It is hidden by alpha 0 and by refusing input,
    // so both are checked.
    pool.ReturnAllObjectsToPool();
    EXPECT_TRUE(a.ActiveSelf());
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    EXPECT_FALSE(group->Interactable() || group->BlocksInput());
}

TEST(PopupUtilsTest, OrdinalSuffixes) {
    // 11, 12, 13 and 111 take "th" although they end in 1, 2 or 3, while 21, 22 and 23 follow
    // their last digit.
    const std::pair<int, const char*> cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},   {4, "th"},
                                                 {11, "th"}, {12, "th"}, {13, "th"},  {21, "st"},
                                                 {22, "nd"}, {23, "rd"}, {111, "th"}, {0, "th"}};
    for (auto [n, s] : cases) EXPECT_EQ(PopupUtils::GetOrdinalSuffix(n), s) << n;
}

TEST(PopupUtilsTest, DifferentDay) {
    using namespace std::chrono;
    const auto now = sys_days{year{2026} / 6 / 15} + hours{12};
    const auto today = sys_days{year{2026} / 6 / 15};
    // The calendar day decides, not 24 elapsed hours: 23:59 yesterday is only 12 h 1 min before
    // now and still counts as different.
    EXPECT_TRUE(PopupUtils::IsDifferentDay(today - minutes{1}, now));   // yesterday 23:59
    EXPECT_FALSE(PopupUtils::IsDifferentDay(today + minutes{1}, now));  // today 00:01
    EXPECT_TRUE(PopupUtils::IsDifferentDay(sys_days{year{2025} / 12 / 31}, now));
    EXPECT_FALSE(PopupUtils::IsDifferentDay(now + days{3}, now));  // future
}

TEST(UtilsTest, CurrencyTextAndJsonMap) {
    EXPECT_EQ(Utils::FormatCurrency(1234567), "1,234,567");
    EXPECT_EQ(Utils::FormatCurrency(999), "999");
    auto m = Utils::JsonToDict(R"({"a":1,"b":"x"})");
    EXPECT_EQ(m.at("a"), 1);
    // An array is valid JSON but has no keys, so the result is an empty map and not an exception.
    EXPECT_TRUE(Utils::JsonToDict("[1]").empty());
}

TEST_F(ShellTest, ButtonPressSquashesAndReleaseJumpsToRest) {
    engine::Node& button = Root("Button");
    auto& anim = button.AddComponent<CommonButtonAnimation>();
    engine::PointerEvent e;
    anim.OnPointerDown(e);
    Frame(3);  // into the first step
    EXPECT_LT(button.LocalScale().x, 1.0f);
    EXPECT_GT(button.LocalScale().y, 1.0f);
    // Three frames are about 50 ms. Releasing this early checks that the rest of the squash does
    // not go on to overwrite the resting scale.
    anim.OnPointerUp(e);  // before the squash ends
    Frame(6);
    EXPECT_NEAR(button.LocalScale().x, 1.0f, 1e-4);
    EXPECT_NEAR(button.LocalScale().y, 1.0f, 1e-4);
    EXPECT_FALSE(anim.pressed);
}

TEST_F(ShellTest, SoundSwitchesReachTheAudioAndAreKept) {
    app->GetPrefs().SetString(SaveManager::LAST_LOGIN_PREF, "2026-12-22 09:00:00");
    engine::Node& services = Root("Services");
    services.AddComponent<SaveManager>();
    auto& sound = services.AddComponent<SoundManager>();
    sound.Play("put");
    EXPECT_EQ(app->GetAudio().PlayedLog().back(), "put");
    sound.SetSoundTypeOnOff(SoundManager::SoundType::SoundEffect, false);
    EXPECT_FALSE(app->GetAudio().EffectsOn());
    EXPECT_TRUE(app->GetAudio().MusicOn());

    RestartApp();
    engine::Node& again = Root("Services");
    again.AddComponent<SaveManager>();
    auto& restored = again.AddComponent<SoundManager>();
    // No frame runs before this check, so the switch must be loaded while the component is being
    // added, and also passed on to the new application's audio.
    EXPECT_FALSE(restored.IsSoundEffectsOn);
    EXPECT_FALSE(app->GetAudio().EffectsOn());
}

}  // namespace
