// A window that sleeps: frames are drawn only when something would look different, and then only
// the changed region, which must come out exactly as a whole redraw would.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>

#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/FrameChange.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "engine/sdl/FramePresenter.h"
#include "engine/sdl/RunWindowed.h"
#include "engine/sdl/SdlRenderer.h"

namespace {

using engine::Node;

// Moves its node a fixed step each frame.
class Drift : public engine::Behaviour {
public:
    // In canvas units, of which 1.6 make one pixel in these tests, so a step of 2 moves the
    // picture by 1.25 pixels.
    engine::Vec2 step{0, 0};
    void Update() override { GetNode().SetAnchoredPosition(GetNode().AnchoredPosition() + step); }
};

// Follows the pointer while dragged.
class Follow : public engine::Behaviour {
public:
    bool OnPointerDown(const engine::PointerEvent&) override { return true; }
    bool OnDrag(const engine::PointerEvent& e) override {
        // The pointer moves in window pixels and the node in canvas units. At 0.625 pixels a unit
        // one pixel is 1.6 units, so a 3 pixel move shifts the node by 4.8.
        GetNode().SetAnchoredPosition(GetNode().AnchoredPosition() + e.delta * 1.6f);
        ++drags;
        return true;
    }
    int drags = 0;
};

class WindowRedrawTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Each texel has its own mix of red, green and alpha, so a shifted or wrongly clipped
        // picture shows. Alpha runs from 120 to 232 (120 + 14 * 8) and is never opaque, so a
        // region blended twice, or over old pixels, comes out in another colour.
        engine::Bitmap checker(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                auto* p = checker.At(x, y);
                p[0] = static_cast<std::uint8_t>(x * 30);
                p[1] = static_cast<std::uint8_t>(y * 30);
                p[2] = 200;
                p[3] = static_cast<std::uint8_t>(120 + (x + y) * 8);
            }
        app->GetSprites().Register("checker", checker, engine::SpriteBorder{2, 2, 2, 2});
        root = &world().CreateRoot("screen");
        root->Stretch();
        // An opaque ground over the whole screen, which covers the previous frame wherever a
        // region is drawn again.
        root->AddComponent<engine::Image>().SetColor(engine::Color(0.1f, 0.2f, 0.3f, 1));
    }
    // The new node belongs to the root, so the reference holds only while the screen lives. Later
    // pictures are added after earlier ones under the same parent.
    Node& Picture(engine::Vec2 at, engine::Vec2 size) {
        Node& n = root->CreateChild("picture");
        n.SetSize(size);
        n.SetAnchoredPosition(at);
        n.AddComponent<engine::Image>().SetSprite("checker");
        return n;
    }
    Node* root = nullptr;
};

// An SDL software renderer that draws into a surface in memory, so a test can read the pixels back
// without a window. The size is the 450 x 800 viewport.
struct SoftwareTarget {
    SoftwareTarget() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 450, 800, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~SoftwareTarget() {
        // The renderer draws into the surface, so it has to go first.
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
};

// Compares two surfaces byte by byte, so each colour channel and alpha count separately, and
// returns the largest difference. Both must have the same size and four bytes a pixel, since the
// loops take their bounds from the first one alone.
int MaxDifference(const SDL_Surface* a, const SDL_Surface* b) {
    int worst = 0, wx = 0, wy = 0;
    const auto* pa = static_cast<const std::uint8_t*>(a->pixels);
    const auto* pb = static_cast<const std::uint8_t*>(b->pixels);
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w * 4; ++x) {
            // Each surface uses its own pitch, because rows may be padded differently.
            const int d = std::abs(pa[y * a->pitch + x] - pb[y * b->pitch + x]);
            if (d > worst) {
                worst = d;
                // x counts bytes here; dividing by 4 gives the pixel column, so byte 902 lies in
                // pixel 225.
                wx = x / 4;
                wy = y;
            }
        }
    // Only reports the place and lets the test go on; the caller's assertion on the returned value
    // is what stops it.
    if (worst > 2) ADD_FAILURE() << "pixels differ at " << wx << "," << wy;
    return worst;
}

// The same draw list goes to a presenter that may redraw only a region and to a drawer that
// redraws everything, and the two surfaces are compared after every frame.
TEST_F(WindowRedrawTest, RedrawingOnlyTheChangedRegionLooksLikeAWholeRedraw) {
    Node& slider = Picture({-150, 200}, {120, 90});
    // Half a second is 30 frames at sixty a second, so all three tweens end inside the 45 frames
    // of the first loop and the second loop finds the screen at rest.
    engine::TweenAnchoredPosition(slider, {160, -260}, 0.5f);
    Node& spinner = Picture({0, -100}, {100, 100});
    engine::TweenRotation(spinner, 180.0f, 0.5f);
    Node& fader = Picture({100, 300}, {80, 80});
    engine::TweenAlpha(*fader.GetComponent<engine::Image>(), 0.2f, 0.5f);
    Node& label = root->CreateChild("label");
    label.SetSize({300, 60});
    label.SetAnchoredPosition({0, 500});
    label.AddComponent<engine::Text>("Level 1", 40.0f);
    Picture({-200, -500}, {60, 60});  // still

    // Declared before the drawers and the presenter, so that these are destroyed while their
    // renderers still exist.
    SoftwareTarget partial, whole;
    engine::SdlRenderer partialDrawer(partial.renderer, app->GetFonts());
    engine::SdlRenderer wholeDrawer(whole.renderer, app->GetFonts());
    // Every move drawn, however small, so each frame must match a whole redraw exactly.
    engine::FramePresenter presenter(partial.renderer, partialDrawer, 1e-4f);
    engine::DrawList list;
    for (int frame = 0; frame < 45; ++frame) {
        SCOPED_TRACE(frame);
        runner->Step(1);
        // Set after the step and before the list is built, so the longer text belongs to this very
        // frame, while the tweens are still running.
        if (frame == 20) label.GetComponent<engine::Text>()->SetText("Level 12");
        world().BuildDrawList(list);
        presenter.Draw(list);
        wholeDrawer.Draw(list);
        // A partial frame builds on the pixels of the one before, so a wrong region would stay on
        // the surface. Stopping at the first bad frame names the one that caused it.
        ASSERT_LE(MaxDifference(partial.surface, whole.surface), 2);
    }
    // Without this the comparison would also pass if the presenter redrew the whole screen each
    // time.
    EXPECT_GT(presenter.PartialFrames(), 20) << "small changes redraw their own region";
    // Everything at rest: nothing more is drawn.
    const int drawn = presenter.FramesDrawn();
    for (int frame = 0; frame < 30; ++frame) {
        runner->Step(1);
        world().BuildDrawList(list);
        presenter.Draw(list);
    }
    EXPECT_EQ(presenter.FramesDrawn(), drawn);
}

TEST_F(WindowRedrawTest, SlowDriftsAreDrawnStepByStepAndNeverStall) {
    Node& n = Picture({0, 0}, {100, 100});
    auto& drift = n.AddComponent<Drift>();
    drift.step = {0.05f, 0};  // canvas units a frame, well under a pixel
    engine::FrameChange change;
    engine::DrawList list;
    runner->Step(1);
    world().BuildDrawList(list);
    // The baseline: Changed compares against the list last handed to Shown.
    change.Shown(list);
    int draws = 0, longestWait = 0, waited = 0;
    for (int frame = 0; frame < 240; ++frame) {
        runner->Step(1);
        world().BuildDrawList(list);
        if (change.Changed(list)) {
            // Shown is called only for a frame that counts as drawn. The drift therefore adds up
            // against the last drawn list; handing over every list would leave just 0.03 pixels to
            // compare each time.
            change.Shown(list);
            ++draws;
            longestWait = std::max(longestWait, waited);
            waited = 0;
        } else {
            ++waited;
        }
    }
    // 240 frames x 0.05 units x 0.625 pixels a unit = 7.5 pixels: about one redraw per pixel.
    EXPECT_GE(draws, 6);
    EXPECT_LE(draws, 9);
    // One pixel takes 1 / (0.05 x 0.625) = 32 frames, so 40 leaves some room but not for a skipped
    // step.
    EXPECT_LE(longestWait, 40);
}

TEST_F(WindowRedrawTest, FrameChangeSeesWhatThePlayerWouldSee) {
    Node& n = Picture({0, 0}, {100, 100});
    auto& image = *n.GetComponent<engine::Image>();
    engine::FrameChange change;
    engine::DrawList list;
    auto shown = [&] {
        world().BuildDrawList(list);
        change.Shown(list);
    };
    auto changed = [&] {
        world().BuildDrawList(list);
        return change.Changed(list);
    };
    shown();
    EXPECT_FALSE(changed());
    struct Case {
        const char* what;
        std::function<void()> act;
        bool visible;
    };
    // The cases run in order on the same node and their effects stay. In pixels the first move is
    // 0.16 x 0.625 = 0.1 and the second ends at 3.2 x 0.625 = 2. The far picture lies 3000 units
    // down, well outside a canvas 1280 units high.
    const Case cases[] = {
        {"a tenth of a pixel", [&] { n.SetAnchoredPosition({0.16f, 0}); }, false},
        {"two pixels", [&] { n.SetAnchoredPosition({3.2f, 0}); }, true},
        {"a colour", [&] { image.SetColor(engine::Color(1, 0.5f, 1, 1)); }, true},
        {"a fill", [&] { image.SetFillAmount(0.5f); }, true},
        {"another sprite", [&] { image.SetSprite(nullptr); }, true},
        {"the picture replaced in place",
         [&] { app->GetSprites().Register("checker", engine::Bitmap(8, 8)); image.SetSprite("checker"); }, true},
        {"a new picture", [&] { Picture({200, 200}, {10, 10}); }, true},
        {"a picture far off screen", [&] { Picture({0, -3000}, {10, 10}); }, false},
        {"hidden", [&] { n.SetActive(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        change.SetViewport(450, 800);
        EXPECT_EQ(changed(), c.visible);
        // Takes the new state as the baseline even when nothing visible changed, so each case is
        // judged by its own effect alone.
        shown();
    }
}

// The real window loop on SDL's dummy video driver.
class WindowLoopTest : public WindowRedrawTest {
protected:
    void SetUp() override {
        // SDL reads this variable when its video part starts, so it is set before anything else is
        // built.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WindowRedrawTest::SetUp();
    }
    void TearDown() override {
        WindowRedrawTest::TearDown();
        unsetenv("SDL_VIDEODRIVER");
    }
    // Runs the window for `frames` frames; answers (frames drawn, seconds taken).
    std::pair<int, double> Run(int frames, std::function<void(int)> eachFrame = {}) {
        int frame = 0, presents = 0;
        engine::WindowOptions o;
        // The callback sees frame numbers from 0 to frames - 1, and Quit is asked for on the last
        // of them. Capturing locals by reference works because RunWindowed returns only after the
        // loop has ended.
        o.onFrame = [&] {
            // Calling an empty std::function would throw, and the tests without a script pass
            // none.
            if (eachFrame) eachFrame(frame);
            if (++frame >= frames) app->Quit();
        };
        o.onPresent = [&] { ++presents; };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(engine::RunWindowed(*app, o), 0);
        return {presents, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
    }
};

TEST_F(WindowLoopTest, AnIdleScreenIsDrawnOnce) {
    Picture({0, 0}, {100, 100});
    auto [draws, seconds] = Run(60);
    // Sixty frames run, but a still picture needs one drawing; a second is tolerated.
    EXPECT_LE(draws, 2);
    EXPECT_GT(seconds, 0.8) << "the world still runs at the frame rate";
}

TEST_F(WindowLoopTest, MovementIsDrawnEveryFrameAtSixtyFrames) {
    Node& mover = Picture({0, 0}, {100, 100});
    // 2 units are 1.25 pixels, so every frame differs visibly from the one before.
    mover.AddComponent<Drift>().step = {2, 0};
    auto [draws, seconds] = Run(60);
    EXPECT_GE(draws, 58);
    EXPECT_GT(60 / seconds, 45.0);
    EXPECT_LT(60 / seconds, 70.0);
}

TEST_F(WindowLoopTest, DraggingDrawsEveryFrame) {
    Node& piece = Picture({0, 0}, {200, 200});
    auto& follow = piece.AddComponent<Follow>();
    auto push = [](Uint32 type, int x, int y) {
        // SDL_Event is a union, so only the part that belongs to the type is filled in. SDL copies
        // the event into its queue, which lets this local one go out of scope.
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = 0;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = 0;
        }
        SDL_PushEvent(&e);
    };
    auto [draws, seconds] = Run(70, [&](int frame) {
        if (frame == 2) push(SDL_MOUSEBUTTONDOWN, 225, 400);
        // Frames 3 to 64 give 62 moves of 3 pixels, from x = 228 to 411, which stays inside the
        // 450 pixel window. The press at 225,400 is the window's centre, where the piece starts.
        if (frame > 2 && frame < 65) push(SDL_MOUSEMOTION, 225 + (frame - 2) * 3, 400);
        if (frame == 65) push(SDL_MOUSEBUTTONUP, 225 + 63 * 3, 400);
    });
    EXPECT_GT(follow.drags, 50);
    // 62 of the 70 frames carry a move, so nearly every one of those has to be drawn.
    EXPECT_GE(draws, 60);
    EXPECT_GT(70 / seconds, 45.0);
}

}  // namespace
