/*
 * Checks the services an App hands out: the per-type registry, the main-thread queue, resource
 * lookup, the clock and audio, plus the CivilTime conversion that needs no app. The fixture
 * supplies app, runner and dataDir; runner->Step advances frames, and queued work and game time
 * move only through it here. The clock test reads each stage from where the previous one left off,
 * so its calls cannot be reordered.
 */
#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "engine/CivilTime.h"
#include "engine/Resources.h"

using namespace engine;

class ServicesTest : public EngineFixture {};

namespace {
struct Counter {
    int value = 0;
};
struct Other {};
}  // namespace

TEST_F(ServicesTest, RegistryHoldsOneInstancePerTypeAndDiesWithTheApp) {
    EXPECT_EQ(&App::Current(), app.get());
    Counter a, b;
    EXPECT_TRUE(app->Register(&a));
    EXPECT_FALSE(app->Register(&b));  // the first one wins
    EXPECT_EQ(app->Get<Counter>(), &a);
    app->Unregister(&b);  // not the registered one: no effect
    EXPECT_EQ(app->Get<Counter>(), &a);
    app->Unregister(&a);
    EXPECT_EQ(app->Get<Counter>(), nullptr);
    Other& owned = app->Emplace<Other>();
    EXPECT_EQ(app->Get<Other>(), &owned);

    app.reset();
    EXPECT_EQ(App::CurrentOrNull(), nullptr);
}

TEST_F(ServicesTest, MainThreadQueueRunsWorkFromOtherThreadsInTheFrame) {
    int result = 0;
    // The post is made on the worker, and join guarantees it is in the queue before the checks.
    // The zero afterwards proves that Post only stores the work; the next Step runs it.
    std::thread worker([this, &result] { app->GetMainThreadQueue().Post([&result] { result = 42; }); });
    worker.join();
    EXPECT_EQ(result, 0);
    runner->Step();
    EXPECT_EQ(result, 42);
}

TEST_F(ServicesTest, ResourcesByNameStayInsideTheirFolder) {
    auto dir = dataDir / "res";
    std::filesystem::create_directories(dir / "maps");
    { std::ofstream(dir / "LocalSpec.txt") << "spec"; }
    { std::ofstream(dir / "maps" / "p_data.json") << "{}"; }
    { std::ofstream(dataDir / "secret.txt") << "no"; }
    Resources res(dir);
    EXPECT_EQ(res.LoadText("LocalSpec").value_or(""), "spec");
    EXPECT_EQ(res.LoadText("maps/p_data").value_or(""), "{}");
    // Both a relative climb and an absolute path must come back empty although secret.txt really
    // exists, so a failure here means the folder boundary was crossed, not that a file was absent.
    EXPECT_FALSE(res.LoadText("../secret").has_value());
    EXPECT_FALSE(res.LoadText((dataDir / "secret.txt").string()).has_value());
    EXPECT_FALSE(res.LoadText("missing").has_value());
    EXPECT_EQ(Resources::Locate(dir), dir);
    EXPECT_TRUE(app->GetResources().Exists("settings.json"));
}

TEST_F(ServicesTest, ClockMovesGameTimeByFramesAndTheWallClockOnRequest) {
    Clock& clock = app->GetClock();
    auto start = clock.UtcNow();
    runner->Step(60);
    EXPECT_NEAR(clock.Time(), 1.0, 1e-9);
    EXPECT_EQ(clock.FrameCount(), 60u);
    auto afterSecond = clock.UtcNow();
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(afterSecond - start).count(), 1000);
    // Moving the wall clock must leave game time alone: Time() is still counted from 1.0 in the
    // checks below.
    clock.AdvanceWallClock(std::chrono::hours(25));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::hours>(clock.UtcNow() - afterSecond).count(), 25);
    // The scale affects only later frames: 1.0 s already passed plus 60 frames at half speed gives
    // 1.5 s, while unscaled time reaches 2.0 s.
    clock.SetTimeScale(0.5f);
    runner->Step(60);
    EXPECT_NEAR(clock.Time(), 1.5, 1e-6);
    EXPECT_NEAR(clock.UnscaledTime(), 2.0, 1e-6);
}

TEST(CivilTimeTest, FieldsRoundTrip) {
    // doy counts from 1 and dow counts from Sunday as 0. For 29 February 2024 that is 31 + 29 = 60
    // and Thursday, 4; 1 March 2000 gives 61 because 2000 is a leap year.
    struct Case {
        int y, m, d, h, mi, s, doy, dow;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 1, 4},
        {2024, 2, 29, 23, 59, 59, 60, 4},
        {2026, 12, 31, 12, 0, 0, 365, 4},
        {2000, 3, 1, 6, 30, 0, 61, 3},
    };
    for (const auto& c : cases) {
        CivilTime t;
        t.year = c.y;
        t.month = c.m;
        t.day = c.d;
        t.hour = c.h;
        t.minute = c.mi;
        t.second = c.s;
        CivilTime back = CivilTime::From(t.ToTimePoint());
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(back.hour, c.h);
        EXPECT_EQ(back.minute, c.mi);
        EXPECT_EQ(back.second, c.s);
        EXPECT_EQ(back.dayOfYear, c.doy) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(back.dayOfWeek, c.dow) << c.y << "-" << c.m << "-" << c.d;
    }
    CivilTime t = CivilTime::From(CivilTime{2026, 1, 2, 3, 4, 5}.ToTimePoint());
    EXPECT_EQ(t.ToString(), "2026-01-02 03:04:05");
}

TEST_F(ServicesTest, AudioWithoutADeviceStaysSilentAndLogsPlays) {
    Audio& audio = app->GetAudio();
    EXPECT_FALSE(audio.IsOpen());
    audio.Register("put", SoundClip{22050, 1, std::vector<std::int16_t>(100, 0)});
    audio.Play("put");
    audio.SetEffectsOn(false);
    // This id was never registered and effects are off, yet the play is still logged, so the log
    // records requests rather than audible output.
    audio.Play("btn-click");
    ASSERT_EQ(audio.PlayedLog().size(), 2u);
    EXPECT_EQ(audio.PlayedLog().front(), "put");
    EXPECT_FALSE(audio.EffectsOn());
}
