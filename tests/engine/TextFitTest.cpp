/*
 * Checks how a Text component with best fit adapts its string to the box of its node. Each test
 * builds a box through the fixture's world, calls Fit with a window scale and inspects the
 * returned size, wrap width, extent and shown string. One test walks through the stages of
 * fitting, the other changes the scale and then the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/World.h"

namespace {

class TextFitTest : public EngineFixture {
protected:
    engine::Text& Box(const std::string& value, engine::Vec2 size, float fontSize, float minSize, bool wrap) {
        engine::Node& node = world().CreateRoot("Box");
        node.SetSize(size);
        auto& text = node.AddComponent<engine::Text>(value, fontSize);
        text.SetBestFit(minSize);
        text.SetWrap(wrap);
        return text;
    }
};

// Each step is taken only when the one before is not enough: shrink, then wrap, then cut.
TEST_F(TextFitTest, ShrinksThenWrapsThenCutsInThatOrder) {
    struct Case {
        const char* name;
        const char* text;
        engine::Vec2 box;
        bool wrap;
        // The outcome expected of Fit. A wrapped text that fits has shrunk false: once it may take
        // two lines, it is expected back at the full size of 40.
        bool shrunk, wrapped, cut;
    };
    const Case cases[] = {
        {"fits as it is", "Play", {300, 60}, true, false, false, false},
        {"a little wide: smaller, one line", "Watch for one more", {330, 60}, true, true, false, false},
        {"too wide even at the minimum: two lines", "Watch an advert for one more hint", {300, 200}, true, false,
         true, false},
        {"no wrapping allowed: cut", "Watch an advert for one more hint", {260, 60}, false, true, false, true},
        {"no room for the lines: cut", "Watch an advert for one more hint today and tomorrow", {200, 40}, true,
         true, false, true},
    };
    for (const Case& c : cases) {
        engine::Text& text = Box(c.text, c.box, 40, 28, c.wrap);
        const engine::Text::Fitted& fit = text.Fit(1.0f);
        EXPECT_EQ(fit.pixelSize < 40, c.shrunk || c.cut) << c.name;
        // A cut text keeps a wrap width only where wrapping is allowed, so the two cut cases
        // differ here.
        EXPECT_EQ(fit.wrapWidth > 0, c.wrapped || (c.cut && c.wrap)) << c.name;
        EXPECT_EQ(!fit.fits, c.cut) << c.name;
        EXPECT_EQ(fit.shown == c.text, !c.cut) << c.name;
        EXPECT_GE(fit.pixelSize, 28) << c.name;
        // One unit of slack on each axis.
        EXPECT_LE(fit.extent.x, c.box.x + 1) << c.name;
        EXPECT_LE(fit.extent.y, c.box.y + 1) << c.name;
        if (c.cut) {
            // The ellipsis character takes three bytes in UTF-8, hence the last three bytes.
            EXPECT_EQ(fit.shown.substr(fit.shown.size() - 3), "\xE2\x80\xA6") << c.name;
        }
    }
}

TEST_F(TextFitTest, FitFollowsTheWindowScaleAndTheText) {
    engine::Text& text = Box("Premium Subscription", {300, 50}, 40, 24, true);
    // Held by value, so the second Fit call cannot change the result it is compared with.
    const engine::Text::Fitted small = text.Fit(1.0f);
    const engine::Text::Fitted large = text.Fit(2.0f);
    EXPECT_TRUE(small.fits);
    EXPECT_TRUE(large.fits);
    EXPECT_NEAR(large.extent.x, small.extent.x, 8.0f);  // the same size in canvas units
    EXPECT_GT(large.pixelSize, small.pixelSize);
    text.SetText("Premium");
    // The shorter text fits at the full 40, so a result kept from the longer text would fail here.
    EXPECT_EQ(text.Fit(1.0f).pixelSize, 40);
}

}  // namespace
