/*
 * Checks easing functions and keyframe curves as plain maths, then runs tweens on nodes in the
 * fixture's world. Time passes only through runner->Step at 60 frames a second, so 15 steps are
 * 0.25 s and each expected value can be worked out by hand. Most tweens use Linear so that
 * progress equals elapsed time over duration. Tweens and sequences start without a separate call
 * once created.
 */
#include <cmath>

#include "EngineFixture.h"
#include "engine/Ease.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"

using namespace engine;

TEST(EaseTest, CurvesAtChosenTimes) {
    // Expected values come from the usual formulas. InOutCubic at 0.75 is 1 - 0.5^3 / 2 = 0.9375,
    // and InBack at 0.5 is 2.70158 x 0.125 - 1.70158 x 0.25 = -0.0877, below zero because it first
    // pulls back.
    struct Case {
        Ease ease;
        float t;
        float expected;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InSine, 1.0f / 3, 1 - std::cos(3.14159265f / 6)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InExpo, 0.5f, std::pow(2.0f, -5.0f)},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBack, 0.5f, -0.0876975f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f) << static_cast<int>(c.ease);
    // Every curve starts at 0 and ends at 1; back overshoots on the way out.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        // The loop walks the raw enum values up to InOutBounce, so the values must stay contiguous
        // and a curve placed after it would not be covered.
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f, 1e-4f) << e;
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f, 1e-4f) << e;
    }
    EXPECT_GT(Evaluate(Ease::OutBack, 0.6f), 1.0f);
}

TEST(CurveTest, HermiteKeysAndFlatEnds) {
    Curve linear = Curve::Linear(0, 0, 1, 2);
    EXPECT_NEAR(linear.Evaluate(0.5f), 1.0f, 1e-5f);
    Curve s = Curve::EaseInOut();
    EXPECT_NEAR(s.Evaluate(0.5f), 0.5f, 1e-5f);
    // A curve that starts flat lags behind the straight line early on, which tells it from a
    // linear one; at 0.5 the two agree.
    EXPECT_LT(s.Evaluate(0.1f), 0.1f);
    Curve pulse = Curve::Piecewise({{0, 0}, {0.5f, 1}, {1, 0}});
    EXPECT_NEAR(pulse.Evaluate(0.5f), 1.0f, 1e-5f);
    // Time 1.5 lies beyond the last key, where the curve holds that key's value instead of
    // extrapolating.
    EXPECT_NEAR(pulse.Evaluate(1.5f), 0.0f, 1e-5f);
}

class TweenTest : public EngineFixture {};

TEST_F(TweenTest, ValueFollowsEaseOverVirtualTime) {
    Node& n = world().CreateRoot("n");
    bool done = false;
    TweenAnchoredPosition(n, {100, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    runner->Step(15);  // 0.25 s
    EXPECT_NEAR(n.AnchoredPosition().x, 25.0f, 0.01f);
    runner->Step(30);
    EXPECT_NEAR(n.AnchoredPosition().x, 75.0f, 0.01f);
    EXPECT_FALSE(done);
    runner->Step(15);
    // The last frame must land on the target itself, not merely near it, hence the tighter
    // comparison.
    EXPECT_FLOAT_EQ(n.AnchoredPosition().x, 100.0f);
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, DelayReadsStartValueWhenItBegins) {
    Node& n = world().CreateRoot("n");
    TweenScale(n, 2.0f, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f);
    runner->Step(15);
    n.SetLocalScale(1.5f);  // changed during the delay: the tween starts from here
    runner->Step(15);
    runner->Step(15);
    // The tween begins at 0.5 s from 1.5, and at 0.75 s it is halfway to 2.0, which is 1.75. Had
    // it read the start value when it was created, the result would be 1.5.
    EXPECT_NEAR(n.LocalScale().x, 1.75f, 0.01f);
}

TEST_F(TweenTest, SequencePlaysStepsInOrderWithCallbacks) {
    // The press squash: three scale steps of 0.1 s, each from where the previous ended.
    Node& n = world().CreateRoot("n");
    std::vector<std::string> log;
    Sequence& seq = MakeSequence(n);
    // Append places a tween after the steps already added, so the chain order is the play order.
    // The callback takes no time and sits at 0.2 s, between the second and third steps.
    seq.Append(TweenScale(n, Vec2{0.95f, 1.05f}, 0.1f).SetEase(Ease::Linear))
        .Append(TweenScale(n, Vec2{1.05f, 0.95f}, 0.1f).SetEase(Ease::Linear))
        .AppendCallback([&] { log.push_back("middle"); })
        .Append(TweenScale(n, Vec2{1.0f, 1.0f}, 0.1f).SetEase(Ease::Linear));
    seq.OnComplete([&] { log.push_back("done"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 0.3f);
    runner->Step(6);  // 0.1 s
    EXPECT_NEAR(n.LocalScale().x, 0.95f, 1e-3f);
    runner->Step(3);  // 0.15 s: halfway through the second step
    // Halfway from 0.95 to 1.05 is 1.0. A step that started from the scale at creation, 1.0, would
    // show 1.025 here.
    EXPECT_NEAR(n.LocalScale().x, 1.0f, 1e-3f);
    EXPECT_NEAR(n.LocalScale().y, 1.0f, 1e-3f);
    // 13 frames in total, about 0.217 s, which is just past the callback but before the end at 0.3
    // s.
    runner->Step(4);
    EXPECT_EQ(log, (std::vector<std::string>{"middle"}));
    runner->Step(6);
    EXPECT_EQ(n.LocalScale(), (Vec2{1, 1}));
    EXPECT_EQ(log, (std::vector<std::string>{"middle", "done"}));
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    Node& a = world().CreateRoot("a");
    Node& b = world().CreateRoot("b");
    bool aDone = false;
    // The loop count is the total number of passes, so this tween lasts 1.0 s and reports
    // completion once the second pass ends.
    TweenAnchoredX(a, 10, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Restart).OnComplete([&] {
        aDone = true;
    });
    // A count of -1 repeats without end, and Yoyo plays every second pass backwards.
    TweenAnchoredX(b, 10, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    runner->Step(45);  // 0.75 s: second loop halfway
    // At 0.75 s both loop types read 5, so this moment cannot tell them apart. At 0.95 s Restart
    // is at 9 and Yoyo is back near 1.
    EXPECT_NEAR(a.AnchoredPosition().x, 5.0f, 0.01f);
    EXPECT_NEAR(b.AnchoredPosition().x, 5.0f, 0.01f);
    runner->Step(12);  // 0.95 s
    EXPECT_NEAR(a.AnchoredPosition().x, 9.0f, 0.01f);
    EXPECT_NEAR(b.AnchoredPosition().x, 1.0f, 0.01f);  // coming back
    runner->Step(3);
    EXPECT_TRUE(aDone);
    runner->Step(600);  // endless yoyo keeps running
    // Only the endless tween is left; the finished one has been removed from the count.
    EXPECT_EQ(world().Tweens().ActiveCount(), 1u);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    Node& n = world().CreateRoot("n");
    int completions = 0;
    TweenHandle h1 = TweenAnchoredX(n, 100, 1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    runner->Step(30);
    // Kill(false) leaves the value where it is, about 50 after half a second, and drops the
    // completion callback.
    h1.Kill(false);
    float stopped = n.AnchoredPosition().x;
    runner->Step(60);
    EXPECT_FLOAT_EQ(n.AnchoredPosition().x, stopped);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(h1.IsActive());

    TweenHandle h2 = TweenAnchoredY(n, 40, 1).OnComplete([&] { ++completions; });
    runner->Step(1);
    // Kill(true) jumps to the end value and runs the callback immediately, without waiting for a
    // frame. The later steps prove it is not run a second time.
    h2.Kill(true);
    EXPECT_FLOAT_EQ(n.AnchoredPosition().y, 40.0f);
    EXPECT_EQ(completions, 1);
    runner->Step(5);
    EXPECT_EQ(completions, 1);

    // KillTweens on a target stops everything animating it.
    TweenAnchoredX(n, 0, 1);
    TweenScale(n, 3.0f, 1);
    // The return value is the number of tweens stopped. The two killed above no longer count, so
    // only the new pair remains.
    EXPECT_EQ(KillTweens(n), 2);
}

TEST_F(TweenTest, TweenDiesWithItsTarget) {
    Node& n = world().CreateRoot("n");
    bool done = false;
    // The handle outlives both the node and the tween, and must then answer that it is inactive.
    TweenHandle h = TweenAnchoredX(n, 100, 0.5f).OnComplete([&] { done = true; });
    runner->Step(5);
    n.Destroy();
    runner->Step(60);
    EXPECT_FALSE(done);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(world().Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, RotationShortestAndFullTurn) {
    Node& a = world().CreateRoot("a");
    Node& b = world().CreateRoot("b");
    a.SetRotation(350);
    // The shorter way from 350 to 10 is 20 degrees forward, so the midpoint is 360. The stored
    // angle is not wrapped and ends at 370, not 10.
    TweenRotation(a, 10, 0.5f).SetEase(Ease::Linear);
    // FullTurn takes the target literally and makes two whole turns, where the shortest way to 720
    // would be no movement at all.
    TweenRotation(b, 720, 0.5f, RotateMode::FullTurn).SetEase(Ease::Linear);
    runner->Step(15);
    EXPECT_NEAR(a.Rotation(), 360.0f, 0.1f);  // through 0, not back through 180
    EXPECT_NEAR(b.Rotation(), 360.0f, 0.1f);
    runner->Step(15);
    EXPECT_NEAR(a.Rotation(), 370.0f, 0.1f);
    EXPECT_NEAR(b.Rotation(), 720.0f, 0.1f);
}

TEST_F(TweenTest, TextTypesOutWholeCharacters) {
    Node& n = world().CreateRoot("n");
    auto& text = n.AddComponent<Text>("");
    TweenText(text, "h\xC3\xA9llo", 0.5f).SetEase(Ease::Linear);  // 5 characters, one of two bytes
    runner->Step(12);                                             // 0.2 s: two of five
    // Two characters are three bytes here. Cutting by bytes could leave half of the accented
    // letter and invalid UTF-8.
    EXPECT_EQ(text.GetText(), "h\xC3\xA9");
    runner->Step(18);
    EXPECT_EQ(text.GetText(), "h\xC3\xA9llo");
}

TEST_F(TweenTest, LoopingSequenceStartsEachPassAgain) {
    Node& n = world().CreateRoot("n");
    int marks = 0;
    Sequence& seq = MakeSequence(n);
    // One pass takes 1.0 s: out to 100, the callback at 0.5 s, and back to 0. With three passes
    // the callback must run three times.
    seq.Append(TweenAnchoredX(n, 100, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++marks; })
        .Append(TweenAnchoredX(n, 0, 0.5f).SetEase(Ease::Linear));
    seq.SetLoops(3);
    // The handle is kept because it is queried after the last pass has finished.
    TweenHandle handle(seq);
    runner->Step(15);
    EXPECT_NEAR(n.AnchoredPosition().x, 50.0f, 0.01f);
    runner->Step(30);  // 0.75 s: on the way back
    EXPECT_NEAR(n.AnchoredPosition().x, 50.0f, 0.01f);
    runner->Step(30);  // 1.25 s: second pass, going out again
    // X is 50 at each of these checkpoints whichever way it moves; the callback count shows which
    // part of which pass is playing.
    EXPECT_NEAR(n.AnchoredPosition().x, 50.0f, 0.01f);
    EXPECT_EQ(marks, 1);
    runner->Step(30);
    EXPECT_EQ(marks, 2);
    runner->Step(120);
    EXPECT_EQ(marks, 3);
    EXPECT_NEAR(n.AnchoredPosition().x, 0.0f, 0.01f);
    EXPECT_FALSE(handle.IsActive());
}
