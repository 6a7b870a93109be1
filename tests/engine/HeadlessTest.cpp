#include <SDL_image.h>

#include "EngineFixture.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"

using namespace engine;

class HeadlessTest : public EngineFixture {};

TEST_F(HeadlessTest, ScreenshotWritesThePictureOfTheTree) {
    Bitmap dot(8, 8);
    for (auto& b : dot.rgba) b = 255;
    app->GetSprites().Register("white", dot, SpriteBorder{2, 2, 2, 2});
    Node& root = world().CreateRoot("ui");
    root.Stretch();
    Node& panel = root.CreateChild("panel");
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
