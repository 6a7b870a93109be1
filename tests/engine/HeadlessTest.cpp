/*
 * Draws small node trees without a visible window, saves them as PNG files and reads single pixels
 * back to see what was painted. Nodes are placed in canvas units while pixels are read in screen
 * units, so the window size decides how the two relate. The last test runs the window loop instead
 * of stepping the runner.
 */
#include <SDL_image.h>

#include "EngineFixture.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/RectMask.h"
#include "engine/Text.h"
#include "engine/sdl/RunWindowed.h"

using namespace engine;

class HeadlessTest : public EngineFixture {};

TEST_F(HeadlessTest, ScreenshotWritesThePictureOfTheTree) {
    Bitmap dot(8, 8);
    for (auto& b : dot.rgba) b = 255;
    app->GetSprites().Register("white", dot, SpriteBorder{2, 2, 2, 2});
    Node& root = world().CreateRoot("ui");
    root.Stretch();
    Node& panel = root.CreateChild("panel");
    // The 450x800 picture shows a 720x1280 canvas at 0.625, so the panel covers 225x400 pixels
    // around the centre (225, 400), and (5, 5) lies well outside it.
    panel.SetSize({360, 640});
    auto& image = panel.AddComponent<Image>();
    image.SetSprite("white");
    image.SetColor(Color(1, 0, 0, 1));
    Node& label = root.CreateChild("label");
    label.SetSize({600, 100});
    label.SetAnchoredPosition({0, 500});
    label.AddComponent<Text>("Tessara", 64.0f).SetColor(Color::White());
    runner->Step();

    auto file = dataDir / "shot.png";
    ASSERT_TRUE(runner->Screenshot(file));
    SDL_Surface* s = IMG_Load(file.string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 450);
    EXPECT_EQ(s->h, 800);
    // RGBA32 fixes the byte order as red, green, blue, alpha on any machine. Rows are stepped by
    // pitch because SDL may pad them.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    auto pixel = [rgba](int x, int y) {
        return static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
    };
    const Uint8* centre = pixel(225, 400);
    EXPECT_GT(centre[0], 240);  // the red panel in the middle
    EXPECT_LT(centre[1], 20);
    const Uint8* corner = pixel(5, 5);
    EXPECT_LT(corner[0], 20);  // background outside it
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(s);
}

namespace {

// Owns the converted surface and frees it at the end of its scope. When the file cannot be loaded
// s stays null, and Red must not be called then.
struct Picture {
    SDL_Surface* s = nullptr;
    explicit Picture(const std::filesystem::path& file) {
        if (SDL_Surface* raw = IMG_Load(file.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Picture() {
        if (s) SDL_FreeSurface(s);
    }
    [[nodiscard]] int Red(int x, int y) const {
        return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4];
    }
};

}  // namespace

TEST_F(HeadlessTest, FillsAndMasksShapeWhatIsDrawn) {
    runner->Resize(720, 1280);  // one pixel per canvas unit
    Node& root = world().CreateRoot("ui");
    auto square = [&](const char* name, Vec2 at) -> Image& {
        Node& n = root.CreateChild(name);
        n.SetSize({200, 200});
        n.SetAnchoredPosition(at);
        auto& img = n.AddComponent<Image>();
        img.SetColor(Color(1, 0, 0, 1));
        return img;
    };
    // A quarter of a radial fill: clockwise from the top, so the upper-right quarter.
    Image& radial = square("radial", {-200, 300});
    radial.SetFillMethod(Image::FillMethod::Radial);
    radial.SetFillAmount(0.25f);
    // Half of a horizontal fill from the left.
    Image& half = square("half", {200, 300});
    half.SetFillMethod(Image::FillMethod::Horizontal);
    half.SetFillAmount(0.5f);
    // A masked viewport shows only the part of its child inside it.
    Node& view = root.CreateChild("view");
    view.SetSize({200, 200});
    view.SetAnchoredPosition({0, -300});
    view.AddComponent<RectMask>();
    Node& big = view.CreateChild("big");
    // The child spans x from -300 to 300 but its viewport only -100 to 100, so the sample at x =
    // 200 falls on the child and outside the mask.
    big.SetSize({600, 200});
    big.AddComponent<Image>().SetColor(Color(1, 0, 0, 1));
    runner->Step();

    auto file = dataDir / "fills.png";
    ASSERT_TRUE(runner->Screenshot(file));
    Picture p(file);
    ASSERT_NE(p.s, nullptr);
    // Samples lie 50 units from a square's centre, clear of the edges. Canvas y grows upwards: for
    // the radial square centred on (-200, 300), the point (-150, 350) is upper right.
    auto at = [&](Vec2 canvas) {
        Vec2 s = world().GetCanvas().CanvasToScreen(canvas);
        return p.Red(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    EXPECT_GT(at({-150, 350}), 200);  // radial: upper right
    EXPECT_LT(at({-250, 350}), 50);   // upper left empty
    EXPECT_LT(at({-150, 250}), 50);   // lower right empty
    EXPECT_GT(at({150, 300}), 200);   // horizontal: left half
    EXPECT_LT(at({250, 300}), 50);
    EXPECT_GT(at({0, -300}), 200);   // inside the mask
    EXPECT_LT(at({200, -300}), 50);  // clipped away
}

TEST_F(HeadlessTest, WindowLoopRunsFramesUntilTheAppQuits) {
    int frames = 0;
    WindowOptions options;
    options.onFrame = [&] {
        // Quitting inside the fifth callback must let no sixth frame start, which the count checks
        // after the loop returns.
        if (++frames == 5) app->Quit();
    };
    world().CreateRoot("ui").AddComponent<Image>();
    EXPECT_EQ(RunWindowed(*app, options), 0);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(world().GetCanvas().WindowWidth(), 450);
}
