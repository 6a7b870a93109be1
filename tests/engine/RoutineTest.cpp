#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/Node.h"
#include <memory>

using namespace engine;

namespace {

class Host : public Behaviour {
public:
    std::vector<std::string> log;
    int fixedSteps = 0;
    void FixedUpdate() override { ++fixedSteps; }
};

Routine Frames(Host& h, int count) {
    for (int i = 0; i < count; ++i) {
        h.log.push_back("frame " + std::to_string(i));
        co_await NextFrame();
    }
    h.log.push_back("frames done");
}

Routine Waits(Host& h, bool& flag) {
    h.log.push_back("start");
    co_await Seconds(0.5);
    h.log.push_back("half second");
    co_await Until([&flag] { return flag; });
    h.log.push_back("flag");
    co_await Frames(h, 2);
    h.log.push_back("end");
}

}  // namespace

class RoutineTest : public EngineFixture {};

TEST_F(RoutineTest, RunsAtOnceThenWaitsFramesTimeAndConditions) {
    Host& h = world().CreateRoot("host").AddComponent<Host>();
    bool flag = false;
    RoutineHandle handle = h.StartRoutine(Waits(h, flag));
    EXPECT_EQ(h.log, (std::vector<std::string>{"start"}));  // ran up to its first wait
    EXPECT_TRUE(handle.IsRunning());
    runner->Step(29);
    EXPECT_EQ(h.log.size(), 1u);
    runner->Step(1);  // 0.5 s
    EXPECT_EQ(h.log.back(), "half second");
    runner->Step(10);
    EXPECT_EQ(h.log.back(), "half second");
    flag = true;
    runner->Step(1);
    // The awaited routine ran at once inside the awaiting one.
    EXPECT_EQ(h.log, (std::vector<std::string>{"start", "half second", "flag", "frame 0"}));
    runner->Step(1);
    EXPECT_EQ(h.log.back(), "frame 1");
    runner->Step(1);
    EXPECT_EQ(h.log.back(), "end");
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, NextFixedStepFollowsTheFixedClock) {
    Host& h = world().CreateRoot("host").AddComponent<Host>();
    int resumed = 0;
    auto r = [](int& count) -> Routine {
        for (;;) {
            co_await NextFixedStep();
            ++count;
        }
    };
    h.StartRoutine(r(resumed));
    runner->Step(60);  // one second: 50 fixed steps of 0.02 s
    EXPECT_EQ(h.fixedSteps, 50);
    EXPECT_EQ(resumed, 50);
}

TEST_F(RoutineTest, StopByHandleAndWithTheOwner) {
    Node& node = world().CreateRoot("host");
    Host& h = node.AddComponent<Host>();
    RoutineHandle a = h.StartRoutine(Frames(h, 100));
    RoutineHandle b = h.StartRoutine(Frames(h, 100));
    runner->Step(2);
    h.StopRoutine(a);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    std::size_t before = h.log.size();
    runner->Step(1);
    EXPECT_EQ(h.log.size(), before + 1);  // only b goes on

    // Deactivating stops routines; starting on an inactive behaviour does nothing.
    node.SetActive(false);
    EXPECT_FALSE(b.IsRunning());
    EXPECT_FALSE(h.StartRoutine(Frames(h, 3)).IsRunning());
    node.SetActive(true);

    RoutineHandle c = h.StartRoutine(Frames(h, 100));
    node.Destroy();
    runner->Step(1);
    EXPECT_FALSE(c.IsRunning());
    EXPECT_EQ(world().Routines().Count(), 0u);
}

namespace {

// Reached from the condition without going through its own captures, which live in the frame.
struct SelfStop {
    static inline Host* host = nullptr;
    static inline RoutineHandle handle;
    static inline std::weak_ptr<int> capture;
    static inline bool captureGoneWhileRunning = false;
    static inline int calls = 0;
};

Routine WaitsUntilItStopsItself(std::shared_ptr<int> token) {
    // Named first: the condition captures a value with a destructor (see Routine.h).
    RoutineWait wait = Until([token] {
        if (++SelfStop::calls == 1) return false;  // the check at the wait itself
        SelfStop::host->StopRoutine(SelfStop::handle);
        SelfStop::captureGoneWhileRunning = SelfStop::capture.expired();
        return *token == 1;
    });
    co_await wait;
    SelfStop::host->log.push_back("resumed");
}

}  // namespace

TEST_F(RoutineTest, AConditionThatStopsItsOwnRoutineFinishesFirst) {
    SelfStop::calls = 0;  // a repeated run starts from nothing
    SelfStop::captureGoneWhileRunning = false;
    Host& h = world().CreateRoot("host").AddComponent<Host>();
    auto token = std::make_shared<int>(1);
    SelfStop::calls = 0;  // class-wide, so a repeated run starts from nothing
    SelfStop::captureGoneWhileRunning = false;
    SelfStop::host = &h;
    SelfStop::capture = token;
    SelfStop::handle = h.StartRoutine(WaitsUntilItStopsItself(std::move(token)));
    ASSERT_TRUE(SelfStop::handle.IsRunning());
    runner->Step(1);
    ASSERT_EQ(SelfStop::calls, 2);
    // The routine's frame (and with it the condition's captures) outlived the condition's run.
    EXPECT_FALSE(SelfStop::captureGoneWhileRunning);
    EXPECT_FALSE(SelfStop::handle.IsRunning());
    EXPECT_TRUE(h.log.empty());  // a stopped routine does not go on, even when the condition is met
    EXPECT_TRUE(SelfStop::capture.expired());
    runner->Step(2);
    EXPECT_EQ(SelfStop::calls, 2);
    EXPECT_EQ(world().Routines().Count(), 0u);
}
