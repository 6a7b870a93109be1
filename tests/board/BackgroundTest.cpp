// The background behind the screens against what the player can move: its shapes never look like
// pieces, and nothing of it drifts beside the pieces during a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BoardWorld.h"
#include "board/BackgroundPattern.h"
#include "board/GameBackground.h"
#include "board/GameEvents.h"
#include "board/PieceColors.h"
#include "engine/DrawList.h"
#include "engine/Image.h"

namespace {

class BackgroundTest : public ::testing::Test {
protected:
    // The pattern pictures are registered before the background is built, as tiny bitmaps under
    // the real names, because the tests look at names and colours and not at pixels. The two
    // seconds at the end let the background run before a test looks at it.
    void SetUp() override {
        w = std::make_unique<BoardWorld>(tmp.path);
        for (const char* name : {"pattern_hex", "pattern_hex_outline", "pattern_circle_outline",
                                 "pattern_triangle_outline"})
            w->app->GetSprites().Register(name, engine::Bitmap(4, 4));
        engine::Node& screens = w->root->CreateChild("Screens");
        screens.Stretch();
        screens.SetAsFirstSibling();
        background = &GameBackground::Build(screens);
        w->runner->StepSeconds(2.0);
    }

    // The pattern images the renderer is handed this frame.
    std::vector<const engine::Image*> DrawnPatterns() {
        // Builds a frame's draw list and keeps the images whose node carries a BackgroundPattern,
        // so a test sees what would be drawn and not merely what exists. The pointers lead to
        // images in the world, so they outlive the local list.
        engine::DrawList list;
        w->app->GetWorld().BuildDrawList(list);
        std::vector<const engine::Image*> out;
        for (const auto& cmd : list.commands)
            if (cmd.image && cmd.image->GetNode().GetComponent<BackgroundPattern>()) out.push_back(cmd.image);
        return out;
    }

    // Declared before the world, so it is destroyed after it and the data folder outlasts the app.
    TempFolder tmp;
    std::unique_ptr<BoardWorld> w;
    GameBackground* background = nullptr;
};

// Straight-line distance in RGB, alpha left out: greys of 0.9 and 0.7 are about 0.35 apart.
float Distance(const engine::Color& a, const engine::Color& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

TEST_F(BackgroundTest, ShapesAreFaintUnsaturatedOutlinesNeverPieceColours) {
    ASSERT_FALSE(PieceColors::Colors().empty());
    const auto drawn = DrawnPatterns();
    // A minimum count keeps the loop below from passing with little or nothing to check.
    ASSERT_GE(drawn.size(), 30u);
    for (const engine::Image* image : drawn) {
        const engine::Color c = image->GetColor();
        // The spread between the strongest and weakest channel: (0.9, 0.6, 0.5) gives 0.4 and
        // passes, a pure red gives 1 and fails.
        const float saturation = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
        EXPECT_LE(saturation, 0.45f) << "a vivid colour reads as a piece";
        EXPECT_LE(c.a, 0.1f);
        for (const engine::Color& piece : PieceColors::Colors()) EXPECT_GE(Distance(c, piece), 0.3f);
        ASSERT_NE(image->GetSprite(), nullptr);
        EXPECT_NE(image->GetSprite()->name, "pattern_hex") << "a filled hexagon is the shape of a tile";
    }
}

TEST_F(BackgroundTest, NothingDriftsBesideThePiecesDuringALevel) {
    // Patterns must be seen first, or their absence later would prove nothing.
    ASSERT_FALSE(DrawnPatterns().empty());
    GameEventManager::Send(GameEvents::LEVEL_STARTED);
    w->runner->StepSeconds(1.1);
    EXPECT_TRUE(DrawnPatterns().empty()) << "patterns drawn over the play backdrop";
    // Looks again much later, so that patterns coming back in mid-level are caught as well.
    w->runner->StepSeconds(5.0);
    EXPECT_TRUE(DrawnPatterns().empty());
    GameEventManager::Send(GameEvents::LEVEL_EXIT);
    w->runner->StepSeconds(1.1);
    EXPECT_FALSE(DrawnPatterns().empty()) << "the home screens keep their background";
}

}  // namespace
